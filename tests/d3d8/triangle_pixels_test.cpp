// The triangle walk, which shades several pixels at a time and interpolates
// only what a state reads, gives every pixel the bits of the plain walk that
// shades one pixel at a time through the pixel stages: over random states
// (targets, depth, stencil, alpha test, blending, fog, stages, textures with
// and without mip levels, address modes) and random triangles, small and
// large, clipped by rectangles of any size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <random>
#include <vector>

#include "d3d8/raster/pixel.h"
#include "d3d8/raster/triangle.h"

namespace d3d8_test {
namespace {

using namespace platform::d3d8::raster;

// One pixel at a time: every covered pixel's weights from its 64-bit edge
// values, every attribute interpolated, the stages, tests and writes of
// pixel.cpp.
void PlainTriangle(const PixelState& s, const Vertex& v0, const Vertex& v1, const Vertex& v2, const Rect& clip) {
  TriangleSetup f;
  // A triangle the setup rejects leaves the target untouched.
  if (!SetUpTriangle(s, v0, v1, v2, &f)) return;
  const Vertex* in[3] = {&v0, &v1, &v2};
  // The fixed-point f.x and f.y are in the setup's order, so the vertices are permuted the same
  // way; otherwise weight k would go with another vertex's depth and attributes.
  const Vertex* v[3] = {in[f.order[0]], in[f.order[1]], in[f.order[2]]};
  // Bounds and clip are half-open, so their overlap may be empty (x0 >= x1), and the loops below
  // then do not run.
  int x0 = std::max(f.bounds.x0, clip.x0), x1 = std::min(f.bounds.x1, clip.x1);
  int y0 = std::max(f.bounds.y0, clip.y0), y1 = std::min(f.bounds.y1, clip.y1);
  // Edge i runs between the two vertices other than i, so its value at a pixel is vertex i's
  // weight times the area. An edge going up (ey < 0) is a left edge and a level one with ex > 0 a
  // top edge; those keep pixels lying exactly on them. The others get -1, which in whole numbers
  // turns a value of 0, and no other inside value, into a miss.
  int64_t ex[3], ey[3], bias[3];
  for (int i = 0; i < 3; ++i) {
    int a = (i + 1) % 3, c = (i + 2) % 3;
    ex[i] = f.x[c] - f.x[a];
    ey[i] = f.y[c] - f.y[a];
    bias[i] = (ey[i] < 0 || (ey[i] == 0 && ex[i] > 0)) ? 0 : -1;
  }
  const int n = s.attributes;
  float pa[3][kMaxAttributes], rhw[3], z[3];
  for (int k = 0; k < 3; ++k) {
    rhw[k] = v[k]->rhw;
    z[k] = v[k]->z;
    // Attributes are not linear across the screen under perspective, but attribute times rhw is.
    // The division by the interpolated rhw comes later, per pixel.
    for (int i = 0; i < n; ++i) pa[k][i] = v[k]->a[i] * rhw[k];
  }
  // Flat shading gives all three corners the attributes below kTexCoord of the first vertex in
  // setup order. Each is still multiplied by its own corner's rhw, so the division per pixel
  // yields the same value everywhere.
  if (s.flat)
    for (int k = 1; k < 3; ++k)
      for (int i = 0; i < kTexCoord; ++i) pa[k][i] = v[0]->a[i] * rhw[k];
  // Divided in double and rounded to float once. The weights must be made with this same rounding,
  // because the buffers are compared bit for bit.
  const float inv_area = (float)(1.0 / (double)f.area);
  float dwdx[3], dwdy[3];
  for (int k = 0; k < 3; ++k) {
    // Positions are in sixteenths of a pixel, so a step of one pixel right changes an edge value
    // by -ey * 16 and one pixel down by ex * 16. Scaled by the area, these are the weights'
    // slopes, used only for the mip level.
    dwdx[k] = (float)(-ey[k] * 16) * inv_area;
    dwdy[k] = (float)(ex[k] * 16) * inv_area;
  }
  const Target& t = s.target;
  const size_t bpp = t.format == D3DFMT_X8R8G8B8 || t.format == D3DFMT_A8R8G8B8 ? 4 : 2;
  for (int py = y0; py < y1; ++py)
    for (int px = x0; px < x1; ++px) {
      int64_t e[3];
      for (int i = 0; i < 3; ++i) {
        int a = (i + 1) % 3;
        // Pixel centres lie at whole coordinates, hence px * 16 with no half added. The product
        // needs 64 bits: corners 600,000 pixels apart are 9.6 million units apart, and two such
        // lengths multiply to about 9e13.
        e[i] = ex[i] * ((int64_t)py * 16 - f.y[a]) - ey[i] * ((int64_t)px * 16 - f.x[a]);
      }
      if (e[0] + bias[0] < 0 || e[1] + bias[1] < 0 || e[2] + bias[2] < 0) continue;
      float w0 = (float)e[0] * inv_area, w1 = (float)e[1] * inv_area, w2 = (float)e[2] * inv_area;
      // Depth is linear on the screen, so it takes the plain weights with no division by rhw.
      float depth = w0 * z[0] + w1 * z[1] + w2 * z[2];
      float* zp = t.depth ? t.depth + (size_t)py * t.width + px : nullptr;
      // With stencil on, a pixel failing the depth test may still change the stencil through
      // stencil_zfail, so it must not be dropped here.
      if (!s.stencil && s.z_enable && zp && !Compare(s.z_func, depth, *zp)) continue;
      float q = w0 * rhw[0] + w1 * rhw[1] + w2 * rhw[2];
      // A zero sum gives attributes of 0 rather than infinities.
      float iq = q != 0.0f ? 1.0f / q : 0.0f;
      float attr[kMaxAttributes] = {};
      for (int i = 0; i < n; ++i) attr[i] = (w0 * pa[0][i] + w1 * pa[1][i] + w2 * pa[2][i]) * iq;
      // Table fog replaces the interpolated fog value with w, the reciprocal of the interpolated
      // rhw, or with the depth.
      if (s.fog == PixelState::kTableFog) attr[kFog] = s.fog_w ? iq : depth;
      float lod[kMaxStages] = {};
      float dqdx = dwdx[0] * rhw[0] + dwdx[1] * rhw[1] + dwdx[2] * rhw[2];
      float dqdy = dwdy[0] * rhw[0] + dwdy[1] * rhw[1] + dwdy[2] * rhw[2];
      for (int st = 0; st < s.stage_count; ++st) {
        const Stage& sg = s.stages[st];
        // The level matters only when there are mip levels to choose from or when the magnifying
        // and minifying filters differ. In other cases lod stays 0.
        if (!(sg.level_count > 0 &&
              ((sg.level_count > 1 && sg.mip_filter != D3DTEXF_NONE) || sg.mag_filter != sg.min_filter)))
          continue;
        int ui = kTexCoord + 2 * st;
        float d[4];
        for (int c = 0; c < 2; ++c) {
          float ax = dwdx[0] * pa[0][ui + c] + dwdx[1] * pa[1][ui + c] + dwdx[2] * pa[2][ui + c];
          float ay = dwdy[0] * pa[0][ui + c] + dwdy[1] * pa[1][ui + c] + dwdy[2] * pa[2][ui + c];
          // The quotient rule for u = U / q: du/dx = (dU/dx - u * dq/dx) / q. The array holds
          // du/dx, du/dy, dv/dx, dv/dy in that order.
          d[c * 2] = (ax - attr[ui + c] * dqdx) * iq;
          d[c * 2 + 1] = (ay - attr[ui + c] * dqdy) * iq;
        }
        float fx = std::hypot(d[0] * sg.levels[0].width, d[2] * sg.levels[0].height);
        float fy = std::hypot(d[1] * sg.levels[0].width, d[3] * sg.levels[0].height);
        // The longer of the pixel's two footprints, in texels of level 0, sets the level: 4 texels
        // per pixel give log2(4) = 2. Constant coordinates give 0, whose logarithm is minus
        // infinity, so a large negative level stands in.
        float rho = std::max(fx, fy);
        lod[st] = rho > 0.0f ? std::log2(rho) : -100.0f;
      }
      if (s.stencil) {
        // DrawPixel shades, tests and writes this pixel itself, so the steps below must be skipped
        // or it would be blended twice.
        DrawPixel(s, px, py, depth, attr, lod);
        continue;
      }
      Color c = ShadeStages(s, attr, lod);
      // The alpha test comes before the depth write: a rejected pixel must leave both depth and
      // colour as they were.
      if (!AlphaTest(s, c.a)) continue;
      if (s.z_enable && zp && s.z_write) *zp = depth;
      BlendAndWrite(s, t.color + (size_t)py * t.pitch + (size_t)px * bpp, c);
    }
}

// Owns the memory that a PixelState's target points into. An empty depth or stencil vector means
// the target has none. A copy has its own memory, so a state meant to use it needs its pointers
// set again.
struct Buffers {
  std::vector<uint8_t> color;
  std::vector<float> depth;
  std::vector<uint8_t> stencil;
};

// All choices for a scene come from one seeded generator, so the seed in a failure message brings
// the scene back. Adding, removing or reordering draws changes the scene of every seed.
class Random {
 public:
  explicit Random(uint32_t seed) : g_(seed) {}
  // Both ends are included.
  int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(g_); }
  float Float(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(g_); }
  bool Chance(int percent) { return Int(0, 99) < percent; }
  template <class T, size_t n>
  T Pick(const T (&values)[n]) {
    // Listing a value twice doubles its odds.
    return values[Int(0, (int)n - 1)];
  }
  uint32_t Bits() { return g_(); }

