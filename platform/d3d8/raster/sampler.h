// Texture sampling: address modes, point and bilinear filters, mip levels.
#pragma once

#include "d3d8/raster/raster.h"

namespace platform::d3d8::raster {

struct Color {
  float r, g, b, a;
};

inline Color Unpack(uint32_t argb) {
  constexpr float k = 1.0f / 255.0f;
  return {((argb >> 16) & 0xFF) * k, ((argb >> 8) & 0xFF) * k, (argb & 0xFF) * k, (argb >> 24) * k};
}

// Samples the stage's texture at (u, v). lod is log2 of texels per pixel
// (below or at 0 magnifies); it only matters when the stage has mip levels
// or different filters for magnifying and minifying.
Color Sample(const Stage& stage, float u, float v, float lod);

}  // namespace platform::d3d8::raster
