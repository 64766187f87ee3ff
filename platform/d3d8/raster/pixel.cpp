/*
 * Shades one pixel and puts it in the target. DrawPixel runs the tests and calls ShadeStages,
 * which takes the interpolated attributes through the texture stages, specular and fog;
 * BlendAndWrite then merges the colour with what the target holds. Depth, stencil and colour
 * memory belong to the target in PixelState and are changed in place, so the order of tests and
 * writes decides what a rejected pixel leaves behind. Compare serves the depth, stencil and alpha
 * tests alike.
 */
#include "d3d8/raster/pixel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "d3d8/format.h"

namespace platform::d3d8::raster {
namespace {

// NaN saturates to 0, so that a colour from a shader's 0/0 still converts.
inline float Sat(float f) { return f > 0.0f ? (f < 1.0f ? f : 1.0f) : 0.0f; }
inline Color Sat(const Color& c) { return {Sat(c.r), Sat(c.g), Sat(c.b), Sat(c.a)}; }

// What a stage's arguments can read. The diffuse, specular and factor colours stay fixed for the
// pixel, texture is replaced at each stage, and current and temp carry results from one stage to
// the next.
struct Inputs {
  Color diffuse, specular, current, texture, factor, temp;
};

Color Arg(DWORD arg, const Inputs& in) {
  Color c;
  switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE: c = in.diffuse; break;
    case D3DTA_CURRENT: c = in.current; break;
    case D3DTA_TEXTURE: c = in.texture; break;
    case D3DTA_TFACTOR: c = in.factor; break;
    case D3DTA_SPECULAR: c = in.specular; break;
    case D3DTA_TEMP: c = in.temp; break;
    default: c = {0, 0, 0, 0}; break;
  }
  // The complement comes before the replication: an alpha of 0.25 with both modifiers gives 0.75
  // in all four channels.
  if (arg & D3DTA_COMPLEMENT) c = {1 - c.r, 1 - c.g, 1 - c.b, 1 - c.a};
  if (arg & D3DTA_ALPHAREPLICATE) c = {c.a, c.a, c.a, c.a};
  return c;
}

// One operation on one channel; a*, b*, c* are the channel and alpha of
// ARG1, ARG2 and ARG0.
inline float Op(DWORD op, float a, float b, float c, float aa, float ba, const Inputs& in) {
  // Results may leave 0 to 1 here, as 0.2 + 0.1 - 0.5 = -0.2 does for ADDSIGNED; ShadeStages
  // saturates them once the stage is complete.
  switch (op) {
    case D3DTOP_SELECTARG1: return a;
    case D3DTOP_SELECTARG2: return b;
    case D3DTOP_MODULATE: return a * b;
    case D3DTOP_MODULATE2X: return 2 * a * b;
    case D3DTOP_MODULATE4X: return 4 * a * b;
    case D3DTOP_ADD: return a + b;
    case D3DTOP_ADDSIGNED: return a + b - 0.5f;
    case D3DTOP_ADDSIGNED2X: return 2 * (a + b - 0.5f);
    case D3DTOP_SUBTRACT: return a - b;
    case D3DTOP_ADDSMOOTH: return a + b - a * b;
    case D3DTOP_BLENDDIFFUSEALPHA: return a * in.diffuse.a + b * (1 - in.diffuse.a);
    case D3DTOP_BLENDTEXTUREALPHA: return a * in.texture.a + b * (1 - in.texture.a);
    case D3DTOP_BLENDFACTORALPHA: return a * in.factor.a + b * (1 - in.factor.a);
    // ARG1 is taken as already multiplied by its alpha, so it is added whole and only ARG2 is
    // scaled.
    case D3DTOP_BLENDTEXTUREALPHAPM: return a + b * (1 - in.texture.a);
    case D3DTOP_BLENDCURRENTALPHA: return a * in.current.a + b * (1 - in.current.a);
    case D3DTOP_MODULATEALPHA_ADDCOLOR: return a + aa * b;
    case D3DTOP_MODULATECOLOR_ADDALPHA: return a * b + aa;
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR: return (1 - aa) * b + a;
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA: return (1 - a) * b + aa;
    case D3DTOP_MULTIPLYADD: return c + a * b;
    // ARG0 is the weight of ARG1: c = 0.25 with a = 1 and b = 0 gives 0.25.
    case D3DTOP_LERP: return c * a + (1 - c) * b;
    default: (void)ba; return a * b;  // the device validates against everything else
  }
}

inline float Dot3(const Color& a, const Color& b) {
  // Each channel stands for a signed value, 2 * (x - 0.5), and the two factors of 2 make the 4.
  // The colour (1, 0.5, 0.5) with itself gives 4 * 0.25 = 1; opposed directions go below 0 and
  // saturate to 0.
  return Sat(4 * ((a.r - 0.5f) * (b.r - 0.5f) + (a.g - 0.5f) * (b.g - 0.5f) + (a.b - 0.5f) * (b.b - 0.5f)));
}

inline float Factor(DWORD f, float src, float src_a, float dst, float dst_a, bool source) {
  switch (f) {
    case D3DBLEND_ZERO: return 0;
    case D3DBLEND_ONE: return 1;
    case D3DBLEND_SRCCOLOR: return src;
    case D3DBLEND_INVSRCCOLOR: return 1 - src;
    case D3DBLEND_SRCALPHA: return src_a;
    case D3DBLEND_INVSRCALPHA: return 1 - src_a;
    case D3DBLEND_DESTALPHA: return dst_a;
    case D3DBLEND_INVDESTALPHA: return 1 - dst_a;
    case D3DBLEND_DESTCOLOR: return dst;
    case D3DBLEND_INVDESTCOLOR: return 1 - dst;
    case D3DBLEND_SRCALPHASAT: return std::min(src_a, 1 - dst_a);
    // One setting names both factors, so the source flag tells which of the pair is wanted.
    case D3DBLEND_BOTHSRCALPHA: return source ? src_a : 1 - src_a;
    case D3DBLEND_BOTHINVSRCALPHA: return source ? 1 - src_a : src_a;
    // An unknown factor acts as ONE for the source and ZERO for the destination, which under an
    // add replaces the target's colour.
    default: return source ? 1 : 0;
  }
}

inline float BlendChannel(const PixelState& s, float src, float dst, float src_a, float dst_a) {
  float fs = Factor(s.src_blend, src, src_a, dst, dst_a, true);
  float fd = Factor(s.dest_blend, src, src_a, dst, dst_a, false);
  // The BOTH factors set the destination factor from the source one.
  if (s.src_blend == D3DBLEND_BOTHSRCALPHA || s.src_blend == D3DBLEND_BOTHINVSRCALPHA)
    fd = Factor(s.src_blend, src, src_a, dst, dst_a, false);
  // With SRCALPHA and INVSRCALPHA, a source of 0.8 at alpha 0.25 over 0.4 gives 0.2 + 0.3 = 0.5.
  // The minimum and maximum compare the bare values and ignore the factors.
  switch (s.blend_op) {
    case D3DBLENDOP_SUBTRACT: return Sat(src * fs - dst * fd);
    case D3DBLENDOP_REVSUBTRACT: return Sat(dst * fd - src * fs);
    case D3DBLENDOP_MIN: return std::min(src, dst);
    case D3DBLENDOP_MAX: return std::max(src, dst);
    default: return Sat(src * fs + dst * fd);
  }
}

// Rounds to nearest, so 0.5 becomes 128. Saturating first keeps the result within 0 to 255, and a
// channel cannot spill into its neighbour when the four are packed.
inline uint32_t To8(float f) { return (uint32_t)(Sat(f) * 255.0f + 0.5f); }

}  // namespace

