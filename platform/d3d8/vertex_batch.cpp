/*
 * Turns vertices in a flexible vertex format into clip positions, out-codes and screen vertices.
 * ChooseVertexKernel looks at the stage setup and layout and names an SSE2 kernel that works on
 * four vertices at once, or kNone. TransformFvfVertices then runs that kernel, or fetches,
 * processes and projects one vertex at a time. The kernel passed in must have been chosen for the
 * same stage and layout, since nothing checks it again. Results are stored by slot, and the
 * kernels follow the general path's order of arithmetic and its treatment of NaN.
 */
#include "d3d8/vertex_batch.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace platform::d3d8 {
namespace {

using raster::kDiffuse;
using raster::kFog;
using raster::kSpecular;
using raster::kTexCoord;
using Setup = VertexStage::Setup;

// Store4 writes through a float pointer, so position must fill floats 0 to 3 and the attributes
// must begin at float 4, which is byte 16.
static_assert(offsetof(raster::Vertex, x) == 0 && offsetof(raster::Vertex, rhw) == 12 &&
                  offsetof(raster::Vertex, a) == 16,
              "a screen vertex starts with x, y, z, rhw and then its attributes");

// Every stage takes its coordinates straight from one of the vertex's own
// sets, without a texture matrix: they are copied, not computed.
bool PlainTextureCoordinates(const Setup& k) {
  for (int st = 0; st < k.stages; ++st) {
    const DWORD* ts = k.s->stage[st];
    // The high word selects generated coordinates, such as the camera-space normal, which a plain
    // copy can't supply.
    if (ts[D3DTSS_TEXCOORDINDEX] & 0xFFFF0000u) return false;
    // The low byte is the coordinate count; masking drops the separate projected flag.
    DWORD count = ts[D3DTSS_TEXTURETRANSFORMFLAGS] & 0xFF;
    if (count >= D3DTTFF_COUNT1 && count <= D3DTTFF_COUNT4) return false;
  }
  return true;
}

// No vertex fog factor is computed (it stays 1).
bool NoVertexFog(const Setup& k) {
  const DWORD* r = k.s->render;
  return !r[D3DRS_FOGENABLE] || r[D3DRS_FOGTABLEMODE] != D3DFOG_NONE || r[D3DRS_FOGVERTEXMODE] == D3DFOG_NONE;
}

// The stage's constants as four-wide vectors.
struct Constants {
  __m128 wvp[4][4];     // each element of the world-view-projection matrix
  __m128 normal[3][3];  // each element of the normal matrix
  __m128 vp_x, vp_y, vp_w, vp_h, vp_min_z, vp_depth;
  __m128 base[3], md[3], md_alpha;
  // Each stage's coordinates: the byte offset of the set it copies and how
  // many of its floats (0: none, the coordinates are 0).
  UINT tex_offset[raster::kMaxStages];
  UINT tex_bytes[raster::kMaxStages];
};

// Built once per batch. Texture entries at or beyond k.stages stay unset, so readers must stop at
// that bound.
Constants MakeConstants(const Setup& k, const FvfLayout& l, const D3DVIEWPORT8& vp) {
  Constants c;
  for (int st = 0; st < k.stages; ++st) {
    const int set = (int)k.tex_set[st];
    c.tex_offset[st] = set < l.tex_count ? l.tex[set] : 0;
    // At most two floats are copied: a three-float set gives 8 bytes, a one-float set gives 4 and
    // leaves the second coordinate 0, and a set the vertex lacks gives 0.
    c.tex_bytes[st] = set < l.tex_count ? (l.tex_dim[set] >= 2 ? 8 : 4) : 0;
  }
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) c.wvp[i][j] = _mm_set1_ps(k.wvp[i][j]);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) c.normal[i][j] = _mm_set1_ps(k.normal[i][j]);
  c.vp_x = _mm_set1_ps((float)vp.X);
  c.vp_y = _mm_set1_ps((float)vp.Y);
  c.vp_w = _mm_set1_ps((float)vp.Width);
  c.vp_h = _mm_set1_ps((float)vp.Height);
  c.vp_min_z = _mm_set1_ps(vp.MinZ);
  c.vp_depth = _mm_set1_ps(vp.MaxZ - vp.MinZ);
  for (int j = 0; j < 3; ++j) {
    c.base[j] = _mm_set1_ps(k.base[j]);
    c.md[j] = _mm_set1_ps(k.md[j]);
  }
  c.md_alpha = _mm_set1_ps(k.md[3]);
  return c;
}

