/*
 * Examines a batch's state once and records how its pixels can be shaded, so that the choice is
 * not made again per pixel. ChoosePipeline lists the attributes to interpolate, finds which steps
 * can run on lanes, and then tests for ever narrower cases: a simple stage first, and from it the
 * plain and text forms. The helpers refuse whatever they do not recognise, which leaves the batch
 * on a more general path.
 */
#include "d3d8/raster/pipeline.h"

#include <initializer_list>

namespace platform::d3d8::raster {
namespace {

// All six arguments are checked, whether or not the operation uses them; at worst four attributes
// are interpolated for nothing. The mask strips modifiers, so a complemented specular counts too.
bool ReadsSpecular(const Stage& st) {
  for (DWORD arg : {st.color_arg[0], st.color_arg[1], st.color_arg[2], st.alpha_arg[0], st.alpha_arg[1],
                    st.alpha_arg[2]})
    if ((arg & D3DTA_SELECTMASK) == D3DTA_SPECULAR) return true;
  return false;
}

// The source of an argument of stage 0 (whose current colour is the diffuse
// one), or false for one with modifiers or another input.
bool SimpleSource(DWORD arg, bool textured, SimpleStage::Source* out) {
  // The whole value is compared, so an argument with a complement or alpha replicate bit matches
  // no case and is refused.
  switch (arg) {
    case D3DTA_DIFFUSE:
    case D3DTA_CURRENT: *out = SimpleStage::kDiffuse; return true;
    case D3DTA_TEXTURE: *out = textured ? SimpleStage::kTexture : SimpleStage::kOne; return true;
    case D3DTA_TFACTOR: *out = SimpleStage::kFactor; return true;
    default: return false;
  }
}

// The two sources of a select or modulate of ARG1 and ARG2.
bool SimpleOp(DWORD op, DWORD arg1, DWORD arg2, bool textured, SimpleStage::Source out[2]) {
  SimpleStage::Source a, b;
  // Both arguments must be simple even for a select that ignores one of them.
  if (!SimpleSource(arg1, textured, &a) || !SimpleSource(arg2, textured, &b)) return false;
  out[1] = SimpleStage::kOne;
  switch (op) {
    case D3DTOP_SELECTARG1: out[0] = a; return true;
    case D3DTOP_SELECTARG2: out[0] = b; return true;
    case D3DTOP_MODULATE:
      // A factor of one is moved to the second place: white times diffuse becomes {kDiffuse,
      // kOne}, the form the test for plain looks for.
      out[0] = a == SimpleStage::kOne ? b : a;
      out[1] = a == SimpleStage::kOne ? SimpleStage::kOne : b;
      return true;
    default: return false;
  }
}

// On false, out may be partly written, so its contents count only when p.simple is set. A disabled
// alpha operation keeps the defaults, the diffuse alpha.
bool ChooseSimpleStage(const PixelState& s, SimpleStage* out) {
  if (s.stage_count != 1 || s.specular || s.fog != PixelState::kNoFog) return false;
  const Stage& st = s.stages[0];
  const bool textured = st.level_count > 0;
  if (st.result_arg != D3DTA_CURRENT || !SimpleOp(st.color_op, st.color_arg[1], st.color_arg[2], textured, out->color))
    return false;
  if (st.alpha_op != D3DTOP_DISABLE && !SimpleOp(st.alpha_op, st.alpha_arg[1], st.alpha_arg[2], textured, out->alpha))
    return false;
  out->texture = false;
  for (SimpleStage::Source src : {out->color[0], out->color[1], out->alpha[0], out->alpha[1]})
    out->texture = out->texture || src == SimpleStage::kTexture;
  return true;
}

}  // namespace

Pipeline ChoosePipeline(const PixelState& s) {
  Pipeline p;
  const Target& t = s.target;
  p.per_pixel = s.stencil;
  p.lane_write = t.format == D3DFMT_X8R8G8B8 || t.format == D3DFMT_A8R8G8B8;
  // With stencil, the depth result also picks the stencil operation, so the test is left to
  // DrawPixel.
  p.z_test = !s.stencil && s.z_enable && t.depth;
  p.z_write = s.z_enable && t.depth && s.z_write;
  bool specular = s.specular;
  // Appends n consecutive attribute indices, so the order of the calls is the order of the list.
  // One textured stage with vertex fog and no specular gives 4 + 1 + 2 = 7 entries.
  auto use = [&p](int first, int n) {
    for (int i = first; i < first + n; ++i) p.attributes[p.count++] = (uint8_t)i;
  };
  use(kDiffuse, 4);  // the first stage's current colour, and the alpha of a disabled alpha operation
  for (int i = 0; i < s.stage_count; ++i) {
    const Stage& st = s.stages[i];
    // A level of detail only for mip levels or filters that differ between
    // magnifying and minifying.
    p.want_lod[i] = st.level_count > 0 &&
                    ((st.level_count > 1 && st.mip_filter != D3DTEXF_NONE) || st.mag_filter != st.min_filter);
    p.any_lod = p.any_lod || p.want_lod[i];
    specular = specular || ReadsSpecular(st);
  }
  if (specular) use(kSpecular, 4);
  if (s.fog == PixelState::kVertexFog) use(kFog, 1);
  for (int i = 0; i < s.stage_count; ++i)
    if (s.stages[i].level_count > 0) use(kTexCoord + 2 * i, 2);
  p.lane_stages = !p.any_lod;
  p.simple = p.lane_stages && p.lane_write && !p.per_pixel && ChooseSimpleStage(s, &p.stage);
  // The default alpha operation selects the texture, which is white without one.
  const bool diffuse = p.stage.color[0] == SimpleStage::kDiffuse && p.stage.color[1] == SimpleStage::kOne &&
                       (p.stage.alpha[0] == SimpleStage::kDiffuse || p.stage.alpha[0] == SimpleStage::kOne) &&
                       p.stage.alpha[1] == SimpleStage::kOne;
  // Two depth setups qualify: tested less or equal and written, or neither tested nor written. A
  // test without a write does not.
  const bool depth = (p.z_test && p.z_write && s.z_func == D3DCMP_LESSEQUAL) || (!p.z_test && !p.z_write);
  p.plain = p.simple && diffuse && !p.stage.texture && !s.alpha_test && !s.blend && s.color_write == 0xF && depth;
  // Either order will do, as the product is the same.
  auto modulated = [](const SimpleStage::Source* src) {
    return (src[0] == SimpleStage::kTexture && src[1] == SimpleStage::kDiffuse) ||
           (src[0] == SimpleStage::kDiffuse && src[1] == SimpleStage::kTexture);
  };
  p.text = p.simple && modulated(p.stage.color) && modulated(p.stage.alpha) && s.blend &&
           s.src_blend == D3DBLEND_SRCALPHA && s.dest_blend == D3DBLEND_INVSRCALPHA && s.blend_op == D3DBLENDOP_ADD &&
           s.color_write == 0xF && !p.z_test && !p.z_write;
  return p;
}

}  // namespace platform::d3d8::raster