Color ShadeStages(const PixelState& s, const float* at, const float* lod) {
  Inputs in;
  in.diffuse = {at[kDiffuse], at[kDiffuse + 1], at[kDiffuse + 2], at[kDiffuse + 3]};
  in.specular = {at[kSpecular], at[kSpecular + 1], at[kSpecular + 2], at[kSpecular + 3]};
  in.factor = Unpack(s.texture_factor);
  in.current = in.diffuse;
  in.temp = {0, 0, 0, 0};
  for (int i = 0; i < s.stage_count; ++i) {
    const Stage& st = s.stages[i];
    // Without a texture the stage reads white, so a modulate by it returns the other argument
    // unchanged.
    in.texture = st.level_count == 0 ? Color{1, 1, 1, 1}
                                     : Sample(st, at[kTexCoord + 2 * i], at[kTexCoord + 2 * i + 1], lod[i]);
    const bool three = st.color_op == D3DTOP_MULTIPLYADD || st.color_op == D3DTOP_LERP;
    Color c1 = Arg(st.color_arg[1], in);
    // Arguments the operation does not use are filled with a copy of one it does, which saves
    // evaluating them.
    Color c2 = st.color_op == D3DTOP_SELECTARG1 ? c1 : Arg(st.color_arg[2], in);
    Color c0 = three ? Arg(st.color_arg[0], in) : c1;
    if (st.color_op == D3DTOP_SELECTARG2) c1 = c2;
    Color out;
    // The dot product fills alpha as well, and the alpha operation is then skipped unless it is
    // DISABLE, which brings back the current alpha.
    if (st.color_op == D3DTOP_DOTPRODUCT3) {
      float d = Dot3(c1, c2);
      out = {d, d, d, d};
    } else {
      out.r = Op(st.color_op, c1.r, c2.r, c0.r, c1.a, c2.a, in);
      out.g = Op(st.color_op, c1.g, c2.g, c0.g, c1.a, c2.a, in);
      out.b = Op(st.color_op, c1.b, c2.b, c0.b, c1.a, c2.a, in);
    }
    if (st.alpha_op == D3DTOP_DISABLE) {
      out.a = in.current.a;
    } else if (st.color_op != D3DTOP_DOTPRODUCT3) {
      const bool three_a = st.alpha_op == D3DTOP_MULTIPLYADD || st.alpha_op == D3DTOP_LERP;
      float a1 = st.alpha_op == D3DTOP_SELECTARG2 ? 0.0f : Arg(st.alpha_arg[1], in).a;
      float a2 = st.alpha_op == D3DTOP_SELECTARG1 ? 0.0f : Arg(st.alpha_arg[2], in).a;
      float a0 = three_a ? Arg(st.alpha_arg[0], in).a : 0.0f;
      out.a = st.alpha_op == D3DTOP_DOTPRODUCT3 ? Dot3(Arg(st.alpha_arg[1], in), Arg(st.alpha_arg[2], in))
                                                : Op(st.alpha_op, a1, a2, a0, a1, a2, in);
    }
    // Saturated after every stage, so 2 * 0.8 * 0.8 = 1.28 enters the next stage as 1.
    out = Sat(out);
    if (st.result_arg == D3DTA_TEMP)
      in.temp = out;
    else
      in.current = out;
  }
  Color c = in.current;
  // Specular is added after the last stage and before fog, to the colour only; alpha keeps the
  // stages' value for the alpha test and blending.
  if (s.specular) {
    c.r = Sat(c.r + in.specular.r);
    c.g = Sat(c.g + in.specular.g);
    c.b = Sat(c.b + in.specular.b);
  }
  if (s.fog != PixelState::kNoFog) {
    // f is the share of the pixel's own colour: 1 is no fog, and 0.25 leaves a quarter of it with
    // three quarters of the fog colour.
    float f = s.fog == PixelState::kVertexFog ? Sat(at[kFog]) : TableFog(s, at[kFog]);
    Color fc = Unpack(s.fog_color);
    c.r = f * c.r + (1 - f) * fc.r;
    c.g = f * c.g + (1 - f) * fc.g;
    c.b = f * c.b + (1 - f) * fc.b;
  }
  return c;
}