 private:
  std::mt19937 g_;
};

// 45 is no multiple of 4 or 8 (45 = 5 * 8 + 5), so a full row cannot be split into whole groups of
// lanes.
constexpr UINT kWidth = 45, kHeight = 30;

struct Texture {
  struct Mip {
    int width, height;
    std::vector<uint32_t> texels;
  };
  std::vector<Mip> levels;
};

Texture MakeTexture(Random& r) {
  Texture t;
  int w = r.Pick({4, 8, 16, 12, 5}), h = r.Pick({4, 8, 16, 6});
  int count = r.Int(1, 3);
  // Sides halve rounding down. The smallest side is 4 and there are at most three levels, 4, 2, 1,
  // so none reaches 0.
  for (int l = 0; l < count && w > 0 && h > 0; ++l, w /= 2, h /= 2) {
    std::vector<uint32_t> texels((size_t)w * h);
    for (uint32_t& x : texels) x = r.Chance(20) ? 0 : r.Bits();
    t.levels.push_back({w, h, std::move(texels)});
  }
  return t;
}

DWORD RandomArg(Random& r) {
  DWORD a = (DWORD)r.Pick({D3DTA_DIFFUSE, D3DTA_CURRENT, D3DTA_TEXTURE, D3DTA_TFACTOR, D3DTA_SPECULAR, D3DTA_TEMP});
  if (r.Chance(15)) a |= D3DTA_COMPLEMENT;
  if (r.Chance(15)) a |= D3DTA_ALPHAREPLICATE;
  return a;
}

DWORD RandomOp(Random& r) {
  // The wide range starts above D3DTOP_DISABLE, so a colour operation is never disabled;
  // RandomState adds that choice for alpha alone.
  if (r.Chance(50)) return (DWORD)r.Pick({D3DTOP_MODULATE, D3DTOP_SELECTARG1, D3DTOP_SELECTARG2});
  return (DWORD)r.Int(D3DTOP_SELECTARG1, D3DTOP_LERP);
}

// A state of random choices over buffers of kWidth by kHeight; the textures
// are kept in `textures`.
PixelState RandomState(Random& r, Buffers& b, std::deque<Texture>& textures) {
  PixelState s;
  Target& t = s.target;
  t.format = r.Pick({D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_R5G6B5});
  UINT bpp = t.format == D3DFMT_R5G6B5 ? 2 : 4;
  t.width = kWidth;
  t.height = kHeight;
  // Half the states have 8 spare bytes per row (188 instead of 180 at 4 bytes a pixel), so a walk
  // that took the width for the pitch would show.
  t.pitch = kWidth * bpp + (UINT)r.Int(0, 1) * 8;
  b.color.resize((size_t)t.pitch * kHeight);
  for (uint8_t& c : b.color) c = (uint8_t)r.Bits();
  t.color = b.color.data();
  if (r.Chance(85)) {
    b.depth.resize((size_t)kWidth * kHeight);
    for (float& d : b.depth) d = r.Chance(10) ? 1.0f : r.Float(0.0f, 1.0f);
    t.depth = b.depth.data();
  }
  if (t.depth && r.Chance(20)) {
    b.stencil.resize((size_t)kWidth * kHeight);
    // Stored values and the reference share the small range 0 to 3, so that equal and unequal both
    // turn up often.
    for (uint8_t& x : b.stencil) x = (uint8_t)r.Int(0, 3);
    t.stencil = b.stencil.data();
    t.stencil_bits = 0xFF;
    s.stencil = true;
    s.stencil_func = (DWORD)r.Int(D3DCMP_NEVER, D3DCMP_ALWAYS);
    s.stencil_fail = (DWORD)r.Int(D3DSTENCILOP_KEEP, D3DSTENCILOP_DECR);
    s.stencil_zfail = (DWORD)r.Int(D3DSTENCILOP_KEEP, D3DSTENCILOP_DECR);
    s.stencil_pass = (DWORD)r.Int(D3DSTENCILOP_KEEP, D3DSTENCILOP_DECR);
    s.stencil_ref = (uint32_t)r.Int(0, 3);
  }
  s.z_enable = t.depth && r.Chance(80);
  s.z_write = r.Chance(70);
  s.z_func = r.Chance(60) ? (DWORD)D3DCMP_LESSEQUAL : (DWORD)r.Int(D3DCMP_NEVER, D3DCMP_ALWAYS);
  s.alpha_test = r.Chance(30);
  s.alpha_func = (DWORD)r.Int(D3DCMP_NEVER, D3DCMP_ALWAYS);
  s.alpha_ref = (uint32_t)r.Int(0, 255);
  s.blend = r.Chance(50);
  if (r.Chance(50)) {
    s.src_blend = D3DBLEND_SRCALPHA;
    s.dest_blend = D3DBLEND_INVSRCALPHA;
  } else {
    s.src_blend = (DWORD)r.Int(D3DBLEND_ZERO, D3DBLEND_BOTHINVSRCALPHA);
    s.dest_blend = (DWORD)r.Int(D3DBLEND_ZERO, D3DBLEND_BOTHINVSRCALPHA);
  }
  s.blend_op = r.Chance(70) ? (DWORD)D3DBLENDOP_ADD : (DWORD)r.Int(D3DBLENDOP_ADD, D3DBLENDOP_MAX);
  s.color_write = r.Chance(80) ? 0xF : (DWORD)r.Int(0, 15);
  s.flat = r.Chance(15);
  s.specular = r.Chance(20);
  s.texture_factor = r.Bits();
  // Two of the six outcomes turn fog on; the other four leave it as it was.
  switch (r.Int(0, 5)) {
    case 0: s.fog = PixelState::kVertexFog; break;
    case 1:
      s.fog = PixelState::kTableFog;
      s.fog_table = (DWORD)r.Pick({D3DFOG_LINEAR, D3DFOG_LINEAR, D3DFOG_EXP, D3DFOG_EXP2});
      s.fog_w = r.Chance(50);
      s.fog_start = r.Float(0.0f, 1.0f);
      // Equal start and end make the range that linear fog divides by zero, so that case is drawn
      // too.
      s.fog_end = r.Chance(10) ? s.fog_start : r.Float(0.0f, 2.0f);
      s.fog_density = r.Float(0.1f, 3.0f);
      break;
    default: break;
  }
  s.fog_color = r.Bits();
  s.stage_count = r.Int(0, 2);
  for (int i = 0; i < s.stage_count; ++i) {
    Stage& st = s.stages[i];
    st.color_op = RandomOp(r);
    st.alpha_op = r.Chance(20) ? (DWORD)D3DTOP_DISABLE : RandomOp(r);
    for (int k = 0; k < 3; ++k) {
      st.color_arg[k] = RandomArg(r);
      st.alpha_arg[k] = RandomArg(r);
    }
    if (r.Chance(50)) {  // as the game's: texture times diffuse
      st.color_op = st.alpha_op = D3DTOP_MODULATE;
      st.color_arg[1] = st.alpha_arg[1] = D3DTA_TEXTURE;
      st.color_arg[2] = st.alpha_arg[2] = D3DTA_DIFFUSE;
    }
    st.result_arg = r.Chance(15) ? D3DTA_TEMP : D3DTA_CURRENT;
    st.level_count = 0;
    st.mag_filter = r.Pick({D3DTEXF_POINT, D3DTEXF_LINEAR});
    st.min_filter = r.Chance(70) ? st.mag_filter : (DWORD)r.Pick({D3DTEXF_POINT, D3DTEXF_LINEAR});
    st.mip_filter = r.Pick({D3DTEXF_NONE, D3DTEXF_POINT, D3DTEXF_LINEAR});
    st.address_u = (DWORD)r.Int(D3DTADDRESS_WRAP, D3DTADDRESS_MIRRORONCE);
    st.address_v = (DWORD)r.Int(D3DTADDRESS_WRAP, D3DTADDRESS_MIRRORONCE);
    st.border = r.Bits();
    st.max_mip_level = r.Chance(80) ? 0 : 1;
    st.lod_bias = r.Chance(80) ? 0.0f : r.Float(-1.0f, 1.0f);
    if (r.Chance(75)) {
      // The stage keeps bare pointers to the texels, so `textures` must outlive the state. A deque
      // leaves its elements in place as it grows.
      const Texture& tx = textures.emplace_back(MakeTexture(r));
      st.level_count = (int)tx.levels.size();
      for (int l = 0; l < st.level_count; ++l)
        st.levels[l] = {tx.levels[(size_t)l].texels.data(), tx.levels[(size_t)l].width, tx.levels[(size_t)l].height};
    }
  }
  if (r.Chance(10)) {  // as the game's meshes: one untextured stage of the diffuse colour, opaque
    s.stage_count = 1;
    s.stages[0].level_count = 0;
    s.stages[0].result_arg = D3DTA_CURRENT;
    s.stages[0].color_op = s.stages[0].alpha_op = D3DTOP_MODULATE;
    s.stages[0].color_arg[1] = s.stages[0].alpha_arg[1] = D3DTA_TEXTURE;
    s.stages[0].color_arg[2] = s.stages[0].alpha_arg[2] = D3DTA_DIFFUSE;
    if (r.Chance(50)) s.stages[0].alpha_op = D3DTOP_SELECTARG1;  // the texture's alpha: 1 without one
    s.specular = s.alpha_test = s.blend = false;
    s.fog = PixelState::kNoFog;
    s.color_write = 0xF;
    s.z_func = D3DCMP_LESSEQUAL;
    s.z_write = s.z_enable;
  }
  if (r.Chance(10)) {  // as the game's text: a texture times the diffuse colour, blended over the target
    Stage& st = s.stages[0];
    // Either no stage was filled in, or the stage has no texture, as after the mesh case above,
    // which can occur together with this one.
    if (s.stage_count == 0 || st.level_count == 0) {
      const Texture& tx = textures.emplace_back(MakeTexture(r));
      st.level_count = (int)tx.levels.size();
      for (int l = 0; l < st.level_count; ++l)
        st.levels[l] = {tx.levels[(size_t)l].texels.data(), tx.levels[(size_t)l].width, tx.levels[(size_t)l].height};
    }
    s.stage_count = 1;
    st.result_arg = D3DTA_CURRENT;
    st.color_op = st.alpha_op = D3DTOP_MODULATE;
    st.color_arg[1] = st.alpha_arg[1] = D3DTA_TEXTURE;
    st.color_arg[2] = st.alpha_arg[2] = D3DTA_DIFFUSE;
    st.min_filter = st.mag_filter;
    st.mip_filter = D3DTEXF_NONE;
    s.specular = false;
    s.fog = PixelState::kNoFog;
    s.blend = true;
    s.src_blend = D3DBLEND_SRCALPHA;
    s.dest_blend = D3DBLEND_INVSRCALPHA;
    s.blend_op = D3DBLENDOP_ADD;
    s.color_write = 0xF;
    s.z_enable = false;
  }
  // Set last, because the two special cases change the stage count. Each stage adds two
  // coordinates.
  s.attributes = kTexCoord + 2 * s.stage_count;
  return s;
}

Vertex RandomVertex(Random& r, float cx, float cy, float size, bool perspective) {
  Vertex v{};
  v.x = cx + r.Float(-size, size);
  v.y = cy + r.Float(-size, size);
  // Depths and colours stray past 0 and 1 on purpose, so that both walks must treat out-of-range
  // values alike. rhw stays positive.
  v.z = r.Float(-0.1f, 1.1f);
  v.rhw = perspective ? r.Float(0.1f, 3.0f) : 1.0f;
  for (int i = 0; i < kTexCoord; ++i) v.a[i] = r.Float(-0.2f, 1.2f);
  v.a[kFog] = r.Float(-0.1f, 1.1f);
  for (int i = kTexCoord; i < kMaxAttributes; ++i) v.a[i] = r.Float(-1.5f, 2.5f);
  return v;
}

// A glyph's quad as the text draws it, into v[0..3] (two triangles: 0 1 2
// and 1 2 3): corners half a pixel off the pixel centres, texture
// coordinates on the texels' edges, so that samples fall on whole texels.
void TextQuad(Random& r, Vertex v[4]) {
  // A quad from 2.5 to 4.5 covers exactly the pixels 3 and 4. One pixel is 1/16 in u and v, so on
  // a 16-texel side each pixel samples a texel's centre.
  float x0 = (float)r.Int(-4, (int)kWidth) - 0.5f, y0 = (float)r.Int(-4, (int)kHeight) - 0.5f;
  float w = (float)r.Int(1, 12), h = (float)r.Int(1, 14);
  float u0 = (float)r.Int(-8, 8) / 16.0f, v0 = (float)r.Int(-8, 8) / 16.0f, du = w / 16.0f, dv = h / 16.0f;
  const float corner[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
  for (int k = 0; k < 4; ++k) {
    v[k].x = x0 + corner[k][0] * w;
    v[k].y = y0 + corner[k][1] * h;
    // Takes the first vertex's depth, so v must already hold vertices; their colours are kept too.
    v[k].z = v[0].z;
    v[k].rhw = 1.0f;
    for (int s = 0; s < kMaxStages; ++s) {
      v[k].a[kTexCoord + 2 * s] = u0 + corner[k][0] * du;
      v[k].a[kTexCoord + 2 * s + 1] = v0 + corner[k][1] * dv;
    }
  }
}

// Sizes of triangles: a few pixels, the width of a group of lanes, most of
// the target, and far past it (edge values beyond 32 bits).
constexpr float kSizes[] = {1.5f, 3.0f, 6.0f, 12.0f, 40.0f, 1500.0f, 3e5f};

// Every rectangle is half-open, inside the target and at least one pixel in size: the narrow case
// starts at 42 at most and ends at 45 at most.
Rect RandomClip(Random& r) {
  switch (r.Int(0, 3)) {
    case 0: return {0, 0, (int)kWidth, (int)kHeight};
    case 1: {  // narrower than a group of lanes
      int x = r.Int(0, (int)kWidth - 3);
      return {x, r.Int(0, 10), x + r.Int(1, 3), r.Int(11, (int)kHeight)};
    }
    default: {
      int x0 = r.Int(0, (int)kWidth - 1), y0 = r.Int(0, (int)kHeight - 1);
      return {x0, y0, r.Int(x0 + 1, (int)kWidth), r.Int(y0 + 1, (int)kHeight)};
    }
  }
}

void ExpectSameBuffers(const Buffers& a, const Buffers& b, const PixelState& s, uint32_t seed) {
  const Target& t = s.target;
  size_t bpp = t.format == D3DFMT_R5G6B5 ? 2 : 4;
  for (UINT y = 0; y < kHeight; ++y)
    for (UINT x = 0; x < kWidth; ++x) {
      // Rows step by the pitch but only kWidth pixels are compared, so spare bytes at a row's end
      // are not checked. Comparing bytes also tells 0 from -0 in the depths.
      size_t c = (size_t)y * t.pitch + x * bpp, i = (size_t)y * kWidth + x;
      ASSERT_EQ(std::memcmp(&a.color[c], &b.color[c], bpp), 0) << "colour at " << x << "," << y << " seed " << seed;
      if (!a.depth.empty()) {
        ASSERT_EQ(std::memcmp(&a.depth[i], &b.depth[i], 4), 0) << "depth at " << x << "," << y << " seed " << seed;
      }
      if (!a.stencil.empty()) {
        ASSERT_EQ(a.stencil[i], b.stencil[i]) << "stencil at " << x << "," << y << " seed " << seed;
      }
    }
}

// Four lanes (SSE2) and eight (AVX2, where the processor has it).
class TrianglePixels : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    if (!UseLanes(GetParam())) GTEST_SKIP() << "no " << GetParam() << "-lane walk on this processor";
  }
  void TearDown() override {
    // The lane count outlives a test, so the widest walk available is put back for whatever runs
    // next.
    if (!UseLanes(8)) UseLanes(4);
  }
};