// Gathers the same field from four vertices into one vector. The memcpy lets vertex data have any
// alignment.
inline __m128 Load4(const uint8_t* const p[4], UINT offset) {
  float f[4];
  for (int i = 0; i < 4; ++i) std::memcpy(&f[i], p[i] + offset, 4);
  return _mm_loadu_ps(f);
}

// Four packed colours as the general stage reads one: each channel / 255.
void LoadColors(const uint8_t* const p[4], UINT offset, __m128 out[4]) {
  uint32_t c[4];
  for (int i = 0; i < 4; ++i) std::memcpy(&c[i], p[i] + offset, 4);
  const __m128i packed = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c));
  const __m128i byte = _mm_set1_epi32(0xFF);
  const __m128 scale = _mm_set1_ps(255.0f);
  // For 0xFF804020 the outputs are red 128/255, green 64/255, blue 32/255 and alpha 1. The shift
  // for alpha brings in zeros, so it needs no mask.
  out[0] = _mm_div_ps(_mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(packed, 16), byte)), scale);
  out[1] = _mm_div_ps(_mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(packed, 8), byte)), scale);
  out[2] = _mm_div_ps(_mm_cvtepi32_ps(_mm_and_si128(packed, byte)), scale);
  out[3] = _mm_div_ps(_mm_cvtepi32_ps(_mm_srli_epi32(packed, 24)), scale);
}

// a < 0 ? 0 : (a > 1 ? 1 : a), NaN kept: the operand order of min and max
// makes them return the second operand when either is NaN.
inline __m128 Saturate(__m128 a) {
  return _mm_min_ps(_mm_set1_ps(1.0f), _mm_max_ps(_mm_setzero_ps(), a));
}

// Row vector (x, y, z, 1) times the matrix, summed left to right as the
// general stage does.
inline __m128 Row(const Constants& c, int j, __m128 x, __m128 y, __m128 z, __m128 one) {
  __m128 s = _mm_add_ps(_mm_mul_ps(x, c.wvp[0][j]), _mm_mul_ps(y, c.wvp[1][j]));
  s = _mm_add_ps(s, _mm_mul_ps(z, c.wvp[2][j]));
  return _mm_add_ps(s, _mm_mul_ps(one, c.wvp[3][j]));
}

inline __m128 Dot3(__m128 a0, __m128 a1, __m128 a2, __m128 b0, __m128 b1, __m128 b2) {
  return _mm_add_ps(_mm_add_ps(_mm_mul_ps(a0, b0), _mm_mul_ps(a1, b1)), _mm_mul_ps(a2, b2));
}

