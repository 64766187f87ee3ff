// The fixed-function pixel stages for several pixels at a time: texture
// stages (whose textures need no level of detail), specular add, fog, alpha
// test, blending and the write to a 32-bit target. Each step is the single-
// pixel one of pixel.cpp and sampler.cpp written on lanes, operation for
// operation, so that every pixel gets the same bits.
#pragma once

#include <cmath>
#include <cstring>

#include "d3d8/raster/pixel.h"
#include "d3d8/raster/texel.h"

namespace platform::d3d8::raster::lanes {

// One colour per lane, held channel by channel: r has the red of all lanes, and so on. A whole
// channel then goes through a step in one operation.
template <class V>
struct ColorL {
  typename V::F r, g, b, a;
};

template <class V>
LANES_INLINE ColorL<V> Splat(const Color& c) {
  return {V::Set(c.r), V::Set(c.g), V::Set(c.b), V::Set(c.a)};
}

// An A8R8G8B8 colour in every lane, by raster::Unpack's arithmetic (whose
// one shared copy is built for one instruction set only).
template <class V>
LANES_INLINE ColorL<V> SplatArgb(uint32_t argb) {
  // The factor is a multiplication by 1/255, the same as in Channel, so a constant colour and a
  // texel of equal bytes give equal floats.
  constexpr float k = 1.0f / 255.0f;
  return Splat<V>({((argb >> 16) & 0xFF) * k, ((argb >> 8) & 0xFF) * k, (argb & 0xFF) * k, (argb >> 24) * k});
}

// 0 for NaN, as the single pixel's saturation.
template <class V>
LANES_INLINE typename V::F Sat(typename V::F f) {
  // With NaN both comparisons fail: the selection yields 1, and the mask from Gt then clears it to
  // 0. Values of 1 and above also select 1, and negative ones are cleared.
  return V::And(V::Gt(f, V::Set(0.0f)), V::Select(V::Lt(f, V::Set(1.0f)), f, V::Set(1.0f)));
}

// b < a ? b : a, and a < b ? b : a: the lanes of std::min and std::max.
template <class V>
LANES_INLINE typename V::F Min(typename V::F a, typename V::F b) {
  // When the comparison fails, on equal values or a NaN, the result is a. Swapping the operands
  // would therefore change the outcome for NaN and for zeros of opposite sign.
  return V::Select(V::Lt(b, a), b, a);
}
template <class V>
LANES_INLINE typename V::F Max(typename V::F a, typename V::F b) {
  return V::Select(V::Lt(a, b), b, a);
}

// The result is a lane mask, not a number: it is meant for combining with other masks or for
// selecting. An unknown function passes every lane, like D3DCMP_ALWAYS.
template <class V>
LANES_INLINE typename V::F Compare(DWORD func, typename V::F v, typename V::F ref) {
  switch (func) {
    case D3DCMP_NEVER: return V::False();
    case D3DCMP_LESS: return V::Lt(v, ref);
    case D3DCMP_EQUAL: return V::Eq(v, ref);
    case D3DCMP_LESSEQUAL: return V::Le(v, ref);
    case D3DCMP_GREATER: return V::Gt(v, ref);
    case D3DCMP_NOTEQUAL: return V::Ne(v, ref);
    case D3DCMP_GREATEREQUAL: return V::Ge(v, ref);
    default: return V::True();
  }
}

// (uint32_t)(Sat(f) * 255 + 0.5) per lane.
template <class V>
LANES_INLINE typename V::I To8(typename V::F f) {
  // Saturating first keeps the result within 0 to 255, so Pack can OR the shifted bytes without
  // one spilling into its neighbour. For example, 0.5 gives 127.5 + 0.5 = 128, and 1 gives 255.5,
  // cut to 255.
  return V::Truncate(V::Add(V::Mul(Sat<V>(f), V::Set(255.0f)), V::Set(0.5f)));
}

// Channel c of A8R8G8B8 lanes as a float in [0, 1].
template <class V, int shift>
LANES_INLINE typename V::F Channel(typename V::I argb) {
  return V::Mul(V::ToFloat(V::AndI(V::template Shr<shift>(argb), V::SetI(0xFF))), V::Set(1.0f / 255.0f));
}

template <class V>
LANES_INLINE ColorL<V> Unpack(typename V::I argb) {
  return {Channel<V, 16>(argb), Channel<V, 8>(argb), Channel<V, 0>(argb), Channel<V, 24>(argb)};
}

template <class V>
LANES_INLINE typename V::I Pack(const ColorL<V>& c) {
  return V::OrI(V::OrI(V::template Shl<24>(To8<V>(c.a)), V::template Shl<16>(To8<V>(c.r))),
                V::OrI(V::template Shl<8>(To8<V>(c.g)), To8<V>(c.b)));
}

// Pack for channels already in [0, 1] (saturated), which To8 would leave as
// they are.
template <class V>
LANES_INLINE typename V::I PackSaturated(const ColorL<V>& c) {
  // Without the saturation a channel above 1 would reach 256 or more and run into the next byte,
  // so the caller must guarantee the range.
  auto to8 = [](typename V::F f) { return V::Truncate(V::Add(V::Mul(f, V::Set(255.0f)), V::Set(0.5f))); };
  return V::OrI(V::OrI(V::template Shl<24>(to8(c.a)), V::template Shl<16>(to8(c.r))),
                V::OrI(V::template Shl<8>(to8(c.g)), to8(c.b)));
}

// Texture sampling without a level of detail: one level, one filter.
//
// Texel addresses: wrapping on a power-of-two size and clamping are worked
// out on lanes; other address modes lane by lane with Texel(), for the lanes
// in `live` only. Either is the same integer arithmetic as a single pixel's.
template <class V>
struct Axis {
  bool lanes;      // wrap of a power-of-two size, or clamp
  // Read only when lanes is true: it then tells the wrap from the clamp.
  bool wrap;
  int32_t n;
};

// A power of two has a single bit set, which n - 1 clears: 8 & 7 is 0, but 6 & 5 is 4. The first
// test rejects 0, which would pass the second.
static LANES_INLINE bool PowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

template <class V>
LANES_INLINE Axis<V> AxisOf(DWORD mode, int n) {
  // Wrapping on other sizes would need a remainder, which the mask in Address can't give, so such
  // an axis goes through Texel().
  bool wrap = mode == D3DTADDRESS_WRAP && PowerOfTwo(n);
  return {wrap || mode == D3DTADDRESS_CLAMP, wrap, n};
}

// Valid only for an axis whose lanes flag is set: without wrap it clamps, whatever the stage's
// mode was. For a size of at least 1 the result lies in [0, n - 1] for any integer i.
template <class V>
LANES_INLINE typename V::I Address(const Axis<V>& a, typename V::I i) {
  // In two's complement the mask wraps negative indices too: with n = 8, -1 becomes 7 and 9
  // becomes 1.
  if (a.wrap) return V::AndI(i, V::SetI(a.n - 1));
  typename V::I zero = V::SetI(0), last = V::SetI(a.n - 1);
  i = V::SelectI(V::GtI(zero, i), zero, i);
  return V::SelectI(V::GtI(i, last), last, i);
}

// The texels at (x[k], y[k]) by the address modes, of the lanes in live.
template <class V>
void Fetch(const Stage& st, const Level& l, const int32_t* x, const int32_t* y, int live, uint32_t* out) {
  // Entries of lanes outside live are left as they were, so the callers zero the array before they
  // load it back as a vector.
  for (int k = 0; k < V::kLanes; ++k)
    if (live & (1 << k)) out[k] = Texel(st, l, x[k], y[k]);
}

// The texel indices of addressed (x, y).
template <class V>
LANES_INLINE typename V::I Index(const Level& l, typename V::I x, typename V::I y) {
  // For a power-of-two width the multiplication becomes a shift by its exponent, such as 8 for a
  // width of 256. Rows lie exactly width texels apart, so no pitch is involved.
  typename V::I row = PowerOfTwo(l.width) ? V::ShlBy(y, __builtin_ctz((unsigned)l.width)) : V::MulI(y, V::SetI(l.width));
  return V::AddI(row, x);
}

template <class V>
LANES_INLINE typename V::I PointTexels(const Stage& st, const Level& l, typename V::F u, typename V::F v, int live) {
  using I = typename V::I;
  alignas(32) int32_t xs[V::kLanes], ys[V::kLanes];
  alignas(32) uint32_t t[V::kLanes] = {};
  // Truncation alone rounds towards zero: -0.25 would land on texel 0 instead of -1, which
  // wrapping takes to the last texel.
  I x = V::Truncate(V::Floor(V::Mul(u, V::Set((float)l.width))));
  I y = V::Truncate(V::Floor(V::Mul(v, V::Set((float)l.height))));
  Axis<V> ax = AxisOf<V>(st.address_u, l.width), ay = AxisOf<V>(st.address_v, l.height);
  const bool addressed = ax.lanes && ay.lanes;
  // The gather reads memory for every lane, including those not in live. That works because
  // Address has brought each index inside the level, whatever the coordinates were. One axis that
  // needs Texel() sends both down the slower path.
  if (addressed) return V::Gather(l.texels, Index<V>(l, Address<V>(ax, x), Address<V>(ay, y)));
  V::StoreI(reinterpret_cast<uint32_t*>(xs), x);
  V::StoreI(reinterpret_cast<uint32_t*>(ys), y);
  Fetch<V>(st, l, xs, ys, live, t);
  return V::LoadI(t);
}

template <class V>
LANES_INLINE ColorL<V> Bilinear(const Stage& st, const Level& l, typename V::F u, typename V::F v, int live) {
  using F = typename V::F;
  using I = typename V::I;
  // Texel centres lie at half-integers, so the shift by 0.5 makes the floor the left neighbour and
  // the fraction its distance. At u * width = 2.5, the centre of texel 2, x is 2 and the weight of
  // texel 3 is 0.
  F x = V::Sub(V::Mul(u, V::Set((float)l.width)), V::Set(0.5f));
  F y = V::Sub(V::Mul(v, V::Set((float)l.height)), V::Set(0.5f));
  F fx0 = V::Floor(x), fy0 = V::Floor(y);
  F wx = V::Sub(x, fx0), wy = V::Sub(y, fy0);
  I x0 = V::Truncate(fx0), y0 = V::Truncate(fy0);
  // The neighbours are formed before addressing, so each is wrapped or clamped by itself: with n =
  // 8 and x0 = 7, x1 = 8 wraps to 0 or clamps to 7.
  I x1 = V::AddI(x0, V::SetI(1)), y1 = V::AddI(y0, V::SetI(1));
  Axis<V> ax = AxisOf<V>(st.address_u, l.width), ay = AxisOf<V>(st.address_v, l.height);
  const bool addressed = ax.lanes && ay.lanes;
  I t00, t10, t01, t11;
  if (addressed) {
    x0 = Address<V>(ax, x0);
    x1 = Address<V>(ax, x1);
    // The row offsets are worked out once with x = 0 and shared by the two gathers of each row.
    I r0 = Index<V>(l, V::SetI(0), Address<V>(ay, y0)), r1 = Index<V>(l, V::SetI(0), Address<V>(ay, y1));
    t00 = V::Gather(l.texels, V::AddI(r0, x0));
    t10 = V::Gather(l.texels, V::AddI(r0, x1));
    t01 = V::Gather(l.texels, V::AddI(r1, x0));
    t11 = V::Gather(l.texels, V::AddI(r1, x1));
  } else {
    alignas(32) int32_t c[4][V::kLanes];
    alignas(32) uint32_t t[4][V::kLanes] = {};
    V::StoreI(reinterpret_cast<uint32_t*>(c[0]), x0);
    V::StoreI(reinterpret_cast<uint32_t*>(c[1]), x1);
    V::StoreI(reinterpret_cast<uint32_t*>(c[2]), y0);
    V::StoreI(reinterpret_cast<uint32_t*>(c[3]), y1);
    // The order is (x0, y0), (x1, y0), (x0, y1), (x1, y1), matching t00, t10, t01 and t11 below:
    // the first digit is x, the second y.
    Fetch<V>(st, l, c[0], c[2], live, t[0]);
    Fetch<V>(st, l, c[1], c[2], live, t[1]);
    Fetch<V>(st, l, c[0], c[3], live, t[2]);
    Fetch<V>(st, l, c[1], c[3], live, t[3]);
    t00 = V::LoadI(t[0]);
    t10 = V::LoadI(t[1]);
    t01 = V::LoadI(t[2]);
    t11 = V::LoadI(t[3]);
  }
  ColorL<V> c00 = Unpack<V>(t00), c10 = Unpack<V>(t10), c01 = Unpack<V>(t01), c11 = Unpack<V>(t11);
  // Two blends along x, then one along y. This form, a + (b - a) * w, must be kept: an
  // algebraically equal one can round differently and break the match with the single pixel.
  auto mix = [&](F a, F b, F c, F d) {
    F top = V::Add(a, V::Mul(V::Sub(b, a), wx)), bottom = V::Add(c, V::Mul(V::Sub(d, c), wx));
    return V::Add(top, V::Mul(V::Sub(bottom, top), wy));
  };
  return {mix(c00.r, c10.r, c01.r, c11.r), mix(c00.g, c10.g, c01.g, c11.g), mix(c00.b, c10.b, c01.b, c11.b),
          mix(c00.a, c10.a, c01.a, c11.a)};
}

// The level and filter of a stage sampled without a level of detail, as the
// single pixel's sampler picks them.
static LANES_INLINE const Level& FixedLevel(const Stage& st) {
  // A max_mip_level beyond the chain falls back to the last level: 2 with a single level gives
  // level 0. The stage must have at least one level, or the index would be -1; Sample returns
  // before that case.
  int first = st.max_mip_level < st.level_count ? st.max_mip_level : st.level_count - 1;
  return st.levels[first];
}

template <class V>
LANES_INLINE ColorL<V> Sample(const Stage& st, typename V::F u, typename V::F v, int live) {
  // A stage without a texture samples opaque white, so modulating by it leaves the other argument
  // unchanged.
  if (st.level_count == 0) return Splat<V>({1.0f, 1.0f, 1.0f, 1.0f});
  const Level& l = FixedLevel(st);
  // Without a level of detail the magnifying filter is the minifying one.
  if (st.mag_filter == D3DTEXF_POINT || st.mag_filter == D3DTEXF_NONE)
    return Unpack<V>(PointTexels<V>(st, l, u, v, live));
  // Whatever filter is neither point nor none is treated as bilinear.
  return Bilinear<V>(st, l, u, v, live);
}

// The values a stage's arguments can name. The diffuse, specular and factor colours stay fixed for
// the pixel; texture is replaced at each stage, and current or temp takes each stage's result.
template <class V>
struct InputsL {
  ColorL<V> diffuse, specular, current, texture, factor, temp;
};

template <class V>
LANES_INLINE ColorL<V> Arg(DWORD arg, const InputsL<V>& in) {
  ColorL<V> c;
  switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE: c = in.diffuse; break;
    case D3DTA_CURRENT: c = in.current; break;
    case D3DTA_TEXTURE: c = in.texture; break;
    case D3DTA_TFACTOR: c = in.factor; break;
    case D3DTA_SPECULAR: c = in.specular; break;
    case D3DTA_TEMP: c = in.temp; break;
    // An unknown selector reads as transparent black, before the modifiers below: with the
    // complement flag it becomes opaque white.
    default: c = Splat<V>({0, 0, 0, 0}); break;
  }
  if (arg & D3DTA_COMPLEMENT) {
    typename V::F one = V::Set(1.0f);
    c = {V::Sub(one, c.r), V::Sub(one, c.g), V::Sub(one, c.b), V::Sub(one, c.a)};
  }
  // With both modifiers set, every channel gets 1 - alpha, as the complement has already been
  // applied to c.a.
  if (arg & D3DTA_ALPHAREPLICATE) c = {c.a, c.a, c.a, c.a};
  return c;
}

