// How a batch's pixels are shaded, chosen once from its state: which
// attributes are interpolated, and which steps run on lanes (several pixels
// at a time) or pixel by pixel.
#pragma once

#include <cstdint>

#include "d3d8/raster/raster.h"

namespace platform::d3d8::raster {

// One stage of selects and products of the diffuse colour, the texture and
// the texture factor, with no specular or fog: how the game's meshes (no
// texture) and text are drawn. Its colour is source[0] times source[1]
// (kOne: not multiplied, as a product by 1 is the value itself), saturated,
// for the colour channels and for alpha.
struct SimpleStage {
  enum Source : uint8_t { kOne, kDiffuse, kTexture, kFactor };
  Source color[2] = {kDiffuse, kOne}, alpha[2] = {kDiffuse, kOne};
  bool texture = false;  // a source samples the texture
};

struct Pipeline {
  // Stencil: every pixel through DrawPixel, which orders the alpha, stencil
  // and depth tests and the stencil's changes.
  bool per_pixel = false;
  // The texture stages on lanes; otherwise a stage samples by its level of
  // detail, and the stages run pixel by pixel.
  bool lane_stages = true;
  // The stages are one SimpleStage (and the pixels neither per_pixel nor of
  // a 16-bit target).
  bool simple = false;
  SimpleStage stage;
  // A simple stage that is the diffuse colour as it comes (its alpha that of
  // the diffuse colour or 1), written opaque
  // (no alpha test, no blending, every channel), its depth tested less or
  // equal and written, or neither: how the game's meshes are drawn, on a path
  // of their own with no state looked at per pixel.
  bool plain = false;
  // A simple stage of the texture times the diffuse colour, blended by the
  // source alpha over the target without depth: how the text is drawn.
  bool text = false;
  // Blending and the write on lanes (32-bit targets); otherwise pixel by pixel.
  bool lane_write = true;
  bool z_test = false, z_write = false;
  bool want_lod[kMaxStages] = {};
  bool any_lod = false;
  // The attributes the stages read, in order.
  int count = 0;
  uint8_t attributes[kMaxAttributes] = {};
};

Pipeline ChoosePipeline(const PixelState& s);

}  // namespace platform::d3d8::raster