// Each mask lane must be all ones or all zeros, as the SSE comparisons produce: ones take a, zeros
// take b.
inline __m128 Select(__m128 mask, __m128 a, __m128 b) {
  return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

// The directional lights' diffuse terms on the material: the normal turned
// (and normalised when asked), then each light's N.L when above 0.
void LightDirectional4(const Setup& k, const Constants& c, const FvfLayout& l, const uint8_t* const p[4],
                       __m128 color[4]) {
  __m128 dif[3] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
  if (l.has_normal) {
    const __m128 n0 = Load4(p, l.normal), n1 = Load4(p, l.normal + 4), n2 = Load4(p, l.normal + 8);
    __m128 N[3];
    for (int j = 0; j < 3; ++j)
      N[j] = _mm_add_ps(_mm_add_ps(_mm_mul_ps(n0, c.normal[0][j]), _mm_mul_ps(n1, c.normal[1][j])),
                        _mm_mul_ps(n2, c.normal[2][j]));
    if (k.normalize) {
      const __m128 len = _mm_sqrt_ps(Dot3(N[0], N[1], N[2], N[0], N[1], N[2]));
      // A zero-length normal is left as it is; dividing it by its length would turn it into NaN.
      const __m128 positive = _mm_cmpgt_ps(len, _mm_setzero_ps());
      for (__m128& n : N) n = Select(positive, _mm_div_ps(n, len), n);
    }
    for (size_t i = 0; i < k.lights.size(); ++i) {
      const float* L = k.to_light[i].data();
      const __m128 nl = Dot3(N[0], N[1], N[2], _mm_set1_ps(L[0]), _mm_set1_ps(L[1]), _mm_set1_ps(L[2]));
      const __m128 lit = _mm_cmpnle_ps(nl, _mm_setzero_ps());  // not nl <= 0: NaN adds too
      // Saves the colour work when the light reaches none of the four vertices.
      if (_mm_movemask_ps(lit) == 0) continue;
      const D3DCOLORVALUE& d = k.lights[i].l.Diffuse;
      const float rgb[3] = {d.r, d.g, d.b};
      for (int j = 0; j < 3; ++j)
        dif[j] = Select(lit, _mm_add_ps(dif[j], _mm_mul_ps(_mm_set1_ps(rgb[j]), nl)), dif[j]);
    }
  } else {
    // Without a normal, N is 0 and N.L is 0 (or NaN from a NaN light
    // direction) for every light, as one vertex at a time would find.
    for (size_t i = 0; i < k.lights.size(); ++i) {
      const float* L = k.to_light[i].data();
      const float nl = 0.0f * L[0] + 0.0f * L[1] + 0.0f * L[2];
      if (nl <= 0.0f) continue;
      const D3DCOLORVALUE& d = k.lights[i].l.Diffuse;
      const float rgb[3] = {d.r, d.g, d.b};
      for (int j = 0; j < 3; ++j) dif[j] = _mm_add_ps(dif[j], _mm_set1_ps(rgb[j] * nl));
    }
  }
  // With base 0.2, material 0.5 and one white light at N.L 0.8, the channel is 0.2 + 0.5 * 0.8 =
  // 0.6. Clamping comes after all lights are summed, so intermediate sums may exceed 1.
  for (int j = 0; j < 3; ++j) color[j] = Saturate(_mm_add_ps(c.base[j], _mm_mul_ps(c.md[j], dif[j])));
  // Alpha comes from the material alone; lights don't change it.
  color[3] = Saturate(c.md_alpha);
}

// Takes one component per vector and transposes, so that each row holds one vertex's four values.
// The offset counts floats, not bytes, and rows past the lane count are dropped.
inline void Store4(raster::Vertex* const dst[4], int offset, __m128 a, __m128 b, __m128 c, __m128 d, int lanes) {
  _MM_TRANSPOSE4_PS(a, b, c, d);
  const __m128 rows[4] = {a, b, c, d};
  for (int i = 0; i < lanes; ++i) _mm_storeu_ps(reinterpret_cast<float*>(dst[i]) + offset, rows[i]);
}

// Four vertices (repeated lanes fill a short group; only the first `lanes`
// are written) through the kernel.
template <VertexKernel K>
[[gnu::always_inline]] inline void Run4(const Setup& k, const Constants& c, const FvfLayout& l, const uint8_t* const p[4],
          raster::Vertex* const dst[4], float (*const clip[4])[4], uint8_t* const code[4], int lanes) {
  const __m128 one = _mm_set1_ps(1.0f), zero = _mm_setzero_ps();
  // The position must be three floats at the very start of each vertex.
  const __m128 x = Load4(p, 0), y = Load4(p, 4), z = Load4(p, 8);
  __m128 cx = Row(c, 0, x, y, z, one), cy = Row(c, 1, x, y, z, one);
  __m128 cz = Row(c, 2, x, y, z, one), cw = Row(c, 3, x, y, z, one);

  // The planes each is outside of, as OutCode finds them.
  const __m128 guard = _mm_mul_ps(_mm_set1_ps(8.0f), cw), guard_neg = _mm_mul_ps(_mm_set1_ps(-8.0f), cw);
  // The order of the planes sets the bit numbers and must match OutCode. The negated comparisons
  // are true for NaN, just like the negated tests there.
  const __m128 outside[7] = {_mm_cmpnge_ps(cz, zero),      _mm_cmpnle_ps(cz, cw),    _mm_cmpnge_ps(cx, guard_neg),
                             _mm_cmpnle_ps(cx, guard),     _mm_cmpnge_ps(cy, guard_neg), _mm_cmpnle_ps(cy, guard),
                             _mm_cmpngt_ps(cw, _mm_set1_ps(1e-6f))};
  __m128i bits = _mm_setzero_si128();
  for (int plane = 0; plane < 7; ++plane)
    bits = _mm_or_si128(bits, _mm_and_si128(_mm_castps_si128(outside[plane]), _mm_set1_epi32(1 << plane)));
  // Narrows the four 32-bit codes to bytes in the low word. Seven planes give at most 127, so
  // neither saturating pack alters a code. Lane 2 then sits in bits 16 to 23.
  bits = _mm_packus_epi16(_mm_packs_epi32(bits, bits), bits);
  const uint32_t codes = (uint32_t)_mm_cvtsi128_si32(bits);
  for (int i = 0; i < lanes; ++i) *code[i] = (uint8_t)(codes >> (8 * i));

  // The place on the screen, as Project finds it.
  const __m128 rhw = _mm_div_ps(one, cw);
  // For a viewport at X 0 with width 640, cx / cw of 0.5 gives (1 + 0.5) * 640 * 0.5 = 480.
  const __m128 sx = _mm_add_ps(c.vp_x, _mm_mul_ps(_mm_mul_ps(_mm_add_ps(one, _mm_mul_ps(cx, rhw)), c.vp_w),
                                                  _mm_set1_ps(0.5f)));
  // Clip space has y pointing up and the screen has it pointing down, hence the subtraction: cy /
  // cw of 0.5 in a height of 480 from Y 0 gives 120.
  const __m128 sy = _mm_add_ps(c.vp_y, _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(one, _mm_mul_ps(cy, rhw)), c.vp_h),
                                                  _mm_set1_ps(0.5f)));
  const __m128 sz = _mm_add_ps(c.vp_min_z, _mm_mul_ps(_mm_mul_ps(cz, rhw), c.vp_depth));
  Store4(dst, 0, sx, sy, sz, rhw, lanes);

  __m128 color[4], specular[4] = {zero, zero, zero, zero};
  if constexpr (K == VertexKernel::kLitDirectional) {
    LightDirectional4(k, c, l, p, color);
  } else {
    // Without a stored diffuse colour the vertex is opaque white; without a stored specular colour
    // all four channels stay 0.
    if (l.has_diffuse)
      LoadColors(p, l.diffuse, color);
    else
      color[0] = color[1] = color[2] = color[3] = one;
    if (l.has_specular) LoadColors(p, l.specular, specular);
  }
  Store4(dst, 4 + kDiffuse, color[0], color[1], color[2], color[3], lanes);
  Store4(dst, 4 + kSpecular, specular[0], specular[1], specular[2], specular[3], lanes);

  // The transpose overwrites cx to cw with whole vertices, so it must follow every use of them as
  // separate components.
  _MM_TRANSPOSE4_PS(cx, cy, cz, cw);
  const __m128 rows[4] = {cx, cy, cz, cw};
  for (int i = 0; i < lanes; ++i) {
    _mm_storeu_ps(*clip[i], rows[i]);
    float* a = dst[i]->a;
    a[kFog] = 1.0f;
    for (int st = 0; st < k.stages; ++st) {
      // Starts at zero so that a missing set, or the missing second float of a one-float set,
      // reads as 0.
      float t[2] = {0.0f, 0.0f};
      if (c.tex_bytes[st] == 8)
        std::memcpy(t, p[i] + c.tex_offset[st], 8);
      else if (c.tex_bytes[st] == 4)
        std::memcpy(t, p[i] + c.tex_offset[st], 4);
      // Each stage has two consecutive floats: stage 1 writes at kTexCoord + 2 and + 3.
      a[kTexCoord + 2 * st] = t[0];
      a[kTexCoord + 2 * st + 1] = t[1];
    }
  }
}