// One operation on one channel; a*, b*, c* are the channel and alpha of
// ARG1, ARG2 and ARG0.
template <class V>
LANES_INLINE typename V::F Op(DWORD op, typename V::F a, typename V::F b, typename V::F c, typename V::F aa,
                 const InputsL<V>& in) {
  using F = typename V::F;
  const F one = V::Set(1.0f);
  auto blend = [&](F alpha) { return V::Add(V::Mul(a, alpha), V::Mul(b, V::Sub(one, alpha))); };
  // Results may leave [0, 1]: a subtraction can go negative and MODULATE4X can reach 4. Nothing is
  // saturated here; ShadeStages does it once per stage, after the operation.
  switch (op) {
    case D3DTOP_SELECTARG1: return a;
    case D3DTOP_SELECTARG2: return b;
    case D3DTOP_MODULATE: return V::Mul(a, b);
    case D3DTOP_MODULATE2X: return V::Mul(V::Mul(V::Set(2.0f), a), b);
    case D3DTOP_MODULATE4X: return V::Mul(V::Mul(V::Set(4.0f), a), b);
    case D3DTOP_ADD: return V::Add(a, b);
    case D3DTOP_ADDSIGNED: return V::Sub(V::Add(a, b), V::Set(0.5f));
    case D3DTOP_ADDSIGNED2X: return V::Mul(V::Set(2.0f), V::Sub(V::Add(a, b), V::Set(0.5f)));
    case D3DTOP_SUBTRACT: return V::Sub(a, b);
    case D3DTOP_ADDSMOOTH: return V::Sub(V::Add(a, b), V::Mul(a, b));
    case D3DTOP_BLENDDIFFUSEALPHA: return blend(in.diffuse.a);
    case D3DTOP_BLENDTEXTUREALPHA: return blend(in.texture.a);
    case D3DTOP_BLENDFACTORALPHA: return blend(in.factor.a);
    // Unlike the other blends, ARG1 is added unscaled, as for a colour already multiplied by its
    // alpha.
    case D3DTOP_BLENDTEXTUREALPHAPM: return V::Add(a, V::Mul(b, V::Sub(one, in.texture.a)));
    case D3DTOP_BLENDCURRENTALPHA: return blend(in.current.a);
    case D3DTOP_MODULATEALPHA_ADDCOLOR: return V::Add(a, V::Mul(aa, b));
    case D3DTOP_MODULATECOLOR_ADDALPHA: return V::Add(V::Mul(a, b), aa);
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR: return V::Add(V::Mul(V::Sub(one, aa), b), a);
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA: return V::Add(V::Mul(V::Sub(one, a), b), aa);
    case D3DTOP_MULTIPLYADD: return V::Add(c, V::Mul(a, b));
    case D3DTOP_LERP: return V::Add(V::Mul(c, a), V::Mul(V::Sub(one, c), b));
    // An unknown operation modulates.
    default: return V::Mul(a, b);
  }
}

