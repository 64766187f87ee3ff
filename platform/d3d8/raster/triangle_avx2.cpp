// The triangle walk eight pixels at a time. This file alone is compiled for
// AVX2 (CMakeLists.txt); triangle.cpp calls it only when the processor has it.
#include "d3d8/raster/lanes8.h"
#include "d3d8/raster/triangle_walk.h"

namespace platform::d3d8::raster {

void WalkTriangleLanes8(const PixelState& s, const Target& tg, const Pipeline& p, const PreparedTriangle& t, int x0,
                        int x1, int y0, int y1, int clip_x1) {
  lanes::WalkTriangle<Lanes8>(s, tg, p, t, x0, x1, y0, y1, clip_x1);
}

}  // namespace platform::d3d8::raster
