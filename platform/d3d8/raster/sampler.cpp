/*
 * Turns texture coordinates and a level of detail into one colour. Sample adds the stage's bias,
 * picks a mip level and a filter, and blends two levels when the mip filter is neither none nor
 * point. Every texel read goes through the stage's address modes, so coordinates outside 0 to 1
 * are fine.
 */
#include "d3d8/raster/sampler.h"

#include <cmath>

#include "d3d8/raster/texel.h"

namespace platform::d3d8::raster {
namespace {

// A plain cast would round -0.25 to 0; floor gives -1, which wrapping turns into the last texel.
inline int FloorToInt(float f) { return (int)std::floor(f); }

Color Point(const Stage& s, const Level& l, float u, float v) {
  return Unpack(Texel(s, l, FloorToInt(u * l.width), FloorToInt(v * l.height)));
}

Color Bilinear(const Stage& s, const Level& l, float u, float v) {
  // Texel centres lie at half positions: at width 4, u = 0.5 gives x = 1.5, an equal mix of texels
  // 1 and 2.
  float x = u * l.width - 0.5f, y = v * l.height - 0.5f;
  float fx0 = std::floor(x), fy0 = std::floor(y);
  int x0 = (int)fx0, y0 = (int)fy0;
  float fx = x - fx0, fy = y - fy0;
  Color c00 = Unpack(Texel(s, l, x0, y0)), c10 = Unpack(Texel(s, l, x0 + 1, y0));
  Color c01 = Unpack(Texel(s, l, x0, y0 + 1)), c11 = Unpack(Texel(s, l, x0 + 1, y0 + 1));
  auto mix = [&](float a, float b, float c, float d) {
    float top = a + (b - a) * fx, bottom = c + (d - c) * fx;
    return top + (bottom - top) * fy;
  };
  return {mix(c00.r, c10.r, c01.r, c11.r), mix(c00.g, c10.g, c01.g, c11.g), mix(c00.b, c10.b, c01.b, c11.b),
          mix(c00.a, c10.a, c01.a, c11.a)};
}

inline Color Filter(const Stage& s, const Level& l, DWORD filter, float u, float v) {
  // Any other filter, anisotropic included, is sampled as bilinear.
  return filter == D3DTEXF_POINT || filter == D3DTEXF_NONE ? Point(s, l, u, v) : Bilinear(s, l, u, v);
}

}  // namespace

Color Sample(const Stage& s, float u, float v, float lod) {
  // Opaque white leaves a modulated colour unchanged; returning here also keeps level_count - 1
  // from going negative below.
  if (s.level_count == 0) return {1.0f, 1.0f, 1.0f, 1.0f};
  lod += s.lod_bias;
  int first = s.max_mip_level < s.level_count ? s.max_mip_level : s.level_count - 1;
  if (lod <= 0.0f || s.mip_filter == D3DTEXF_NONE || s.level_count == 1) {
    DWORD f = lod <= 0.0f ? s.mag_filter : s.min_filter;
    return Filter(s, s.levels[first], f, u, v);
  }
  float level = lod + (float)first;
  float last = (float)(s.level_count - 1);
  if (level > last) level = last;
  if (s.mip_filter == D3DTEXF_POINT) {
    int i = (int)std::floor(level + 0.5f);
    return Filter(s, s.levels[i], s.min_filter, u, v);
  }
  int i = (int)std::floor(level);
  float f = level - (float)i;
  Color a = Filter(s, s.levels[i], s.min_filter, u, v);
  // A level clamped to the last has no fraction, so nothing past the array is read.
  if (f == 0.0f || i + 1 >= s.level_count) return a;
  Color b = Filter(s, s.levels[i + 1], s.min_filter, u, v);
  return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f, a.a + (b.a - a.a) * f};
}

}  // namespace platform::d3d8::raster
