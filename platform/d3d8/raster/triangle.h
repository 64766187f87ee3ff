// One triangle, scan-converted inside a clip rectangle.
#pragma once

#include "d3d8/raster/raster.h"

namespace platform::d3d8::raster {

// Culls by the state's cull mode (clockwise on screen is the front), then
// shades every covered pixel inside clip.
void RasterTriangle(const PixelState& s, const Vertex& v0, const Vertex& v1, const Vertex& v2, const Rect& clip);

// The triangle's pixel bounds (inclusive-exclusive), empty when culled or
// degenerate.
Rect TriangleBounds(const PixelState& s, const Vertex& v0, const Vertex& v1, const Vertex& v2);

}  // namespace platform::d3d8::raster
