#include "d3d8/raster/triangle.h"

#include <algorithm>
#include <cmath>

#include "d3d8/raster/pixel.h"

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

// The stages of a state that samples no texture and runs one stage of
// selects and modulates of the diffuse colour and the (white) texture, as the
// game's meshes are drawn: folded to which argument is white, so that a pixel
// needs only its diffuse colour and none of the stages' dispatch. The
// arithmetic is the stages' own, so the pixels are the same.
struct FoldedStage {
  bool ok = false;
  DWORD color_op, alpha_op;
  bool c1_white, c2_white, a1_white, a2_white;
};

bool FoldableArg(DWORD arg, bool* white) {
  if (arg & ~(DWORD)D3DTA_SELECTMASK) return false;  // complement, alpha replicate
  *white = arg == D3DTA_TEXTURE;
  return arg == D3DTA_TEXTURE || arg == D3DTA_DIFFUSE || arg == D3DTA_CURRENT;
}

bool FoldableOp(DWORD op) { return op == D3DTOP_MODULATE || op == D3DTOP_SELECTARG1 || op == D3DTOP_SELECTARG2; }

FoldedStage Fold(const PixelState& s) {
  FoldedStage f;
  if (s.stage_count != 1 || s.specular || s.fog != PixelState::kNoFog || s.stencil) return f;
  const Stage& st = s.stages[0];
  if (st.level_count != 0 || st.result_arg != D3DTA_CURRENT || !FoldableOp(st.color_op)) return f;
  if (!FoldableArg(st.color_arg[1], &f.c1_white) || !FoldableArg(st.color_arg[2], &f.c2_white)) return f;
  if (st.alpha_op != D3DTOP_DISABLE &&
      (!FoldableOp(st.alpha_op) || !FoldableArg(st.alpha_arg[1], &f.a1_white) ||
       !FoldableArg(st.alpha_arg[2], &f.a2_white)))
    return f;
  f.color_op = st.color_op;
  f.alpha_op = st.alpha_op;
  f.ok = true;
  return f;
}

inline float Saturate(float f) { return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f); }

inline float FoldedOp(DWORD op, float a, float b) {
  return op == D3DTOP_MODULATE ? a * b : op == D3DTOP_SELECTARG1 ? a : b;
}

Color ShadeFolded(const FoldedStage& f, const float* d) {
  Color c;
  float* out[3] = {&c.r, &c.g, &c.b};
  for (int i = 0; i < 3; ++i)
    *out[i] = Saturate(FoldedOp(f.color_op, f.c1_white ? 1.0f : d[i], f.c2_white ? 1.0f : d[i]));
  c.a = Saturate(f.alpha_op == D3DTOP_DISABLE
                     ? d[3]
                     : FoldedOp(f.alpha_op, f.a1_white ? 1.0f : d[3], f.a2_white ? 1.0f : d[3]));
  return c;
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

}  // namespace

bool SetUpTriangle(const PixelState& s, const Vertex& v0, const Vertex& v1, const Vertex& v2, TriangleSetup* out) {
  const Vertex* v[3] = {&v0, &v1, &v2};
  if (!Setup(s, v, *out)) return false;
  out->bounds = Bounds(*out);
  return true;
}

void RasterTriangle(const PixelState& s, const Vertex& v0, const Vertex& v1, const Vertex& v2, const Rect& clip) {
  TriangleSetup setup;
  if (SetUpTriangle(s, v0, v1, v2, &setup)) RasterTriangle(s, v0, v1, v2, setup, clip);
}