// Channels are vectors stored with 0.5 as zero. Taking 0.5 off each gives half the signed value,
// so the sum is multiplied by 4: for (0.5, 0.5, 1) with itself, 0.5 * 0.5 * 4 = 1. Alpha takes no
// part.
template <class V>
LANES_INLINE typename V::F Dot3(const ColorL<V>& a, const ColorL<V>& b) {
  using F = typename V::F;
  const F h = V::Set(0.5f);
  F d = V::Add(V::Add(V::Mul(V::Sub(a.r, h), V::Sub(b.r, h)), V::Mul(V::Sub(a.g, h), V::Sub(b.g, h))),
               V::Mul(V::Sub(a.b, h), V::Sub(b.b, h)));
  return Sat<V>(V::Mul(V::Set(4.0f), d));
}

// Interpolated attributes, one vector per attribute.
template <class V>
using AttributesL = typename V::F[kMaxAttributes];

template <class V>
typename V::F TableFog(const PixelState& s, typename V::F d) {
  switch (s.fog_table) {
    case D3DFOG_LINEAR:
      // Equal start and end would divide by zero. The fog is a step instead: the mask keeps the
      // bits of 1.0 (no fog) for distances below the end and gives 0 from there on.
      if (s.fog_end == s.fog_start) return V::And(V::Lt(d, V::Set(s.fog_end)), V::Set(1.0f));
      // From 1 at the start to 0 at the end: with start 10 and end 20, a distance of 15 gives 5 /
      // 10 = 0.5.
      return Sat<V>(V::Div(V::Sub(V::Set(s.fog_end), d), V::Set(s.fog_end - s.fog_start)));
    case D3DFOG_EXP:
    case D3DFOG_EXP2: {
      alignas(32) float f[V::kLanes];
      V::Store(f, d);
      for (float& x : f) x = raster::TableFog(s, x);  // the library's exponential, lane by lane
      return V::Load(f);
    }
    default: return V::Set(1.0f);
  }
}