template <VertexKernel K>
void RunKernel(const Setup& k, const FvfLayout& l, const uint8_t* data, size_t stride, size_t first,
               const uint32_t* slots, size_t count, const D3DVIEWPORT8& vp, const VertexSlots& out) {
  const Constants c = MakeConstants(k, l, vp);
  const uint8_t* p[4];
  raster::Vertex* dst[4];
  float (*clip[4])[4];
  uint8_t* code[4];
  auto lane = [&](int i, size_t slot) {
    // Only the input is shifted by first; the outputs are indexed by slot alone. With first 100
    // and slot 3, vertex 103 is read and entry 3 is written.
    p[i] = data + (first + slot) * stride;
    dst[i] = out.screen + slot;
    clip[i] = out.clip + slot;
    code[i] = out.outcode + slot;
  };
  size_t g = 0;
  for (; g + 4 <= count; g += 4) {
    // Without a slot list, the slot is simply the position in the batch.
    for (int i = 0; i < 4; ++i) lane(i, slots ? slots[g + (size_t)i] : g + (size_t)i);
    Run4<K>(k, c, l, p, dst, clip, code, 4);
  }
  if (g < count) {
    // A short group repeats its last vertex in the lanes it does not write.
    const int lanes = (int)(count - g);
    for (int i = 0; i < 4; ++i) {
      // Run4 loads from all four pointers, so each must be valid. With count 6 the second group
      // starts at 4 with two lanes, and the positions are 4, 5, 5, 5.
      const size_t at = g + (size_t)std::min(i, lanes - 1);
      lane(i, slots ? slots[at] : at);
    }
    Run4<K>(k, c, l, p, dst, clip, code, lanes);
  }
}

}  // namespace

