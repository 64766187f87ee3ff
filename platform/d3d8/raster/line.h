// Lines and points: one pixel wide, attributes interpolated perspective-
// correct along the line.
#pragma once

#include "d3d8/raster/raster.h"

namespace platform::d3d8::raster {

// Steps along the major axis from a's pixel to b's; b's pixel is drawn when
// last is set.
void RasterLine(const PixelState& s, const Vertex& a, const Vertex& b, const Rect& clip, bool last);
// The pixel whose centre is nearest the point.
void RasterPoint(const PixelState& s, const Vertex& v, const Rect& clip);

}  // namespace platform::d3d8::raster