// The colour of the lanes from their attributes, for a state none of whose
// stages needs a level of detail.
template <class V>
ColorL<V> ShadeStages(const PixelState& s, const AttributesL<V>& at, int live) {
  using F = typename V::F;
  InputsL<V> in;
  in.diffuse = {at[kDiffuse], at[kDiffuse + 1], at[kDiffuse + 2], at[kDiffuse + 3]};
  in.specular = {at[kSpecular], at[kSpecular + 1], at[kSpecular + 2], at[kSpecular + 3]};
  in.factor = SplatArgb<V>(s.texture_factor);
  // The first stage finds the diffuse colour in current, and with no stages at all it is the
  // pixel's colour.
  in.current = in.diffuse;
  in.temp = Splat<V>({0, 0, 0, 0});
  for (int i = 0; i < s.stage_count; ++i) {
    const Stage& st = s.stages[i];
    // Sampled before the arguments are read, since both Arg and the texture-alpha blends in Op
    // take it from in. Stage i has its own pair of coordinates: stage 1 reads attributes 11 and
    // 12.
    in.texture = Sample<V>(st, at[kTexCoord + 2 * i], at[kTexCoord + 2 * i + 1], live);
    const bool three = st.color_op == D3DTOP_MULTIPLYADD || st.color_op == D3DTOP_LERP;
    ColorL<V> c1 = Arg<V>(st.color_arg[1], in);
    // An argument the operation ignores isn't evaluated; c1 merely fills its place, here and for
    // c0 below.
    ColorL<V> c2 = st.color_op == D3DTOP_SELECTARG1 ? c1 : Arg<V>(st.color_arg[2], in);
    ColorL<V> c0 = three ? Arg<V>(st.color_arg[0], in) : c1;
    if (st.color_op == D3DTOP_SELECTARG2) c1 = c2;
    ColorL<V> out;
    // The dot product fills alpha as well, and the alpha operation is then skipped. Only a
    // disabled alpha operation, tested first below, replaces it, with the current alpha.
    if (st.color_op == D3DTOP_DOTPRODUCT3) {
      F d = Dot3<V>(c1, c2);
      out = {d, d, d, d};
    } else {
      out.r = Op<V>(st.color_op, c1.r, c2.r, c0.r, c1.a, in);
      out.g = Op<V>(st.color_op, c1.g, c2.g, c0.g, c1.a, in);
      out.b = Op<V>(st.color_op, c1.b, c2.b, c0.b, c1.a, in);
    }
    if (st.alpha_op == D3DTOP_DISABLE) {
      out.a = in.current.a;
    } else if (st.color_op != D3DTOP_DOTPRODUCT3) {
      const bool three_a = st.alpha_op == D3DTOP_MULTIPLYADD || st.alpha_op == D3DTOP_LERP;
      // Stands in for arguments that Op won't read for this operation.
      F zero = V::Set(0.0f);
      F a1 = st.alpha_op == D3DTOP_SELECTARG2 ? zero : Arg<V>(st.alpha_arg[1], in).a;
      F a2 = st.alpha_op == D3DTOP_SELECTARG1 ? zero : Arg<V>(st.alpha_arg[2], in).a;
      F a0 = three_a ? Arg<V>(st.alpha_arg[0], in).a : zero;
      // The dot product needs the colour channels of its arguments, so they are fetched again
      // whole instead of using the alphas a1 and a2.
      out.a = st.alpha_op == D3DTOP_DOTPRODUCT3 ? Dot3<V>(Arg<V>(st.alpha_arg[1], in), Arg<V>(st.alpha_arg[2], in))
                                                : Op<V>(st.alpha_op, a1, a2, a0, a1, in);
    }
    // Each stage hands on values in [0, 1], and a NaN ends here as 0.
    out = {Sat<V>(out.r), Sat<V>(out.g), Sat<V>(out.b), Sat<V>(out.a)};
    // A stage that writes temp leaves current untouched, so the next stage still sees the earlier
    // result. Only current becomes the pixel's colour: a last stage writing temp has no effect on
    // it.
    if (st.result_arg == D3DTA_TEMP)
      in.temp = out;
    else
      in.current = out;
  }
  ColorL<V> c = in.current;
  // Specular is added after all stages and before fog, so that fog covers highlights too. Alpha is
  // left alone in both steps.
  if (s.specular) {
    c.r = Sat<V>(V::Add(c.r, in.specular.r));
    c.g = Sat<V>(V::Add(c.g, in.specular.g));
    c.b = Sat<V>(V::Add(c.b, in.specular.b));
  }
  if (s.fog != PixelState::kNoFog) {
    // The same attribute holds a factor with vertex fog but a distance with table fog, so only the
    // first is saturated directly.
    F f = s.fog == PixelState::kVertexFog ? Sat<V>(at[kFog]) : TableFog<V>(s, at[kFog]);
    // The factor is the share of the pixel's own colour: f = 0.25 keeps a quarter of it and takes
    // three quarters of the fog colour.
    F g = V::Sub(V::Set(1.0f), f);
    ColorL<V> fc = SplatArgb<V>(s.fog_color);
    c.r = V::Add(V::Mul(f, c.r), V::Mul(g, fc.r));
    c.g = V::Add(V::Mul(f, c.g), V::Mul(g, fc.g));
    c.b = V::Add(V::Mul(f, c.b), V::Mul(g, fc.b));
  }
  return c;
}

