// Pixel storage of one surface or texture level, in its own format, with a
// decoded A8R8G8B8 copy for sampling that is rebuilt after every write.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3d8.h"

namespace platform::d3d8 {

struct Image {
  D3DFORMAT format = D3DFMT_UNKNOWN;
  UINT width = 0, height = 0, pitch = 0;
  std::vector<uint8_t> bits;    // colour formats
  std::vector<float> depth;     // depth formats: one float per pixel, pitch = width
  std::vector<uint8_t> stencil; // formats with stencil: one byte per pixel
  uint8_t stencil_mask = 0;     // the bits the format keeps
  bool locked = false;

  void Init(D3DFORMAT f, UINT w, UINT h);
  uint8_t* Row(UINT y) { return bits.data() + (size_t)y * pitch; }
  const uint8_t* Row(UINT y) const { return bits.data() + (size_t)y * pitch; }
  UINT SizeInBytes() const;

  // The texels as A8R8G8B8, row after row, width apart.
  const uint32_t* Argb() const;
  void Touch() { argb_valid_ = false; }

 private:
  mutable std::vector<uint32_t> argb_;
  mutable bool argb_valid_ = false;
};

}  // namespace platform::d3d8