// x and y index the target's memory without a check, so callers clip first, as RasterPoint and
// RasterLine do.
void DrawPixel(const PixelState& s, int x, int y, float depth, const float* attributes, const float* lod) {
  const Target& t = s.target;
  float* z = t.depth ? t.depth + (size_t)y * t.width + (size_t)x : nullptr;
  // Rejecting by depth before shading saves the work of the stages. With stencil this has to wait,
  // because a pixel that fails on depth still runs its stencil operation.
  if (!s.stencil && s.z_enable && z && !Compare(s.z_func, depth, *z)) return;
  Color c = ShadeStages(s, attributes, lod);
  if (!AlphaTest(s, c.a)) return;
  if (s.stencil) {
    // Alpha test, then the stencil test, then the depth test; the stencil
    // changes by the outcome.
    uint8_t* st = t.stencil + (size_t)y * t.width + (size_t)x;
    // The reference is the left operand: LESS passes when the masked reference is below the masked
    // stored value.
    bool pass = Compare(s.stencil_func, (float)(s.stencil_ref & s.stencil_mask), (float)(*st & s.stencil_mask));
    bool zpass = pass && (!s.z_enable || !z || Compare(s.z_func, depth, *z));
    DWORD op = !pass ? s.stencil_fail : !zpass ? s.stencil_zfail : s.stencil_pass;
    // max serves as both limit and wrap mask. If it is 255, INCRSAT holds 255 there, INCR goes
    // from 255 to 0 and DECR from 0 to 255.
    uint32_t v = *st, max = t.stencil_bits;
    switch (op) {
      case D3DSTENCILOP_ZERO: v = 0; break;
      case D3DSTENCILOP_REPLACE: v = s.stencil_ref; break;
      case D3DSTENCILOP_INCRSAT: v = v < max ? v + 1 : max; break;
      case D3DSTENCILOP_DECRSAT: v = v > 0 ? v - 1 : 0; break;
      case D3DSTENCILOP_INVERT: v = ~v & max; break;
      case D3DSTENCILOP_INCR: v = (v + 1) & max; break;
      case D3DSTENCILOP_DECR: v = (v - 1) & max; break;
      default: break;
    }
    *st = (uint8_t)((*st & ~s.stencil_write) | (v & s.stencil_write));
    if (!zpass) return;
  }
  // Depth is written only here, after every test, so a pixel dropped by the alpha test does not
  // hide what is drawn behind it later.
  if (s.z_enable && z && s.z_write) *z = depth;
  size_t bpp = t.format == D3DFMT_X8R8G8B8 || t.format == D3DFMT_A8R8G8B8 ? 4 : 2;
  BlendAndWrite(s, t.color + (size_t)y * t.pitch + (size_t)x * bpp, c);
}