template <class V>
LANES_INLINE typename V::F AlphaTest(const PixelState& s, typename V::F alpha) {
  if (!s.alpha_test) return V::True();
  // The comparison is made on the 0 to 255 scale of alpha_ref, after rounding: an alpha of 0.5
  // becomes 128 and passes D3DCMP_GREATEREQUAL against 128. Floats hold these integers exactly, so
  // equality is reliable.
  return Compare<V>(s.alpha_func, V::ToFloat(To8<V>(alpha)), V::Set((float)s.alpha_ref));
}

// Works on one channel: src and dst are that channel's values. The source flag tells which side
// the factor is for, and matters only to the BOTH modes and the fallback.
template <class V>
LANES_INLINE typename V::F Factor(DWORD f, typename V::F src, typename V::F src_a, typename V::F dst, typename V::F dst_a,
                     bool source) {
  const typename V::F one = V::Set(1.0f);
  switch (f) {
    case D3DBLEND_ZERO: return V::Set(0.0f);
    case D3DBLEND_ONE: return one;
    case D3DBLEND_SRCCOLOR: return src;
    case D3DBLEND_INVSRCCOLOR: return V::Sub(one, src);
    case D3DBLEND_SRCALPHA: return src_a;
    case D3DBLEND_INVSRCALPHA: return V::Sub(one, src_a);
    case D3DBLEND_DESTALPHA: return dst_a;
    case D3DBLEND_INVDESTALPHA: return V::Sub(one, dst_a);
    case D3DBLEND_DESTCOLOR: return dst;
    case D3DBLEND_INVDESTCOLOR: return V::Sub(one, dst);
    case D3DBLEND_SRCALPHASAT: return Min<V>(src_a, V::Sub(one, dst_a));
    case D3DBLEND_BOTHSRCALPHA: return source ? src_a : V::Sub(one, src_a);
    case D3DBLEND_BOTHINVSRCALPHA: return source ? V::Sub(one, src_a) : src_a;
    // Unknown factors act as ONE for the source and ZERO for the destination, so the source
    // replaces what was there.
    default: return source ? one : V::Set(0.0f);
  }
}

