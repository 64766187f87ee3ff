// The fixed-function pixel stages: texture stages, specular add, alpha test,
// blending and the write to the target.
#pragma once

#include "d3d8/raster/raster.h"
#include "d3d8/raster/sampler.h"

namespace platform::d3d8::raster {

// The colour of one pixel from its interpolated attributes; lod[s] is the
// level of detail of stage s.
Color ShadeStages(const PixelState& s, const float* attributes, const float* lod);

bool Compare(DWORD func, float value, float reference);

// The fog factor (1: no fog) of the table mode at a distance.
float TableFog(const PixelState& s, float distance);
bool AlphaTest(const PixelState& s, float alpha);

// Depth test, stages, alpha test, depth write and blend for one pixel
// inside the target.
void DrawPixel(const PixelState& s, int x, int y, float depth, const float* attributes, const float* lod);

// Blends src with the pixel at p (in the target's format) and writes it.
void BlendAndWrite(const PixelState& s, uint8_t* p, const Color& src);

}  // namespace platform::d3d8::raster