void RasterTriangle(const PixelState& s, const Vertex& v0, const Vertex& v1, const Vertex& v2,
                    const TriangleSetup& f, const Rect& clip) {
  const Vertex* in[3] = {&v0, &v1, &v2};
  const int* order = f.order;
  const Vertex* v[3] = {in[order[0]], in[order[1]], in[order[2]]};
  const Rect& b = f.bounds;
  int x0 = std::max(b.x0, clip.x0), x1 = std::min(b.x1, clip.x1);
  int y0 = std::max(b.y0, clip.y0), y1 = std::min(b.y1, clip.y1);
  if (x0 >= x1 || y0 >= y1) return;

  // Edge i is the one opposite vertex i: from vertex i+1 to vertex i+2.
  int64_t ex[3], ey[3], bias[3];
  for (int i = 0; i < 3; ++i) {
    int a = (i + 1) % 3, c = (i + 2) % 3;
    ex[i] = f.x[c] - f.x[a];
    ey[i] = f.y[c] - f.y[a];
    bool top_left = ey[i] < 0 || (ey[i] == 0 && ex[i] > 0);
    bias[i] = top_left ? 0 : -1;
  }
  auto edge = [&](int i, int64_t px, int64_t py) {
    int a = (i + 1) % 3;
    return ex[i] * (py - f.y[a]) - ey[i] * (px - f.x[a]);
  };

  const FoldedStage folded = Fold(s);
  // The folded stages read the diffuse colour only.
  const int n = folded.ok ? kDiffuse + 4 : s.attributes;
  // Attributes premultiplied by rhw, for perspective-correct interpolation.
  float pa[3][kMaxAttributes];
  float rhw[3], z[3];
  for (int k = 0; k < 3; ++k) {
    rhw[k] = v[k]->rhw;
    z[k] = v[k]->z;
    for (int i = 0; i < n; ++i) pa[k][i] = v[k]->a[i] * rhw[k];
  }
  if (s.flat)
    for (int k = 1; k < 3; ++k)
      for (int i = 0; i < kTexCoord; ++i) pa[k][i] = v[0]->a[i] * rhw[k];
  const float inv_area = (float)(1.0 / (double)f.area);

  // Level of detail per stage: needed only for mip levels or when the
  // magnifying and minifying filters differ.
  bool want_lod[kMaxStages] = {};
  bool any_lod = false;
  for (int i = 0; i < s.stage_count; ++i) {
    const Stage& st = s.stages[i];
    want_lod[i] = st.level_count > 0 &&
                  ((st.level_count > 1 && st.mip_filter != D3DTEXF_NONE) || st.mag_filter != st.min_filter);
    any_lod = any_lod || want_lod[i];
  }
  // Screen-space steps of the weights per pixel.
  float dwdx[3], dwdy[3];
  for (int k = 0; k < 3; ++k) {
    dwdx[k] = (float)(-ey[k] * kSub) * inv_area;
    dwdy[k] = (float)(ex[k] * kSub) * inv_area;
  }

  const Target& t = s.target;
  const size_t bpp = t.format == D3DFMT_X8R8G8B8 || t.format == D3DFMT_A8R8G8B8 ? 4 : 2;
  float attr[kMaxAttributes];
  float lod[kMaxStages] = {};
  for (int py = y0; py < y1; ++py) {
    int64_t PY = (int64_t)py * kSub, PX = (int64_t)x0 * kSub;
    int64_t e[3] = {edge(0, PX, PY), edge(1, PX, PY), edge(2, PX, PY)};
    int64_t step[3] = {-ey[0] * kSub, -ey[1] * kSub, -ey[2] * kSub};
    uint8_t* row = t.color + (size_t)py * t.pitch;
    float* zrow = t.depth ? t.depth + (size_t)py * t.width : nullptr;
    for (int px = x0; px < x1; ++px, e[0] += step[0], e[1] += step[1], e[2] += step[2]) {
      if (e[0] + bias[0] < 0 || e[1] + bias[1] < 0 || e[2] + bias[2] < 0) continue;
      float w0 = (float)e[0] * inv_area, w1 = (float)e[1] * inv_area, w2 = (float)e[2] * inv_area;
      float depth = w0 * z[0] + w1 * z[1] + w2 * z[2];
      if (!s.stencil && s.z_enable && zrow && !Compare(s.z_func, depth, zrow[px])) continue;
      float q = w0 * rhw[0] + w1 * rhw[1] + w2 * rhw[2];
      float iq = q != 0.0f ? 1.0f / q : 0.0f;
      for (int i = 0; i < n; ++i) attr[i] = (w0 * pa[0][i] + w1 * pa[1][i] + w2 * pa[2][i]) * iq;
      if (s.fog == PixelState::kTableFog) attr[kFog] = s.fog_w ? iq : depth;
      if (any_lod) {
        float dqdx = dwdx[0] * rhw[0] + dwdx[1] * rhw[1] + dwdx[2] * rhw[2];
        float dqdy = dwdy[0] * rhw[0] + dwdy[1] * rhw[1] + dwdy[2] * rhw[2];
        for (int st = 0; st < s.stage_count; ++st) {
          if (!want_lod[st]) continue;
          int ui = kTexCoord + 2 * st;
          float d[4];  // du/dx, du/dy, dv/dx, dv/dy
          for (int c = 0; c < 2; ++c) {
            float ax = dwdx[0] * pa[0][ui + c] + dwdx[1] * pa[1][ui + c] + dwdx[2] * pa[2][ui + c];
            float ay = dwdy[0] * pa[0][ui + c] + dwdy[1] * pa[1][ui + c] + dwdy[2] * pa[2][ui + c];
            d[c * 2] = (ax - attr[ui + c] * dqdx) * iq;
            d[c * 2 + 1] = (ay - attr[ui + c] * dqdy) * iq;
          }
          const Level& l0 = s.stages[st].levels[0];
          float fx = std::hypot(d[0] * l0.width, d[2] * l0.height);
          float fy = std::hypot(d[1] * l0.width, d[3] * l0.height);
          float rho = std::max(fx, fy);
          lod[st] = rho > 0.0f ? std::log2(rho) : -100.0f;
        }
      }
      if (s.stencil) {
        DrawPixel(s, px, py, depth, attr, lod);
        continue;
      }
      Color c = folded.ok ? ShadeFolded(folded, attr + kDiffuse) : ShadeStages(s, attr, lod);
      if (!AlphaTest(s, c.a)) continue;
      if (s.z_enable && zrow && s.z_write) zrow[px] = depth;
      BlendAndWrite(s, row + (size_t)px * bpp, c);
    }
  }
}

}  // namespace platform::d3d8::raster
