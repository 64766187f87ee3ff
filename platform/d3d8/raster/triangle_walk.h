// The pixels of one prepared triangle inside a rectangle, a row at a time
// and several pixels of a row at a time: coverage by the edge functions,
// perspective-correct attributes, depth test, stages, alpha test, depth
// write, blending and the write. Lanes are the unit of every step; a step the
// lanes cannot take (stencil, stages sampling by level of detail, targets of
// 16 bits) runs pixel by pixel on the lanes' values, with the same arithmetic
// as everywhere else.
//
// Built for four lanes of SSE2 (triangle.cpp) and eight of AVX2
// (triangle_avx2.cpp): everything here is a template of the lanes or static,
// so no function is shared between files built for different processors.
#pragma once

#include <cmath>
#include <cstring>
#include <type_traits>

#include "d3d8/raster/pipeline.h"
#include "d3d8/raster/pixel.h"
#include "d3d8/raster/pixel_lanes.h"

namespace platform::d3d8::raster {

// A triangle made ready for its pixels (see triangle.cpp).
struct PreparedTriangle {
  // Edge i, opposite corner i, starts at (ox, oy) and runs by (ex, ey), in
  // 1/16 pixels; a pixel is inside when every edge value plus its bias is at
  // least 0. step is an edge value's change a pixel to the right.
  int64_t ex[3], ey[3], ox[3], oy[3], step[3];
  int32_t bias[3];
  // The edge values at every pixel of the bounds fit 32 bits.
  bool small;
  float inv_area;
  float z[3], rhw[3];
  float pa[3][kMaxAttributes];  // attributes times rhw
  // Level of detail: the screen-space steps of q and of the stages'
  // coordinates times q.
  float dqdx, dqdy;
  float ddx[kMaxStages][2], ddy[kMaxStages][2];
};

namespace lanes {

// The level of detail of each stage that wants one, for one pixel of
// attributes `at` and 1/q `iq`.
template <class V>
void LevelOfDetail(const PixelState& s, const Pipeline& p, const PreparedTriangle& t, const float* at,
                          float iq, float* lod) {
  for (int st = 0; st < s.stage_count; ++st) {
    if (!p.want_lod[st]) continue;
    int ui = kTexCoord + 2 * st;
    float d[4];  // du/dx, du/dy, dv/dx, dv/dy
    for (int c = 0; c < 2; ++c) {
      d[c * 2] = (t.ddx[st][c] - at[ui + c] * t.dqdx) * iq;
      d[c * 2 + 1] = (t.ddy[st][c] - at[ui + c] * t.dqdy) * iq;
    }
    const Level& l0 = s.stages[st].levels[0];
    float fx = std::hypot(d[0] * l0.width, d[2] * l0.height);
    float fy = std::hypot(d[1] * l0.width, d[3] * l0.height);
    float rho = fx < fy ? fy : fx;
    lod[st] = rho > 0.0f ? std::log2(rho) : -100.0f;
  }
}

// n of a row's values from p, the lanes past them zero; all of them when
// whole (the group's memory lies inside the clip).
template <class V>
LANES_INLINE typename V::F LoadDepth(const float* p, bool whole, int n) {
  if (whole) return V::Load(p);
  alignas(32) float b[V::kLanes] = {};
  std::memcpy(b, p, sizeof(float) * (size_t)n);
  return V::Load(b);
}
template <class V>
LANES_INLINE void StoreDepth(float* p, typename V::F v, bool whole, int n) {
  if (whole) return V::Store(p, v);
  alignas(32) float b[V::kLanes];
  V::Store(b, v);
  std::memcpy(p, b, sizeof(float) * (size_t)n);
}
template <class V>
LANES_INLINE typename V::I LoadColor(const uint8_t* p, bool whole, int n) {
  if (whole) return V::LoadI(reinterpret_cast<const uint32_t*>(p));
  alignas(32) uint32_t b[V::kLanes] = {};
  std::memcpy(b, p, 4 * (size_t)n);
  return V::LoadI(b);
}
template <class V>
LANES_INLINE void StoreColor(uint8_t* p, typename V::I v, bool whole, int n) {
  if (whole) return V::StoreI(reinterpret_cast<uint32_t*>(p), v);
  alignas(32) uint32_t b[V::kLanes];
  V::StoreI(b, v);
  std::memcpy(p, b, 4 * (size_t)n);
}

// The new colour of the lanes in cover, blended with the target's.
template <class V, bool kSaturated = false>
LANES_INLINE void WriteLanes(const PixelState& s, const Pipeline& p, const ColorL<V>& col, typename V::F cover,
                             uint8_t* cp, bool whole, int n) {
  if (p.lane_write) {
    typename V::I dst = LoadColor<V>(cp, whole, n);
    StoreColor<V>(cp, V::SelectI(cover, Blend<V, kSaturated>(s, col, dst), dst), whole, n);
    return;
  }
  alignas(32) float c[4][V::kLanes];
  V::Store(c[0], col.r);
  V::Store(c[1], col.g);
  V::Store(c[2], col.b);
  V::Store(c[3], col.a);
  const int live = V::Bits(cover);
  for (int k = 0; k < V::kLanes; ++k)
    if (live & (1 << k)) BlendAndWrite(s, cp + (size_t)k * 2, Color{c[0][k], c[1][k], c[2][k], c[3][k]});
}

template <class V>
LANES_INLINE typename V::F Dot(const typename V::F w[3], const typename V::F c[3]) {
  return V::Add(V::Add(V::Mul(w[0], c[0]), V::Mul(w[1], c[1])), V::Mul(w[2], c[2]));
}

// 1/q where q is not 0, else 0.
template <class V>
LANES_INLINE typename V::F InverseQ(typename V::F q) {
  return V::And(V::Ne(q, V::Set(0.0f)), V::Div(V::Set(1.0f), q));
}

// Stages whose textures are sampled by level of detail, and the stencil's
// pixels (whose tests and writes are all DrawPixel's), pixel by pixel. False
// when the pixels are done; else col is the lanes' colour.
template <class V>
bool ShadePixels(const PixelState& s, const Pipeline& p, const PreparedTriangle& t, int x, int py,
                 const AttributesL<V>& at, typename V::F depth, typename V::F iq, int live, ColorL<V>* col) {
  constexpr int L = V::kLanes;
  alignas(32) float a[kMaxAttributes][L], zs[L], iqs[L], c[4][L] = {};
  for (int j = 0; j < p.count; ++j) V::Store(a[p.attributes[j]], at[p.attributes[j]]);
  if (s.fog == PixelState::kTableFog) V::Store(a[kFog], at[kFog]);
  V::Store(zs, depth);
  V::Store(iqs, iq);
  for (int k = 0; k < L; ++k) {
    if (!(live & (1 << k))) continue;
    float attr[kMaxAttributes] = {};
    for (int j = 0; j < p.count; ++j) attr[p.attributes[j]] = a[p.attributes[j]][k];
    if (s.fog == PixelState::kTableFog) attr[kFog] = a[kFog][k];
    float lod[kMaxStages] = {};
    if (p.any_lod) LevelOfDetail<V>(s, p, t, attr, iqs[k], lod);
    if (p.per_pixel) {
      DrawPixel(s, x + k, py, zs[k], attr, lod);
      continue;
    }
    Color o = raster::ShadeStages(s, attr, lod);
    c[0][k] = o.r;
    c[1][k] = o.g;
    c[2][k] = o.b;
    c[3][k] = o.a;
  }
  if (p.per_pixel) return false;
  *col = {V::Load(c[0]), V::Load(c[1]), V::Load(c[2]), V::Load(c[3])};
  return true;
}

// One group of any state: the lanes in cover of row py from x on, with
// their barycentric weights. whole: the group's memory lies inside the clip;
// else only its first n pixels do.
template <class V>
void ShadeGroup(const PixelState& s, const Target& tg, const Pipeline& p, const PreparedTriangle& t, int x, int py,
                typename V::F cover, const typename V::F w[3], bool whole, int n, AttributesL<V>& at) {
  using F = typename V::F;
  auto interpolate = [&](float c0, float c1, float c2) {
    const F c[3] = {V::Set(c0), V::Set(c1), V::Set(c2)};
    return Dot<V>(w, c);
  };
  F depth = interpolate(t.z[0], t.z[1], t.z[2]);
  float* zp = tg.depth ? tg.depth + (size_t)py * tg.width + (size_t)x : nullptr;
  F zold = V::False();
  if (p.z_test) {
    zold = LoadDepth<V>(zp, whole, n);
    cover = V::And(cover, Compare<V>(s.z_func, depth, zold));
    if (!V::Bits(cover)) return;
  }
  F iq = InverseQ<V>(interpolate(t.rhw[0], t.rhw[1], t.rhw[2]));
  for (int j = 0; j < p.count; ++j) {
    int i = p.attributes[j];
    at[i] = V::Mul(interpolate(t.pa[0][i], t.pa[1][i], t.pa[2][i]), iq);
  }
  if (s.fog == PixelState::kTableFog) at[kFog] = s.fog_w ? iq : depth;

  const int live = V::Bits(cover);
  uint8_t* cp = tg.color + (size_t)py * tg.pitch + (size_t)x * (p.lane_write ? 4 : 2);
  ColorL<V> col;
  if (p.per_pixel || !p.lane_stages) {
    if (!ShadePixels<V>(s, p, t, x, py, at, depth, iq, live, &col)) return;
  } else {
    col = ShadeStages<V>(s, at, live);
  }
  cover = V::And(cover, AlphaTest<V>(s, col.a));
  if (!V::Bits(cover)) return;
  if (p.z_write) {
    if (!p.z_test) zold = LoadDepth<V>(zp, whole, n);
    StoreDepth<V>(zp, V::Select(cover, depth, zold), whole, n);
  }
  WriteLanes<V>(s, p, col, cover, cp, whole, n);
}

// What a triangle of a SimpleStage pipeline shares between its groups, as
// vectors: the corners' depths, 1/w and attributes times 1/w (diffuse RGBA,
// then u and v), and the texture factor.
template <class V>
struct SimpleTriangle {
  using F = typename V::F;
  F z[3], rhw[3], pa[6][3], factor[4];
  SimpleTriangle(const PixelState& s, const PreparedTriangle& t) {
    for (int k = 0; k < 3; ++k) {
      z[k] = V::Set(t.z[k]);
      rhw[k] = V::Set(t.rhw[k]);
      for (int i = 0; i < 4; ++i) pa[i][k] = V::Set(t.pa[k][kDiffuse + i]);
      for (int i = 0; i < 2; ++i) pa[4 + i][k] = V::Set(t.pa[k][kTexCoord + i]);
    }
    ColorL<V> f = SplatArgb<V>(s.texture_factor);
    factor[0] = f.r;
    factor[1] = f.g;
    factor[2] = f.b;
    factor[3] = f.a;
  }
};

enum class Filter { kNone, kPoint, kLinear };

// One group of a SimpleStage pipeline: only the diffuse colour and the
// stage's coordinates are interpolated, and the stage is its selects and
// products; the depth only when it is tested or written.
//
// kText: a text pipeline, whose stage and blending are known here (the same
// arithmetic as the general steps').
template <class V, Filter kFilter, bool kText = false>
LANES_INLINE void ShadeSimpleGroup(const PixelState& s, const Target& tg, const Pipeline& p, const SimpleTriangle<V>& c,
                                   int x, int py, typename V::F cover, const typename V::F w[3], bool whole, int n) {
  using F = typename V::F;
  F depth = V::False(), zold = V::False();
  float* zp = nullptr;
  if (!kText && (p.z_test || p.z_write)) {
    depth = Dot<V>(w, c.z);
    zp = tg.depth + (size_t)py * tg.width + (size_t)x;
    zold = LoadDepth<V>(zp, whole, n);
    if (p.z_test) {
      cover = V::And(cover, Compare<V>(s.z_func, depth, zold));
      if (!V::Bits(cover)) return;
    }
  }
  const F iq = InverseQ<V>(Dot<V>(w, c.rhw));
  F diffuse[4];
  for (int i = 0; i < 4; ++i) diffuse[i] = V::Mul(Dot<V>(w, c.pa[i]), iq);
  F texel[4] = {V::Set(1.0f), V::Set(1.0f), V::Set(1.0f), V::Set(1.0f)};
  if constexpr (kFilter != Filter::kNone) {
    const Stage& st = s.stages[0];
    F u = V::Mul(Dot<V>(w, c.pa[4]), iq), v = V::Mul(Dot<V>(w, c.pa[5]), iq);
    ColorL<V> tex = kFilter == Filter::kPoint ? Unpack<V>(PointTexels<V>(st, FixedLevel(st), u, v, V::Bits(cover)))
                                              : Bilinear<V>(st, FixedLevel(st), u, v, V::Bits(cover));
    texel[0] = tex.r;
    texel[1] = tex.g;
    texel[2] = tex.b;
    texel[3] = tex.a;
  }
  if constexpr (kText) {
    const ColorL<V> col{Sat<V>(V::Mul(texel[0], diffuse[0])), Sat<V>(V::Mul(texel[1], diffuse[1])),
                        Sat<V>(V::Mul(texel[2], diffuse[2])), Sat<V>(V::Mul(texel[3], diffuse[3]))};
    cover = V::And(cover, AlphaTest<V>(s, col.a));
    if (!V::Bits(cover)) return;
    uint8_t* cp = tg.color + (size_t)py * tg.pitch + (size_t)x * 4;
    const typename V::I dst = LoadColor<V>(cp, whole, n);
    ColorL<V> d = Unpack<V>(dst);
    if (s.target.format != D3DFMT_A8R8G8B8) d.a = V::Set(1.0f);
    // Source alpha and one minus it, added and saturated.
    const F keep = V::Sub(V::Set(1.0f), col.a);
    auto blend = [&](F src, F dst_c) { return Sat<V>(V::Add(V::Mul(src, col.a), V::Mul(dst_c, keep))); };
    const ColorL<V> out{blend(col.r, d.r), blend(col.g, d.g), blend(col.b, d.b), blend(col.a, d.a)};
    StoreColor<V>(cp, V::SelectI(cover, PackSaturated<V>(out), dst), whole, n);
    return;
  }
  const SimpleStage& st = p.stage;
  auto source = [&](SimpleStage::Source src, int i) {
    switch (src) {
      case SimpleStage::kDiffuse: return diffuse[i];
      case SimpleStage::kTexture: return texel[i];
      case SimpleStage::kFactor: return c.factor[i];
      default: return V::Set(1.0f);
    }
  };
  auto channel = [&](const SimpleStage::Source* src, int i) {
    F v = source(src[0], i);
    return Sat<V>(src[1] == SimpleStage::kOne ? v : V::Mul(v, source(src[1], i)));
  };
  ColorL<V> col{channel(st.color, 0), channel(st.color, 1), channel(st.color, 2), channel(st.alpha, 3)};
  cover = V::And(cover, AlphaTest<V>(s, col.a));
  if (!V::Bits(cover)) return;
  if (p.z_write) StoreDepth<V>(zp, V::Select(cover, depth, zold), whole, n);
  WriteLanes<V, true>(s, p, col, cover, tg.color + (size_t)py * tg.pitch + (size_t)x * 4, whole, n);
}

// One group of a plain pipeline: the simple group's arithmetic for a stage
// that is the diffuse colour, without the states it leaves out. kDepth: the
// depth is tested less or equal and written; kOpaque: the alpha is 1.
template <class V, bool kDepth, bool kOpaque>
LANES_INLINE void ShadePlainGroup(const Target& tg, const SimpleTriangle<V>& c, int x, int py, typename V::F cover,
                                  const typename V::F w[3], bool whole, int n) {
  using F = typename V::F;
  F depth = V::False(), zold = V::False();
  float* zp = nullptr;
  if constexpr (kDepth) {
    depth = Dot<V>(w, c.z);
    zp = tg.depth + (size_t)py * tg.width + (size_t)x;
    zold = LoadDepth<V>(zp, whole, n);
    cover = V::And(cover, V::Le(depth, zold));
    if (!V::Bits(cover)) return;
  }
  const F iq = InverseQ<V>(Dot<V>(w, c.rhw));
  const ColorL<V> col{Sat<V>(V::Mul(Dot<V>(w, c.pa[0]), iq)), Sat<V>(V::Mul(Dot<V>(w, c.pa[1]), iq)),
                      Sat<V>(V::Mul(Dot<V>(w, c.pa[2]), iq)),
                      kOpaque ? V::Set(1.0f) : Sat<V>(V::Mul(Dot<V>(w, c.pa[3]), iq))};
  if constexpr (kDepth) StoreDepth<V>(zp, V::Select(cover, depth, zold), whole, n);
  uint8_t* cp = tg.color + (size_t)py * tg.pitch + (size_t)x * 4;
  const typename V::I dst = LoadColor<V>(cp, whole, n);
  StoreColor<V>(cp, V::SelectI(cover, PackSaturated<V>(col), dst), whole, n);
}

// The groups of lanes of the triangle in [x0, x1) x [y0, y1), which lies
// inside a clip whose right edge is clip_x1: group(x, y, cover, w, whole, n)
// for each group with a covered pixel.
template <class V, class Group>
LANES_INLINE void Walk(const PreparedTriangle& t, int x0, int x1, int y0, int y1, int clip_x1, Group&& group) {
  using F = typename V::F;
  using I = typename V::I;
  constexpr int L = V::kLanes;
  I ramp[3], bias[3];
  for (int i = 0; i < 3; ++i) {
    ramp[i] = t.small ? V::Ramp((int32_t)t.step[i]) : V::SetI(0);
    bias[i] = V::SetI(t.bias[i]);
  }
  const F inv_area = V::Set(t.inv_area);
  // Rows wider than a few groups start and end where the edges cross them
  // (a pixel to spare each side for the rounding), not at the bounds.
  const bool spans = t.small && x1 - x0 > 2 * L;
  double inv_step[3] = {};
  if (spans)
    for (int i = 0; i < 3; ++i) inv_step[i] = t.step[i] != 0 ? 1.0 / (double)t.step[i] : 0.0;
  int64_t e[3];
  const int64_t PY = (int64_t)y0 * 16, PX = (int64_t)x0 * 16;
  for (int i = 0; i < 3; ++i) e[i] = t.ex[i] * (PY - t.oy[i]) - t.ey[i] * (PX - t.ox[i]);
  for (int py = y0; py < y1; ++py, e[0] += t.ex[0] * 16, e[1] += t.ex[1] * 16, e[2] += t.ex[2] * 16) {
    int first = 0, last = x1 - x0;  // pixels of the row from x0
    if (spans) {
      for (int i = 0; i < 3; ++i) {
        if (t.step[i] == 0) {
          if (e[i] + t.bias[i] < 0) first = last;
          continue;
        }
        // The pixel k where e + k * step + bias crosses 0.
        double k = (double)(-e[i] - t.bias[i]) * inv_step[i];
        if (!(k > -1e9 && k < 1e9)) k = k > 0 ? 1e9 : -1e9;
        if (t.step[i] > 0) {
          int f = (int)std::floor(k) - 1;
          first = f > first ? f : first;
        } else {
          int l = (int)std::ceil(k) + 2;
          last = l < last ? l : last;
        }
      }
      if (first >= last) continue;
    }
    int64_t eg[3];
    for (int i = 0; i < 3; ++i) eg[i] = e[i] + first * t.step[i];
    const int xe = x0 + last;
    for (int x = x0 + first; x < xe; x += L, eg[0] += L * t.step[0], eg[1] += L * t.step[1], eg[2] += L * t.step[2]) {
      const int n = xe - x < L ? xe - x : L;
      F cover, w[3];
      if (t.small) {
        I ei[3];
        for (int i = 0; i < 3; ++i) ei[i] = V::AddI(V::SetI((int32_t)eg[i]), ramp[i]);
        cover = V::And(V::FirstLanes(n), V::NotNegative(V::OrI(V::OrI(V::AddI(ei[0], bias[0]), V::AddI(ei[1], bias[1])),
                                                                V::AddI(ei[2], bias[2]))));
        if (!V::Bits(cover)) continue;
        for (int i = 0; i < 3; ++i) w[i] = V::Mul(V::ToFloat(ei[i]), inv_area);
      } else {
        // Edge values past 32 bits: lane by lane in 64.
        alignas(32) float ws[3][L] = {};
        alignas(32) int32_t in[L] = {};
        int any = 0;
        for (int k = 0; k < n; ++k) {
          int64_t ek[3] = {eg[0] + k * t.step[0], eg[1] + k * t.step[1], eg[2] + k * t.step[2]};
          if (ek[0] + t.bias[0] < 0 || ek[1] + t.bias[1] < 0 || ek[2] + t.bias[2] < 0) continue;
          in[k] = -1;
          any = 1;
          for (int i = 0; i < 3; ++i) ws[i][k] = (float)ek[i] * t.inv_area;
        }
        if (!any) continue;
        cover = V::Mask(V::LoadI(reinterpret_cast<const uint32_t*>(in)));
        for (int i = 0; i < 3; ++i) w[i] = V::Load(ws[i]);
      }
      group(x, py, cover, w, x + L <= clip_x1, n);
    }
  }
}

// Every pixel of the triangle in [x0, x1) x [y0, y1), by the pipeline, into
// tg (the state's target but for where its colour and depth are kept).
template <class V>
void WalkTriangle(const PixelState& s, const Target& tg, const Pipeline& p, const PreparedTriangle& t, int x0, int x1,
                  int y0, int y1, int clip_x1) {
  using F = typename V::F;
  if (p.plain) {
    const SimpleTriangle<V> c(s, t);
    auto walk = [&](auto depth, auto opaque) {
      Walk<V>(t, x0, x1, y0, y1, clip_x1, [&](int x, int y, F cover, const F* w, bool whole, int n) LANES_ALWAYS {
        ShadePlainGroup<V, decltype(depth)::value, decltype(opaque)::value>(tg, c, x, y, cover, w, whole, n);
      });
    };
    const bool opaque = p.stage.alpha[0] == SimpleStage::kOne;
    if (p.z_test && opaque)
      walk(std::true_type(), std::true_type());
    else if (p.z_test)
      walk(std::true_type(), std::false_type());
    else if (opaque)
      walk(std::false_type(), std::true_type());
    else
      walk(std::false_type(), std::false_type());
    return;
  }
  if (p.simple) {
    const SimpleTriangle<V> c(s, t);
    const Stage& st = s.stages[0];
    const bool point = st.mag_filter == D3DTEXF_POINT || st.mag_filter == D3DTEXF_NONE;
    auto walk = [&](auto filter, auto text) {
      Walk<V>(t, x0, x1, y0, y1, clip_x1, [&](int x, int y, F cover, const F* w, bool whole, int n) LANES_ALWAYS {
        ShadeSimpleGroup<V, decltype(filter)::value, decltype(text)::value>(s, tg, p, c, x, y, cover, w, whole, n);
      });
    };
    if (p.text && point)
      walk(std::integral_constant<Filter, Filter::kPoint>(), std::true_type());
    else if (p.text)
      walk(std::integral_constant<Filter, Filter::kLinear>(), std::true_type());
    else if (!p.stage.texture)
      walk(std::integral_constant<Filter, Filter::kNone>(), std::false_type());
    else if (point)
      walk(std::integral_constant<Filter, Filter::kPoint>(), std::false_type());
    else
      walk(std::integral_constant<Filter, Filter::kLinear>(), std::false_type());
    return;
  }
  AttributesL<V> at;
  for (F& a : at) a = V::Set(0.0f);
  Walk<V>(t, x0, x1, y0, y1, clip_x1, [&](int x, int y, F cover, const F* w, bool whole, int n) {
    ShadeGroup<V>(s, tg, p, t, x, y, cover, w, whole, n, at);
  });
}

}  // namespace lanes

// WalkTriangle eight pixels at a time, for processors with AVX2.
void WalkTriangleLanes8(const PixelState& s, const Target& tg, const Pipeline& p, const PreparedTriangle& t, int x0,
                        int x1, int y0, int y1, int clip_x1);

}  // namespace platform::d3d8::raster
