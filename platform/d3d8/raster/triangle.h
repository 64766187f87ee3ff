// One triangle, scan-converted inside a clip rectangle.
#pragma once

#include "d3d8/raster/pipeline.h"
#include "d3d8/raster/raster.h"

namespace platform::d3d8::raster {

// A triangle snapped to the pixel grid (1/16 pixel) and put in clockwise
// order, with its pixel bounds (inclusive-exclusive). The threaded renderer
// makes it once, when it bins the frame, for every tile the triangle touches.
struct TriangleSetup {
  int64_t x[3], y[3];
  int64_t area;  // twice the signed area, in fixed units squared; > 0 clockwise
  int order[3];  // the vertex order used
  Rect bounds;
};

// Culls by the state's cull mode (clockwise on screen is the front); false
// when the triangle is culled or has no area.
bool SetUpTriangle(const PixelState& s, const Vertex& v0, const Vertex& v1, const Vertex& v2, TriangleSetup* out);

// Shades every covered pixel of the set-up triangle inside clip, by the
// pipeline chosen for the state, into `target`: the state's, or a tile's
// copy of its colour and depth (see renderer.cpp), which only pipelines
// that are not per_pixel and have a lane_write may be given.
void RasterTriangle(const PixelState& s, const Target& target, const Pipeline& p, const Vertex& v0, const Vertex& v1,
                    const Vertex& v2, const TriangleSetup& setup, const Rect& clip);

// Both at once.
void RasterTriangle(const PixelState& s, const Pipeline& p, const Vertex& v0, const Vertex& v1, const Vertex& v2,
                    const Rect& clip);

// Shades triangles 4 (SSE2) or 8 (AVX2) pixels at a time from now on; false
// when the processor cannot. The widest it has is the default; the pixels
// are the same either way (tests compare them).
bool UseLanes(int lanes);

}  // namespace platform::d3d8::raster
