#include "d3d8/raster/triangle.h"

#include <algorithm>
#include <cmath>

#include "d3d8/raster/lanes.h"
#include "d3d8/raster/triangle_walk.h"

namespace platform::d3d8::raster {
namespace {

constexpr int kSubBits = 4;  // positions snap to 1/16 pixel
constexpr int64_t kSub = 1 << kSubBits;
constexpr float kMaxCorner = 1e7f;

inline int64_t Snap(float f) {
  double d = (double)f * kSub;  // finite, checked by the caller; round half away from zero
  return (int64_t)(d >= 0.0 ? d + 0.5 : d - 0.5);
}

// Snaps the triangle and puts it in clockwise order; false when it is culled
// or has no area.
bool Setup(const PixelState& s, const Vertex* v[3], TriangleSetup& f) {
  int* order = f.order;
  for (int i = 0; i < 3; ++i) {
    // Corners must be finite and within ten million pixels (only
    // pretransformed vertices, which are not clipped, can be farther): the
    // edge functions multiply two snapped differences, which must stay well
    // inside 64 bits.
    if (!(std::fabs(v[i]->x) < kMaxCorner) || !(std::fabs(v[i]->y) < kMaxCorner)) return false;
    f.x[i] = Snap(v[i]->x);
    f.y[i] = Snap(v[i]->y);
  }
  f.area = TwiceSignedArea(f.x[0], f.y[0], f.x[1], f.y[1], f.x[2], f.y[2]);
  if (f.area == 0 || Culled<int64_t>(s.cull, f.area)) return false;
  order[0] = 0;
  order[1] = 1;
  order[2] = 2;
  if (f.area < 0) {
    std::swap(f.x[1], f.x[2]);
    std::swap(f.y[1], f.y[2]);
    order[1] = 2;
    order[2] = 1;
    f.area = -f.area;
  }
  return true;
}

inline int64_t CeilDiv(int64_t a, int64_t b) { return a >= 0 ? (a + b - 1) / b : -((-a) / b); }
inline int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

Rect Bounds(const TriangleSetup& f) {
  int64_t minx = std::min({f.x[0], f.x[1], f.x[2]}), maxx = std::max({f.x[0], f.x[1], f.x[2]});
  int64_t miny = std::min({f.y[0], f.y[1], f.y[2]}), maxy = std::max({f.y[0], f.y[1], f.y[2]});
  auto clampi = [](int64_t v) { return (int)std::clamp<int64_t>(v, -(1 << 24), 1 << 24); };
  return {clampi(CeilDiv(minx, kSub)), clampi(CeilDiv(miny, kSub)), clampi(FloorDiv(maxx, kSub) + 1),
          clampi(FloorDiv(maxy, kSub) + 1)};
}

// Edges, the corners' depths and 1/w, their attributes times 1/w and the
// steps for the level of detail: what every pixel of the triangle shares.
void Prepare(const PixelState& s, const Pipeline& p, const Vertex* v[3], const TriangleSetup& f, PreparedTriangle& t) {
  for (int i = 0; i < 3; ++i) {
    // Edge i is the one opposite vertex i: from vertex i+1 to vertex i+2.
    int a = (i + 1) % 3, c = (i + 2) % 3;
    t.ox[i] = f.x[a];
    t.oy[i] = f.y[a];
    t.ex[i] = f.x[c] - f.x[a];
    t.ey[i] = f.y[c] - f.y[a];
    t.step[i] = -t.ey[i] * kSub;
    bool top_left = t.ey[i] < 0 || (t.ey[i] == 0 && t.ex[i] > 0);
    t.bias[i] = top_left ? 0 : -1;
  }
  // Within bounds under 2^14 units a side, an edge value is below 2^29 even
  // a group of lanes past them.
  int64_t w = std::max({f.x[0], f.x[1], f.x[2]}) - std::min({f.x[0], f.x[1], f.x[2]});
  int64_t h = std::max({f.y[0], f.y[1], f.y[2]}) - std::min({f.y[0], f.y[1], f.y[2]});
  t.small = w < (1 << 14) && h < (1 << 14);
  t.inv_area = (float)(1.0 / (double)f.area);
  for (int k = 0; k < 3; ++k) {
    t.rhw[k] = v[k]->rhw;
    t.z[k] = v[k]->z;
    for (int j = 0; j < p.count; ++j) {
      int i = p.attributes[j];
      t.pa[k][i] = v[k]->a[i] * t.rhw[k];
    }
  }
  if (s.flat)
    for (int k = 1; k < 3; ++k)
      for (int j = 0; j < p.count; ++j)
        if (p.attributes[j] < kTexCoord) t.pa[k][p.attributes[j]] = v[0]->a[p.attributes[j]] * t.rhw[k];
  if (!p.any_lod) return;
  // Screen-space steps of the weights per pixel.
  float dwdx[3], dwdy[3];
  for (int k = 0; k < 3; ++k) {
    dwdx[k] = (float)(-t.ey[k] * kSub) * t.inv_area;
    dwdy[k] = (float)(t.ex[k] * kSub) * t.inv_area;
  }
  t.dqdx = dwdx[0] * t.rhw[0] + dwdx[1] * t.rhw[1] + dwdx[2] * t.rhw[2];
  t.dqdy = dwdy[0] * t.rhw[0] + dwdy[1] * t.rhw[1] + dwdy[2] * t.rhw[2];
  for (int st = 0; st < s.stage_count; ++st) {
    if (!p.want_lod[st]) continue;
    int ui = kTexCoord + 2 * st;
    for (int c = 0; c < 2; ++c) {
      t.ddx[st][c] = dwdx[0] * t.pa[0][ui + c] + dwdx[1] * t.pa[1][ui + c] + dwdx[2] * t.pa[2][ui + c];
      t.ddy[st][c] = dwdy[0] * t.pa[0][ui + c] + dwdy[1] * t.pa[1][ui + c] + dwdy[2] * t.pa[2][ui + c];
    }
  }
}

using Walk = void (*)(const PixelState&, const Target&, const Pipeline&, const PreparedTriangle&, int, int, int, int,
                     int);

void WalkTriangleLanes4(const PixelState& s, const Target& tg, const Pipeline& p, const PreparedTriangle& t, int x0,
                        int x1, int y0, int y1, int clip_x1) {
  lanes::WalkTriangle<Lanes4>(s, tg, p, t, x0, x1, y0, y1, clip_x1);
}

// The widest lanes the processor has, chosen once; both give the same pixels.
Walk g_walk = __builtin_cpu_supports("avx2") ? WalkTriangleLanes8 : WalkTriangleLanes4;

}  // namespace

bool UseLanes(int lanes) {
  if (lanes == 8 && !__builtin_cpu_supports("avx2")) return false;
  if (lanes != 4 && lanes != 8) return false;
  g_walk = lanes == 8 ? WalkTriangleLanes8 : WalkTriangleLanes4;
  return true;
}

bool SetUpTriangle(const PixelState& s, const Vertex& v0, const Vertex& v1, const Vertex& v2, TriangleSetup* out) {
  const Vertex* v[3] = {&v0, &v1, &v2};
  if (!Setup(s, v, *out)) return false;
  out->bounds = Bounds(*out);
  return true;
}

void RasterTriangle(const PixelState& s, const Pipeline& p, const Vertex& v0, const Vertex& v1, const Vertex& v2,
                    const Rect& clip) {
  TriangleSetup setup;
  if (SetUpTriangle(s, v0, v1, v2, &setup)) RasterTriangle(s, s.target, p, v0, v1, v2, setup, clip);
}

void RasterTriangle(const PixelState& s, const Target& target, const Pipeline& p, const Vertex& v0, const Vertex& v1,
                    const Vertex& v2, const TriangleSetup& f, const Rect& clip) {
  const Rect& b = f.bounds;
  int x0 = std::max(b.x0, clip.x0), x1 = std::min(b.x1, clip.x1);
  int y0 = std::max(b.y0, clip.y0), y1 = std::min(b.y1, clip.y1);
  if (x0 >= x1 || y0 >= y1) return;
  const Vertex* in[3] = {&v0, &v1, &v2};
  const Vertex* v[3] = {in[f.order[0]], in[f.order[1]], in[f.order[2]]};
  PreparedTriangle t;
  Prepare(s, p, v, f, t);
  g_walk(s, target, p, t, x0, x1, y0, y1, clip.x1);
}

}  // namespace platform::d3d8::raster
