/*
 * Turns points and lines into single pixels, each handed to DrawPixel after a check against the
 * clip rectangle. A line walks from a to b in equal steps along its longer axis, and one without
 * length becomes a point. The level of detail passed on is 0 for every stage.
 */
#include "d3d8/raster/line.h"

#include <algorithm>
#include <cmath>

#include "d3d8/raster/pixel.h"

namespace platform::d3d8::raster {
namespace {

inline bool Inside(const Rect& r, int x, int y) { return x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1; }

}  // namespace

void RasterPoint(const PixelState& s, const Vertex& v, const Rect& clip) {
  if (!std::isfinite(v.x) || !std::isfinite(v.y)) return;
  // Adding a half before the floor rounds to the nearest pixel, also below zero: 2.5 gives 3 and
  // -0.6 gives -1.
  int x = (int)std::floor(v.x + 0.5f), y = (int)std::floor(v.y + 0.5f);
  if (!Inside(clip, x, y)) return;
  float lod[kMaxStages] = {};
  float attr[kMaxAttributes];
  std::copy(v.a, v.a + kMaxAttributes, attr);
  if (s.fog == PixelState::kTableFog) attr[kFog] = s.fog_w && v.rhw != 0.0f ? 1.0f / v.rhw : v.z;
  DrawPixel(s, x, y, v.z, attr, lod);
}

void RasterLine(const PixelState& s, const Vertex& a, const Vertex& b, const Rect& clip, bool last) {
  if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) return;
  float dx = b.x - a.x, dy = b.y - a.y;
  int steps = (int)std::ceil(std::max(std::fabs(dx), std::fabs(dy)));
  steps = std::min(steps, 1 << 16);
  if (steps == 0) {
    if (last) RasterPoint(s, a, clip);
    return;
  }
  float attr[kMaxAttributes];
  float lod[kMaxStages] = {};
  for (int i = 0; i < steps + (last ? 1 : 0); ++i) {
    float t = (float)i / (float)steps;
    int x = (int)std::floor(a.x + t * dx + 0.5f), y = (int)std::floor(a.y + t * dy + 0.5f);
    if (!Inside(clip, x, y)) continue;
    // Dividing by the interpolated rhw corrects perspective: with rhw 1 and 0.5 at t = 0.5, the
    // weights 0.5 and 0.25 become 2/3 and 1/3.
    float wa = (1.0f - t) * a.rhw, wb = t * b.rhw, q = wa + wb;
    float iq = q != 0.0f ? 1.0f / q : 0.0f;
    for (int k = 0; k < s.attributes; ++k) attr[k] = (wa * a.a[k] + wb * b.a[k]) * iq;
    if (s.flat)
      for (int k = 0; k < kTexCoord; ++k) attr[k] = a.a[k];
    float depth = a.z + t * (b.z - a.z);
    if (s.fog == PixelState::kTableFog) attr[kFog] = s.fog_w ? iq : depth;
    DrawPixel(s, x, y, depth, attr, lod);
  }
}

}  // namespace platform::d3d8::raster