TEST_P(TrianglePixels, LanesGiveThePixelsOfThePlainWalk) {
  for (uint32_t seed = 1; seed <= 3000; ++seed) {
    Random r(seed);
    Buffers plain, lanes;
    std::deque<Texture> textures;
    PixelState s = RandomState(r, plain, textures);
    // Copied before anything is drawn, so both walks start from the same bytes. The copied state
    // still points at the plain buffers until its three pointers are moved over.
    lanes = plain;
    PixelState ls = s;
    ls.target.color = lanes.color.data();
    // Null, not an empty vector's data(), is what tells the walks there is no depth buffer.
    ls.target.depth = lanes.depth.empty() ? nullptr : lanes.depth.data();
    ls.target.stencil = lanes.stencil.empty() ? nullptr : lanes.stencil.data();
    s.cull = ls.cull = r.Pick({D3DCULL_NONE, D3DCULL_NONE, D3DCULL_CW, D3DCULL_CCW});
    // Chosen after the last change to the state, the cull mode included, and then used for all
    // eight triangles of the seed.
    const Pipeline p = ChoosePipeline(ls);
    const bool perspective = r.Chance(60);
    for (int n = 0; n < 4; ++n) {
      float size = r.Pick(kSizes);
      float cx = r.Float(-5.0f, (float)kWidth + 5.0f), cy = r.Float(-5.0f, (float)kHeight + 5.0f);
      Vertex v[4];
      for (Vertex& x : v) x = RandomVertex(r, cx, cy, size, perspective);
      if (r.Chance(30)) TextQuad(r, v);
      if (r.Chance(10)) {  // one texture coordinate everywhere: samples on whole texels
        float u = r.Pick({0.0f, 0.25f, 0.5f, 1.0f}), w = r.Pick({0.0f, 0.5f});
        for (Vertex& x : v)
          for (int i = kTexCoord; i < kMaxAttributes; i += 2) {
            x.a[i] = u;
            x.a[i + 1] = w;
          }
      }
      Rect clip = RandomClip(r);
      // Sometimes the first triangle again in other colours: its depths meet
      // the ones it left, exactly.
      Vertex again[3] = {v[0], v[1], v[2]};
      const bool twice = r.Chance(20);
      // Only the attributes below kTexCoord change. Position, z and rhw stay the same, so the
      // depths are equal to the bit and D3DCMP_LESS and D3DCMP_LESSEQUAL part ways.
      for (Vertex& x : again)
        for (int i = 0; i < kTexCoord; ++i) x.a[i] = r.Float(-0.2f, 1.2f);
      for (int k = 0; k < 2; ++k) {
        // The second triangle is vertices 1 2 3, or the recoloured first one. Later triangles draw
        // over earlier results, so a difference in stored depth can also show up as colour.
        const Vertex* t = twice && k == 1 ? again : v + k;
        PlainTriangle(s, t[0], t[1], t[2], clip);
        RasterTriangle(ls, p, t[0], t[1], t[2], clip);
      }
    }
    ExpectSameBuffers(plain, lanes, s, seed);
    // An ASSERT in ExpectSameBuffers leaves only that function; without this check the remaining
    // seeds would run on and bury the first failure.
    if (HasFatalFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Lanes, TrianglePixels, ::testing::Values(4, 8));

}  // namespace
}  // namespace d3d8_test