// Sets one bit for each plane the clip position is outside of. The x and y limits are a band of 8
// times w, so a point moderately off screen still counts as inside: with w 1, x 5 sets nothing and
// x 20 sets 8. Tests are written as negated so that NaN counts as outside. Run4 repeats these
// tests in the same bit order, so change both together.
uint8_t OutCode(const float* c) {
  uint8_t code = 0;
  if (!(c[2] >= 0.0f)) code |= 1;
  if (!(c[2] <= c[3])) code |= 2;
  if (!(c[0] >= -8.0f * c[3])) code |= 4;
  if (!(c[0] <= 8.0f * c[3])) code |= 8;
  if (!(c[1] >= -8.0f * c[3])) code |= 16;
  if (!(c[1] <= 8.0f * c[3])) code |= 32;
  if (!(c[3] > 1e-6f)) code |= 64;
  return code;
}

VertexKernel ChooseVertexKernel(const VertexStage& stage, const FvfLayout& l) {
  const Setup& k = stage.setup();
  // Positions that carry rhw are already on the screen, while both kernels multiply by the matrix.
  if (l.rhw || !PlainTextureCoordinates(k)) return VertexKernel::kNone;
  // The lit kernel uses one set of material constants for the whole batch, so it can't serve
  // vertices whose own colours feed the lighting.
  if (k.lighting)
    return k.directional_only && !(k.color_vertex && (l.has_diffuse || l.has_specular)) ? VertexKernel::kLitDirectional
                                                                                      : VertexKernel::kNone;
  return NoVertexFog(k) ? VertexKernel::kUnlit : VertexKernel::kNone;
}

void TransformFvfVertices(const VertexStage& stage, VertexKernel kernel, const FvfLayout& l, const uint8_t* data,
                          size_t stride, size_t first, const uint32_t* slots, size_t count, int attributes,
                          const D3DVIEWPORT8& vp, const VertexSlots& out) {
  const Setup& k = stage.setup();
  switch (kernel) {
    case VertexKernel::kLitDirectional:
      RunKernel<VertexKernel::kLitDirectional>(k, l, data, stride, first, slots, count, vp, out);
      return;
    case VertexKernel::kUnlit:
      RunKernel<VertexKernel::kUnlit>(k, l, data, stride, first, slots, count, vp, out);
      return;
    case VertexKernel::kNone:
      break;
  }
  // The general path for whatever the kernels don't cover. It uses the same slot rule as
  // RunKernel, and it alone uses the attributes argument, which it passes to Project.
  for (size_t i = 0; i < count; ++i) {
    const size_t slot = slots ? slots[i] : i;
    FetchedVertex fv;
    FetchFvf(l, data + (first + slot) * stride, &fv);
    ClipVertex cv;
    stage.Process(fv, &cv);
    // Sixteen bytes are the four clip floats x, y, z and w.
    std::memcpy(out.clip[slot], cv.clip, 16);
    out.outcode[slot] = OutCode(cv.clip);
    out.screen[slot] = Project(cv, attributes, vp);
  }
}

}  // namespace platform::d3d8