float TableFog(const PixelState& s, float d) {
  switch (s.fog_table) {
    case D3DFOG_LINEAR:
      // With start 10 and end 20, a distance of 15 gives 0.5. Equal start and end would divide by
      // zero, so they make a hard edge instead.
      return s.fog_end == s.fog_start ? (d < s.fog_end ? 1.0f : 0.0f) : Sat((s.fog_end - d) / (s.fog_end - s.fog_start));
    case D3DFOG_EXP: return Sat(std::exp(-s.fog_density * d));
    case D3DFOG_EXP2: return Sat(std::exp(-(s.fog_density * d) * (s.fog_density * d)));
    default: return 1.0f;
  }
}

bool Compare(DWORD func, float v, float ref) {
  // A NaN on either side fails every comparison except NOTEQUAL and the default, which passes
  // everything.
  switch (func) {
    case D3DCMP_NEVER: return false;
    case D3DCMP_LESS: return v < ref;
    case D3DCMP_EQUAL: return v == ref;
    case D3DCMP_LESSEQUAL: return v <= ref;
    case D3DCMP_GREATER: return v > ref;
    case D3DCMP_NOTEQUAL: return v != ref;
    case D3DCMP_GREATEREQUAL: return v >= ref;
    default: return true;
  }
}

bool AlphaTest(const PixelState& s, float alpha) {
  if (!s.alpha_test) return true;
  // Compared in 8-bit steps, as the reference is given: an alpha of 0.5 becomes 128 and passes
  // GREATEREQUAL against 128.
  return Compare(s.alpha_func, (float)To8(alpha), (float)s.alpha_ref);
}

void BlendAndWrite(const PixelState& s, uint8_t* p, const Color& src) {
  D3DFORMAT f = s.target.format;
  uint32_t dst_argb = 0;
  // The target is read only when blending or a masked channel needs its old value; an opaque full
  // write skips that.
  bool need_dst = s.blend || s.color_write != 0xF;
  const bool wide = f == D3DFMT_X8R8G8B8 || f == D3DFMT_A8R8G8B8;
  if (need_dst) {
    if (wide)
      std::memcpy(&dst_argb, p, 4);
    else
      dst_argb = ReadPixel(f, p);
  }
  Color out = src;
  if (s.blend) {
    Color d = Unpack(dst_argb);
    // Formats other than these two hold no alpha, so it counts as 1 and DESTALPHA acts as ONE,
    // whatever the unused bits contain.
    if (f != D3DFMT_A8R8G8B8 && f != D3DFMT_A1R5G5B5) d.a = 1.0f;
    out.r = BlendChannel(s, src.r, d.r, src.a, d.a);
    out.g = BlendChannel(s, src.g, d.g, src.a, d.a);
    out.b = BlendChannel(s, src.b, d.b, src.a, d.a);
    out.a = BlendChannel(s, src.a, d.a, src.a, d.a);
  }
  uint32_t argb = (To8(out.a) << 24) | (To8(out.r) << 16) | (To8(out.g) << 8) | To8(out.b);
  if (s.color_write != 0xF) {
    // Collects the bits of the channels that must not change: with only red enabled, keep is
    // 0xFF00FFFF and just the red byte is replaced.
    uint32_t keep = 0;
    if (!(s.color_write & D3DCOLORWRITEENABLE_RED)) keep |= 0x00FF0000u;
    if (!(s.color_write & D3DCOLORWRITEENABLE_GREEN)) keep |= 0x0000FF00u;
    if (!(s.color_write & D3DCOLORWRITEENABLE_BLUE)) keep |= 0x000000FFu;
    if (!(s.color_write & D3DCOLORWRITEENABLE_ALPHA)) keep |= 0xFF000000u;
    argb = (argb & ~keep) | (dst_argb & keep);
  }
  if (wide)
    std::memcpy(p, &argb, 4);
  else
    WritePixel(f, argb, p);
}

}  // namespace platform::d3d8::raster
