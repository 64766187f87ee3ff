/*
 * Turns fetched vertices into clip-space positions with colours, fog and texture coordinates, then
 * cuts primitives to the view volume and maps them to the screen. ParseFvf lays out a vertex
 * format, and FetchFvf or RegistersToVertex fills a FetchedVertex from the format's bytes or from
 * input registers. VertexStage::Set digests the device state into a Setup that Process applies to
 * each vertex, so Set has to come first. The Setup also keeps a pointer to that state, which
 * lighting, fog and texture coordinates still read, so the state must stay alive and unchanged
 * until the last Process.
 */
#include "d3d8/vertex_processing.h"

#include <cmath>
#include <cstring>

namespace platform::d3d8 {
namespace {

using raster::kDiffuse;
using raster::kSpecular;
using raster::kTexCoord;

// For row vectors the product applies a first, then b. out is written while a and b are still
// being read, so it must not share storage with either.
void Mul4(const D3DMATRIX& a, const D3DMATRIX& b, float out[4][4]) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0.0f;
      for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
      out[i][j] = s;
    }
}

D3DMATRIX FromArray(const float m[4][4]) {
  D3DMATRIX r;
  std::memcpy(r.m, m, sizeof r.m);
  return r;
}

// Row vector times matrix.
inline void Transform4(const float v[4], const float m[4][4], float out[4]) {
  // v and out must be different arrays: out[0] is stored before the later columns read v[0].
  // Translation sits in row 3, so v[3] = 0 leaves it out.
  for (int j = 0; j < 4; ++j) out[j] = v[0] * m[0][j] + v[1] * m[1][j] + v[2] * m[2][j] + v[3] * m[3][j];
}

inline float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

inline void Normalize(float* v) {
  float l = std::sqrt(Dot(v, v));
  // A zero vector stays zero instead of becoming NaN; a vertex without a normal relies on this
  // when its zero N is used.
  if (l > 0.0f) {
    v[0] /= l;
    v[1] /= l;
    v[2] /= l;
  }
}

inline void ColorOf(const D3DCOLORVALUE& c, float out[4]) {
  out[0] = c.r;
  out[1] = c.g;
  out[2] = c.b;
  out[3] = c.a;
}

inline float Sat(float f) { return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f); }

// Takes a packed 0xAARRGGBB colour to red-first floats: 0xFF804000 gives about (0.50, 0.25, 0, 1).
// The memcpy lets p have any alignment.
void ReadColor(const uint8_t* p, float out[4]) {
  uint32_t c;
  std::memcpy(&c, p, 4);
  out[0] = ((c >> 16) & 0xFF) / 255.0f;
  out[1] = ((c >> 8) & 0xFF) / 255.0f;
  out[2] = (c & 0xFF) / 255.0f;
  out[3] = (c >> 24) / 255.0f;
}

// Clip planes: dot of (x, y, z, w) with each is >= 0 inside. The sides sit
// at a guard band well outside the viewport; the rasteriser scissors.
constexpr float kGuard = 8.0f;
// Planes 0 and 1 keep 0 <= z <= w, planes 2 to 5 are the guard band, and the last keeps w
// positive. At w = 1 the band lets x run from -8 to 8, while the viewport itself covers -1 to 1.
constexpr int kPlanes = 7;
inline float PlaneDistance(int p, const float* c) {
  switch (p) {
    case 0: return c[2];
    case 1: return c[3] - c[2];
    case 2: return c[0] + kGuard * c[3];
    case 3: return kGuard * c[3] - c[0];
    case 4: return c[1] + kGuard * c[3];
    case 5: return kGuard * c[3] - c[1];
    // The point (0, 0, 0, 0) satisfies every other plane, so without this one Project could divide
    // by a zero w.
    default: return c[3] - 1e-6f;
  }
}

}  // namespace

