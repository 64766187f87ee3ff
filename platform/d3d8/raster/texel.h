// One texel of a texture level by the stage's address modes: shared by the
// sampler of single pixels and the one of several pixels at a time. Static:
// each file has its own copy, built for the instruction set of that file.
#pragma once

#include <cstdint>

#include "d3d8/raster/raster.h"

namespace platform::d3d8::raster {

// A texel index along one axis by the address mode, or -1 for the border.
static inline int Address(int i, int n, DWORD mode) {
  if (i >= 0 && i < n) return i;
  switch (mode) {
    case D3DTADDRESS_WRAP: {
      int m = i % n;
      return m < 0 ? m + n : m;
    }
    case D3DTADDRESS_MIRROR: {
      int period = 2 * n;
      int m = i % period;
      if (m < 0) m += period;
      return m < n ? m : period - 1 - m;
    }
    case D3DTADDRESS_MIRRORONCE: {
      int m = i < 0 ? -(i + 1) : i;  // -i - 1 without overflowing at the most negative index
      return m < n ? m : n - 1;
    }
    case D3DTADDRESS_BORDER:
      return -1;
    default:  // clamp
      return i < 0 ? 0 : n - 1;
  }
}

static inline uint32_t Texel(const Stage& s, const Level& l, int x, int y) {
  x = Address(x, l.width, s.address_u);
  y = Address(y, l.height, s.address_v);
  if (x < 0 || y < 0) return s.border;
  return l.texels[(size_t)y * l.width + x];
}

}  // namespace platform::d3d8::raster