template <class V>
LANES_INLINE typename V::F BlendChannel(const PixelState& s, typename V::F src, typename V::F dst, typename V::F src_a,
                           typename V::F dst_a) {
  using F = typename V::F;
  F fs = Factor<V>(s.src_blend, src, src_a, dst, dst_a, true);
  F fd = Factor<V>(s.dest_blend, src, src_a, dst, dst_a, false);
  // A BOTH mode in src_blend sets both factors and overrides dest_blend. With
  // D3DBLEND_BOTHSRCALPHA and a source alpha of 0.25, fs is 0.25 and fd is 0.75.
  if (s.src_blend == D3DBLEND_BOTHSRCALPHA || s.src_blend == D3DBLEND_BOTHINVSRCALPHA)
    fd = Factor<V>(s.src_blend, src, src_a, dst, dst_a, false);
  // MIN and MAX compare the unscaled colours and ignore the factors. They return one of their
  // inputs, so they need no saturation of their own.
  switch (s.blend_op) {
    case D3DBLENDOP_SUBTRACT: return Sat<V>(V::Sub(V::Mul(src, fs), V::Mul(dst, fd)));
    case D3DBLENDOP_REVSUBTRACT: return Sat<V>(V::Sub(V::Mul(dst, fd), V::Mul(src, fs)));
    case D3DBLENDOP_MIN: return Min<V>(src, dst);
    case D3DBLENDOP_MAX: return Max<V>(src, dst);
    default: return Sat<V>(V::Add(V::Mul(src, fs), V::Mul(dst, fd)));
  }
}