// Walks the components in the order they lie in memory, with off as the running byte offset, which
// ends as the stride. Position, normal and one two-float texture set give normal at 12, texture at
// 24 and stride 32. On false the layout may be partly filled.
bool ParseFvf(DWORD fvf, FvfLayout* l) {
  *l = FvfLayout{};
  if (fvf & (D3DFVF_RESERVED0 | D3DFVF_RESERVED2)) return false;
  UINT off = 0;
  switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ: off = 12; break;
    case D3DFVF_XYZRHW: off = 16; l->rhw = true; break;
    case D3DFVF_XYZB1: off = 16; break;  // blend weights are read past, not used
    case D3DFVF_XYZB2: off = 20; break;
    case D3DFVF_XYZB3: off = 24; break;
    case D3DFVF_XYZB4: off = 28; break;
    case D3DFVF_XYZB5: off = 32; break;
    default: return false;
  }
  if (fvf & D3DFVF_NORMAL) {
    // A position that is already on the screen is not lit, so a normal beside it is refused.
    if (l->rhw) return false;
    l->has_normal = true;
    l->normal = off;
    off += 12;
  }
  if (fvf & D3DFVF_PSIZE) off += 4;
  if (fvf & D3DFVF_DIFFUSE) {
    l->has_diffuse = true;
    l->diffuse = off;
    off += 4;
  }
  if (fvf & D3DFVF_SPECULAR) {
    l->has_specular = true;
    l->specular = off;
    off += 4;
  }
  l->tex_count = (int)((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
  // The count field can hold more than the eight sets the layout arrays have room for, so this
  // must come before the loop that fills them.
  if (l->tex_count > 8) return false;
  for (int i = 0; i < l->tex_count; ++i) {
    // Each set has a two-bit size code from bit 16 up, and the codes are not in order of size: 0
    // means two floats and 3 means one.
    static const int kDims[4] = {2, 3, 4, 1};
    int dim = kDims[(fvf >> (16 + 2 * i)) & 3];
    l->tex[i] = off;
    l->tex_dim[i] = dim;
    off += 4u * (UINT)dim;
  }
  l->stride = off;
  return true;
}

void FetchFvf(const FvfLayout& l, const uint8_t* p, FetchedVertex* v) {
  std::memcpy(v->pos, p, l.rhw ? 16 : 12);
  if (!l.rhw) v->pos[3] = 1.0f;
  v->rhw = l.rhw;
  // The assignment inside the condition is intended. When a component is absent only its flag is
  // written and the old value stays, so readers must test the flag first.
  if ((v->has_normal = l.has_normal)) std::memcpy(v->normal, p + l.normal, 12);
  if ((v->has_diffuse = l.has_diffuse)) ReadColor(p + l.diffuse, v->diffuse);
  if ((v->has_specular = l.has_specular)) ReadColor(p + l.specular, v->specular);
  v->tex_count = l.tex_count;
  for (int i = 0; i < l.tex_count; ++i) {
    float* t = v->tex[i];
    // tex has no initial value, so the coordinates that a set of fewer than four floats lacks are
    // zeroed here.
    t[0] = t[1] = t[2] = t[3] = 0.0f;
    std::memcpy(t, p + l.tex[i], 4u * (UINT)l.tex_dim[i]);
    v->tex_dim[i] = l.tex_dim[i];
  }
}

void RegistersToVertex(const float r[16][4], const bool present[16], FetchedVertex* v) {
  std::memcpy(v->pos, r[D3DVSDE_POSITION], 16);
  if ((v->has_normal = present[D3DVSDE_NORMAL])) std::memcpy(v->normal, r[D3DVSDE_NORMAL], 12);
  if ((v->has_diffuse = present[D3DVSDE_DIFFUSE])) std::memcpy(v->diffuse, r[D3DVSDE_DIFFUSE], 16);
  if ((v->has_specular = present[D3DVSDE_SPECULAR])) std::memcpy(v->specular, r[D3DVSDE_SPECULAR], 16);
  v->tex_count = 0;
  for (int i = 0; i < 8; ++i) {
    // A set the declaration skips reads as none: zero, of no dimension.
    bool given = present[D3DVSDE_TEXCOORD0 + i];
    if (given)
      std::memcpy(v->tex[i], r[D3DVSDE_TEXCOORD0 + i], 16);
    else
      std::memset(v->tex[i], 0, 16);
    // A given set counts as two-dimensional whatever its declared type, which makes
    // TextureCoordinates put 1 in the third place before a texture matrix.
    v->tex_dim[i] = given ? 2 : 0;
    // The count is one past the highest set given, so gaps lie inside it: with sets 0 and 2 given
    // it is 3, and set 1 reads as zeros.
    if (given) v->tex_count = i + 1;
  }
}

namespace {

using Setup = VertexStage::Setup;

// The position in view space, and the normal turned by the inverse
// transpose of the world-view matrix (normalised when asked).
void EyeSpace(const Setup& k, const FetchedVertex& in, float P[4], float N[3]) {
  Transform4(in.pos, k.wv, P);
  // N keeps the zeros the caller put there, so lights add ambient but no diffuse or specular to a
  // vertex without a normal.
  if (!in.has_normal) return;
  for (int j = 0; j < 3; ++j)
    N[j] = in.normal[0] * k.normal[0][j] + in.normal[1] * k.normal[1][j] + in.normal[2] * k.normal[2][j];
  if (k.normalize) Normalize(N);
}

// Without lighting the vertex keeps its own colours (white without any).
void UnlitColours(const FetchedVertex& in, float* a) {
  std::memcpy(a + kDiffuse, in.has_diffuse ? in.diffuse : FetchedVertex{}.diffuse, 16);
  // Without a specular colour the slots keep the zeros Process wrote first.
  if (in.has_specular) std::memcpy(a + kSpecular, in.specular, 16);
}

// A material colour from the vertex's colours or the material, by the
// source render state.
void MaterialColour(const Setup& k, const FetchedVertex& in, DWORD rs, const D3DCOLORVALUE& m, float out[4]) {
  // A source that names a colour the vertex does not carry falls back to the material, as does
  // every source when color_vertex is off.
  DWORD src = k.s->render[rs];
  if (k.color_vertex && src == D3DMCS_COLOR1 && in.has_diffuse)
    std::memcpy(out, in.diffuse, 16);
  else if (k.color_vertex && src == D3DMCS_COLOR2 && in.has_specular)
    std::memcpy(out, in.specular, 16);
  else
    ColorOf(m, out);
}

// What one light adds to the ambient, diffuse and specular sums at the
// view-space point P with normal N seen from V.
void AddLight(const Setup& k, const VertexStage::Light& l, const float P[4], const float N[3], const float V[3],
              float amb[3], float dif[3], float spe[3]) {
  float L[3], atten = 1.0f, spot = 1.0f;
  if (l.l.Type == D3DLIGHT_DIRECTIONAL) {
    // dir points away from the light, while L must point from the vertex towards it.
    L[0] = -l.dir[0];
    L[1] = -l.dir[1];
    L[2] = -l.dir[2];
  } else {
    float D[3] = {l.pos[0] - P[0], l.pos[1] - P[1], l.pos[2] - P[2]};
    float d = std::sqrt(Dot(D, D));
    // Beyond its range a light adds nothing at all, not even its ambient part.
    if (d > l.l.Range) return;
    L[0] = D[0];
    L[1] = D[1];
    L[2] = D[2];
    Normalize(L);
    // No attenuation factors at all counts as none.
    float den = l.l.Attenuation0 + l.l.Attenuation1 * d + l.l.Attenuation2 * d * d;
    atten = den > 0.0f ? 1.0f / den : 1.0f;
    if (l.l.Type == D3DLIGHT_SPOT) {
      // rho is the cosine of the angle between the spot's axis and the ray to the vertex, so a
      // larger value is nearer the axis. Outside cos_phi the factor is 0, inside cos_theta it
      // stays 1, and between them it ramps: with cosines 0.5 and 0.9, rho 0.7 gives 0.5, or 0.25
      // with Falloff 2.
      float rho = -Dot(L, l.dir);
      if (rho <= l.cos_phi)
        spot = 0.0f;
      else if (rho <= l.cos_theta)
        spot = l.l.Falloff == 1.0f || l.cos_theta == l.cos_phi
                   ? (rho - l.cos_phi) / (l.cos_theta - l.cos_phi)
                   : std::pow((rho - l.cos_phi) / (l.cos_theta - l.cos_phi), l.l.Falloff);
    }
  }
  float f = atten * spot;
  amb[0] += l.l.Ambient.r * f;
  amb[1] += l.l.Ambient.g * f;
  amb[2] += l.l.Ambient.b * f;
  float nl = Dot(N, L);
  // A surface facing away gets no diffuse or specular, but the ambient part has already been added
  // above.
  if (nl <= 0.0f) return;
  dif[0] += l.l.Diffuse.r * nl * f;
  dif[1] += l.l.Diffuse.g * nl * f;
  dif[2] += l.l.Diffuse.b * nl * f;
  if (!k.specular) return;
  float H[3] = {L[0] + V[0], L[1] + V[1], L[2] + V[2]};
  Normalize(H);
  float nh = Dot(N, H);
  if (nh <= 0.0f) return;
  // A power of 0 gives the full highlight wherever nh is positive, without calling pow.
  float p = k.s->material.Power > 0.0f ? std::pow(nh, k.s->material.Power) : 1.0f;
  spe[0] += l.l.Specular.r * p * f;
  spe[1] += l.l.Specular.g * p * f;
  spe[2] += l.l.Specular.b * p * f;
}

// The lit diffuse and specular colours: emissive, ambient, and every
// enabled light on the material.
void LightVertex(const Setup& k, const FetchedVertex& in, const float P[4], const float N[3], float* a) {
  const D3DMATERIAL8& mat = k.s->material;
  float md[4], ma[4], ms[4], me[4];
  MaterialColour(k, in, D3DRS_DIFFUSEMATERIALSOURCE, mat.Diffuse, md);
  MaterialColour(k, in, D3DRS_AMBIENTMATERIALSOURCE, mat.Ambient, ma);
  MaterialColour(k, in, D3DRS_SPECULARMATERIALSOURCE, mat.Specular, ms);
  MaterialColour(k, in, D3DRS_EMISSIVEMATERIALSOURCE, mat.Emissive, me);
  float amb[3] = {k.ambient[0], k.ambient[1], k.ambient[2]}, dif[3] = {0, 0, 0}, spe[3] = {0, 0, 0};
  // Without a local viewer every vertex is seen from the same direction, back along the view-space
  // z axis.
  float V[3] = {0, 0, -1};
  if (k.local_viewer) {
    V[0] = -P[0];
    V[1] = -P[1];
    V[2] = -P[2];
    Normalize(V);
  }
  for (const VertexStage::Light& l : k.lights) AddLight(k, l, P, N, V, amb, dif, spe);
  for (int j = 0; j < 3; ++j) {
    a[kDiffuse + j] = Sat(me[j] + ma[j] * amb[j] + md[j] * dif[j]);
    if (k.specular) a[kSpecular + j] = Sat(ms[j] * spe[j]);
  }
  // Alpha comes from the diffuse source alone; neither the lights nor the ambient sum changes it.
  a[kDiffuse + 3] = Sat(md[3]);
}

// The vertex fog factor from the distance in view space (along z, or the
// range); 1 (no fog) unless vertex fog is on.
float VertexFog(const Setup& k, const float P[4]) {
  const DWORD* r = k.s->render;
  DWORD fog_mode = r[D3DRS_FOGVERTEXMODE];
  // Table fog takes precedence: when it is on the vertex factor stays 1, so fog is not applied
  // twice.
  if (!r[D3DRS_FOGENABLE] || r[D3DRS_FOGTABLEMODE] != D3DFOG_NONE || fog_mode == D3DFOG_NONE) return 1.0f;
  float d = r[D3DRS_RANGEFOGENABLE] ? std::sqrt(Dot(P, P)) : P[2];
  // Render states are DWORDs, and these hold the bit patterns of floats.
  float start = BitsFloat(r[D3DRS_FOGSTART]), end = BitsFloat(r[D3DRS_FOGEND]);
  float density = BitsFloat(r[D3DRS_FOGDENSITY]);
  float f = 1.0f;
  // Linear fog with start 10 and end 50 gives 0.75 at distance 20. Equal start and end would
  // divide by zero, so that case becomes a step at end. Distances outside the range go past 0 or 1
  // and are clamped by Sat below.
  if (fog_mode == D3DFOG_LINEAR)
    f = end == start ? (d < end ? 1.0f : 0.0f) : (end - d) / (end - start);
  else if (fog_mode == D3DFOG_EXP)
    f = std::exp(-density * d);
  else if (fog_mode == D3DFOG_EXP2)
    f = std::exp(-(density * d) * (density * d));
  return Sat(f);
}

// Stage st's texture coordinates: the vertex's own set the stage names, or
// one made from the view-space normal, position or reflection, then the
// stage's texture matrix when it has one.
void TextureCoordinates(const Setup& k, int st, const FetchedVertex& in, const float P[4], const float N[3],
                        float* a) {
  const DWORD* ts = k.s->stage[st];
  DWORD index = ts[D3DTSS_TEXCOORDINDEX];
  float t[4] = {0, 0, 0, 0};
  int dims = 2;
  // The upper half of the index chooses how coordinates are made, the lower half names the
  // vertex's set.
  switch (index & 0xFFFF0000u) {
    case D3DTSS_TCI_CAMERASPACENORMAL:
      std::memcpy(t, N, 12);
      dims = 3;
      break;
    case D3DTSS_TCI_CAMERASPACEPOSITION:
      std::memcpy(t, P, 12);
      dims = 3;
      break;
    case D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR: {
      float E[3] = {P[0], P[1], P[2]};
      Normalize(E);
      float ne = Dot(N, E);
      for (int j = 0; j < 3; ++j) t[j] = E[j] - 2.0f * ne * N[j];
      dims = 3;
      break;
    }
    default: {
      int i = (int)(index & 0xFFFF);
      // A set the vertex does not have reads as (0, 0) with two dimensions.
      if (i < in.tex_count) {
        std::memcpy(t, in.tex[i], 16);
        dims = in.tex_dim[i];
      }
      break;
    }
  }
  DWORD flags = ts[D3DTSS_TEXTURETRANSFORMFLAGS];
  DWORD count = flags & 0xFF;
  if (count >= D3DTTFF_COUNT1 && count <= D3DTTFF_COUNT4) {
    // The coordinates padded with 1 after the last one given, then the
    // stage's texture matrix.
    float v[4] = {t[0], t[1], t[2], t[3]};
    // Two given coordinates become (u, v, 1, 0), so a 2D translation is taken from the third row
    // of the matrix, not the fourth. Three become (x, y, z, 1) and use the fourth.
    if (dims < 4) v[dims] = 1.0f;
    for (int j = dims + 1; j < 4; ++j) v[j] = 0.0f;
    float r[4];
    Transform4(v, reinterpret_cast<const float(*)[4]>(k.s->texture[st].m), r);
    // The last counted coordinate is the divisor: with count 3, r[2] divides the first two. A zero
    // divisor leaves them undivided.
    if ((flags & D3DTTFF_PROJECTED) && r[count - 1] != 0.0f) {
      r[0] /= r[count - 1];
      r[1] /= r[count - 1];
    }
    t[0] = r[0];
    t[1] = r[1];
  }
  a[kTexCoord + 2 * st] = t[0];
  a[kTexCoord + 2 * st + 1] = t[1];
}

// The common lit state for a vertex without colours of its own: the normal
// only, each directional light's diffuse term on the precomputed base.
void LightDirectional(const Setup& k, const FetchedVertex& in, float N[3], float* a) {
  // N is handed back because coordinates made from the normal still need it. The sums run in the
  // same order as in LightVertex, so both paths give the same bits.
  if (in.has_normal) {
    for (int j = 0; j < 3; ++j)
      N[j] = in.normal[0] * k.normal[0][j] + in.normal[1] * k.normal[1][j] + in.normal[2] * k.normal[2][j];
    if (k.normalize) Normalize(N);
  }
  float dif[3] = {0, 0, 0};
  for (size_t i = 0; i < k.lights.size(); ++i) {
    // to_light runs parallel to lights, so one index serves both.
    const float* L = k.to_light[i].data();
    float nl = Dot(N, L);
    if (nl <= 0.0f) continue;
    const D3DCOLORVALUE& d = k.lights[i].l.Diffuse;
    dif[0] += d.r * nl;
    dif[1] += d.g * nl;
    dif[2] += d.b * nl;
  }
  for (int j = 0; j < 3; ++j) a[kDiffuse + j] = Sat(k.base[j] + k.md[j] * dif[j]);
  a[kDiffuse + 3] = Sat(k.md[3]);
}

// Whether the common lit state holds: what LightDirectional leaves out is
// all off.
bool DirectionalOnly(const Setup& k) {
  // Process never fills the view-space position on the short path, so anything that reads it must
  // be ruled out here. Coordinates made from the normal are allowed, as LightDirectional supplies
  // it.
  if (!k.lighting || k.specular || k.fog) return false;
  for (const VertexStage::Light& l : k.lights)
    if (l.l.Type != D3DLIGHT_DIRECTIONAL) return false;
  for (int st = 0; st < k.stages; ++st) {
    DWORD tci = k.s->stage[st][D3DTSS_TEXCOORDINDEX] & 0xFFFF0000u;
    if (tci == D3DTSS_TCI_CAMERASPACEPOSITION || tci == D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR) return false;
  }
  return true;
}

// The material colours and the ambient sum of the common lit state, as
// LightVertex works them out for a vertex that takes the material's.
void PrecomputeDirectional(Setup& k) {
  const D3DMATERIAL8& mat = k.s->material;
  float ma[4], me[4];
  ColorOf(mat.Diffuse, k.md);
  ColorOf(mat.Ambient, ma);
  ColorOf(mat.Emissive, me);
  float amb[3] = {k.ambient[0], k.ambient[1], k.ambient[2]};
  for (const VertexStage::Light& l : k.lights) {
    // A directional light is neither attenuated nor a spot: its factor is 1.
    amb[0] += l.l.Ambient.r * 1.0f;
    amb[1] += l.l.Ambient.g * 1.0f;
    amb[2] += l.l.Ambient.b * 1.0f;
    // Appends in light order, so to_light must be empty on entry; Set clears it. dir is already
    // normalised, so L needs no further work.
    k.to_light.push_back({-l.dir[0], -l.dir[1], -l.dir[2]});
  }
  for (int j = 0; j < 3; ++j) k.base[j] = me[j] + ma[j] * amb[j];
}

}  // namespace

VertexStage::VertexStage(const DeviceState& s, int stages) { Set(s, stages); }

void VertexStage::Set(const DeviceState& s, int stages) {
  Setup& k = setup_;
  k.s = &s;
  k.stages = stages;
  for (int st = 0; st < stages; ++st) k.tex_set[st] = s.stage[st][D3DTSS_TEXCOORDINDEX] & 0xFFFF;
  // clear keeps the capacity, so setting up again for another draw can reuse the memory.
  k.lights.clear();
  k.to_light.clear();
  Mul4(s.world[0], s.view, k.wv);
  Mul4(FromArray(k.wv), s.projection, k.wvp);
  // Normals go through the inverse transpose of the world-view 3x3.
  float a = k.wv[0][0], b = k.wv[0][1], c = k.wv[0][2], d = k.wv[1][0], e = k.wv[1][1], f = k.wv[1][2],
        g = k.wv[2][0], h = k.wv[2][1], i = k.wv[2][2];
  float det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
  // A singular matrix gives all-zero normals rather than infinities. For a scale of 2 along x, det
  // is 2 and the rows below come to 0.5, 1 and 1 on the diagonal, which keeps normals
  // perpendicular to the stretched surface.
  float inv = det != 0.0f ? 1.0f / det : 0.0f;
  // (M^-1)^T: the cofactor matrix divided by the determinant.
  k.normal[0][0] = (e * i - f * h) * inv;
  k.normal[0][1] = -(d * i - f * g) * inv;
  k.normal[0][2] = (d * h - e * g) * inv;
  k.normal[1][0] = -(b * i - c * h) * inv;
  k.normal[1][1] = (a * i - c * g) * inv;
  k.normal[1][2] = -(a * h - b * g) * inv;
  k.normal[2][0] = (b * f - c * e) * inv;
  k.normal[2][1] = -(a * f - c * d) * inv;
  k.normal[2][2] = (a * e - b * d) * inv;

  k.lighting = s.render[D3DRS_LIGHTING] != FALSE;
  k.specular = s.render[D3DRS_SPECULARENABLE] != FALSE;
  k.normalize = s.render[D3DRS_NORMALIZENORMALS] != FALSE;
  k.local_viewer = s.render[D3DRS_LOCALVIEWER] != FALSE;
  k.color_vertex = s.render[D3DRS_COLORVERTEX] != FALSE;
  k.fog = s.render[D3DRS_FOGENABLE] != FALSE;
  DWORD amb = s.render[D3DRS_AMBIENT];
  k.ambient[0] = ((amb >> 16) & 0xFF) / 255.0f;
  k.ambient[1] = ((amb >> 8) & 0xFF) / 255.0f;
  k.ambient[2] = (amb & 0xFF) / 255.0f;
  k.ambient[3] = (amb >> 24) / 255.0f;
  // Cleared before the early return, because a reused Setup would otherwise keep the answer of the
  // previous draw.
  k.directional_only = false;
  if (!k.lighting) return;
  for (const auto& [index, slot] : s.lights) {
    if (!slot.enabled) continue;
    Light l;
    l.l = slot.light;
    // w is 1 for the position and 0 for the direction, so the view's translation moves only the
    // position.
    float p[4] = {slot.light.Position.x, slot.light.Position.y, slot.light.Position.z, 1.0f};
    float dv[4] = {slot.light.Direction.x, slot.light.Direction.y, slot.light.Direction.z, 0.0f};
    float tp[4], td[4];
    Transform4(p, reinterpret_cast<const float(*)[4]>(s.view.m), tp);
    Transform4(dv, reinterpret_cast<const float(*)[4]>(s.view.m), td);
    std::memcpy(l.pos, tp, 12);
    std::memcpy(l.dir, td, 12);
    Normalize(l.dir);
    // Theta and Phi are full cone angles, while the spot test measures from the axis, hence the
    // halves.
    l.cos_theta = std::cos(slot.light.Theta * 0.5f);
    l.cos_phi = std::cos(slot.light.Phi * 0.5f);
    k.lights.push_back(l);
  }
  // Both calls read the light list, so they must follow the loop that fills it.
  k.directional_only = DirectionalOnly(k);
  if (k.directional_only) PrecomputeDirectional(k);
}

void VertexStage::Process(const FetchedVertex& in, ClipVertex* out) const {
  const Setup& k = setup_;
  Transform4(in.pos, k.wvp, out->clip);
  float* a = out->a;
  // The paths below write only the attributes they produce, so the rest must start at zero.
  for (int i = 0; i < raster::kMaxAttributes; ++i) a[i] = 0.0f;
  // View space is needed for lighting, fog and made texture coordinates.
  float P[4] = {0, 0, 0, 0}, N[3] = {0, 0, 0};
  // The precomputed base assumes material colours. A vertex with colours of its own may replace
  // them through the source states, so it takes the general path while color_vertex is on.
  if (k.directional_only && !(k.color_vertex && (in.has_diffuse || in.has_specular))) {
    LightDirectional(k, in, N, a);
    a[raster::kFog] = 1.0f;
    for (int st = 0; st < k.stages; ++st) TextureCoordinates(k, st, in, P, N, a);
    return;
  }
  if (k.lighting || k.stages > 0 || k.fog) EyeSpace(k, in, P, N);
  if (k.lighting)
    LightVertex(k, in, P, N, a);
  else
    UnlitColours(in, a);
  a[raster::kFog] = VertexFog(k, P);
  for (int st = 0; st < k.stages; ++st) TextureCoordinates(k, st, in, P, N, a);
}

bool InsideVolume(const float c[4]) {
  // Written as a negated >= so that a NaN distance counts as outside.
  for (int p = 0; p < kPlanes; ++p)
    if (!(PlaneDistance(p, c) >= 0.0f)) return false;
  return true;
}

// Each plane works on the segment as the planes before it left it. On false the ends may already
// have been moved.
bool ClipLine(ClipVertex& a, ClipVertex& b, int n) {
  for (int p = 0; p < kPlanes; ++p) {
    float da = PlaneDistance(p, a.clip), db = PlaneDistance(p, b.clip);
    if (da < 0.0f && db < 0.0f) return false;
    if (da >= 0.0f && db >= 0.0f) continue;
    // t is measured from a whichever end moves: distances 3 and -1 give 0.75. The signs differ
    // here, so the divisor is not zero.
    float t = da / (da - db);
    ClipVertex& moved = da < 0.0f ? a : b;
    ClipVertex from = a;
    for (int k = 0; k < 4; ++k) moved.clip[k] = from.clip[k] + (b.clip[k] - from.clip[k]) * t;
    for (int k = 0; k < n; ++k) moved.a[k] = from.a[k] + (b.a[k] - from.a[k]) * t;
  }
  return true;
}

// v must have passed the clip planes, as w is divided by here. Only the first n attributes are
// copied.
raster::Vertex Project(const ClipVertex& v, int n, const D3DVIEWPORT8& vp) {
  raster::Vertex o;
  float rhw = 1.0f / v.clip[3];
  // In a viewport 640 wide at X = 0, x/w = 0.5 lands at 480. The next line subtracts instead,
  // because screen y grows downwards.
  o.x = (float)vp.X + (1.0f + v.clip[0] * rhw) * (float)vp.Width * 0.5f;
  o.y = (float)vp.Y + (1.0f - v.clip[1] * rhw) * (float)vp.Height * 0.5f;
  o.z = vp.MinZ + v.clip[2] * rhw * (vp.MaxZ - vp.MinZ);
  o.rhw = rhw;
  std::memcpy(o.a, v.a, sizeof(float) * (size_t)n);
  return o;
}

void ClipAndProject(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, int n, const D3DVIEWPORT8& vp,
                    raster::VertexList& out, raster::IndexList& tris) {
  // Cutting a convex polygon by a plane adds at most one vertex, so a triangle reaches no more
  // than 3 + 7 = 10 and the 16 entries suffice.
  ClipVertex buf[2][16];
  int count = 3;
  buf[0][0] = a;
  buf[0][1] = b;
  buf[0][2] = c;
  int cur = 0;
  // Each plane reads one buffer and writes the other, then they swap roles. A polygon wholly
  // outside a plane leaves count at 0 and ends the loop.
  for (int p = 0; p < kPlanes && count > 0; ++p) {
    ClipVertex* src = buf[cur];
    ClipVertex* dst = buf[1 - cur];
    int m = 0;
    for (int i = 0; i < count; ++i) {
      const ClipVertex& s = src[i];
      const ClipVertex& e = src[(i + 1) % count];
      float ds = PlaneDistance(p, s.clip), de = PlaneDistance(p, e.clip);
      if (ds >= 0.0f && m < 16) dst[m++] = s;
      // An edge that crosses the plane gives one new vertex, placed between its ends, so the order
      // round the polygon and its winding are kept.
      if ((ds >= 0.0f) != (de >= 0.0f) && m < 16) {
        float t = ds / (ds - de);
        ClipVertex& r = dst[m++];
        for (int k = 0; k < 4; ++k) r.clip[k] = s.clip[k] + (e.clip[k] - s.clip[k]) * t;
        for (int k = 0; k < n; ++k) r.a[k] = s.a[k] + (e.a[k] - s.a[k]) * t;
      }
    }
    count = m;
    cur = 1 - cur;
  }
  if (count < 3) return;
  // out may already hold vertices of earlier triangles, so the indices start from its present
  // size.
  uint32_t first = (uint32_t)out.size();
  for (int i = 0; i < count; ++i) out.push_back(Project(buf[cur][i], n, vp));
  // The polygon is convex, so a fan from its first vertex covers it: five vertices give (0,1,2),
  // (0,2,3) and (0,3,4).
  for (int i = 1; i + 1 < count; ++i) {
    tris.push_back(first);
    tris.push_back(first + (uint32_t)i);
    tris.push_back(first + (uint32_t)i + 1);
  }
}

}  // namespace platform::d3d8