// The new A8R8G8B8 values of the lanes of a 32-bit target whose present
// values are dst. kSaturated: src is in [0, 1], and so is what blending
// makes of it.
template <class V, bool kSaturated = false>
LANES_INLINE typename V::I Blend(const PixelState& s, const ColorL<V>& src, typename V::I dst) {
  ColorL<V> out = src;
  if (s.blend) {
    ColorL<V> d = Unpack<V>(dst);
    // In other formats the top byte isn't alpha, so the destination counts as opaque:
    // D3DBLEND_DESTALPHA gives 1 and its inverse 0.
    if (s.target.format != D3DFMT_A8R8G8B8) d.a = V::Set(1.0f);
    out.r = BlendChannel<V>(s, src.r, d.r, src.a, d.a);
    out.g = BlendChannel<V>(s, src.g, d.g, src.a, d.a);
    out.b = BlendChannel<V>(s, src.b, d.b, src.a, d.a);
    out.a = BlendChannel<V>(s, src.a, d.a, src.a, d.a);
  }
  typename V::I argb = kSaturated ? PackSaturated<V>(out) : Pack<V>(out);
  // Masked channels are merged as bits after packing, so they keep their exact old bytes. With
  // only red enabled, keep is 0xFF00FFFF: the red byte comes from argb and the other three from
  // dst.
  if (s.color_write != 0xF) {
    uint32_t keep = 0;
    if (!(s.color_write & D3DCOLORWRITEENABLE_RED)) keep |= 0x00FF0000u;
    if (!(s.color_write & D3DCOLORWRITEENABLE_GREEN)) keep |= 0x0000FF00u;
    if (!(s.color_write & D3DCOLORWRITEENABLE_BLUE)) keep |= 0x000000FFu;
    if (!(s.color_write & D3DCOLORWRITEENABLE_ALPHA)) keep |= 0xFF000000u;
    typename V::I k = V::SetI((int32_t)keep);
    argb = V::OrI(V::AndI(argb, V::SetI((int32_t)~keep)), V::AndI(dst, k));
  }
  return argb;
}

}  // namespace platform::d3d8::raster::lanes
