// One draw call: vertices through the fixed-function vertex stage (or a
// vertex shader), primitives assembled and clipped, triangles to the
// rasteriser with the pixel state of the moment.
#include <algorithm>
#include <cstring>

#include "d3d8/device.h"
#include "d3d8/primitives.h"
#include "d3d8/vertex_processing.h"
#include "d3d8/vs_interpreter.h"

namespace platform::d3d8 {
namespace {

using raster::kDiffuse;
using raster::kSpecular;
using raster::kTexCoord;

// Past the caps' MaxVertexIndex.
constexpr size_t kMaxVertexRange = 0x01000000;

inline float Sat(float f) { return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f); }

// How the draw's vertices are read: through a vertex shader's declaration,
// or by the vertex format, either transformed here or given in screen space.
struct VertexInput {
  const VertexShader* shader = nullptr;
  FvfLayout fvf;
  bool pretransformed = false;
};

// Where vertex k of the primitives comes from: first + k, or base + index k
// when indices are given.
struct VertexNumbers {
  const void* indices;
  D3DFORMAT format;
  UINT first, base;
  size_t operator()(UINT k) const {
    if (!indices) return (size_t)first + k;
    if (format == D3DFMT_INDEX32) return (size_t)base + static_cast<const uint32_t*>(indices)[k];
    return (size_t)base + static_cast<const uint16_t*>(indices)[k];
  }
};

// Everything one draw works on. The vertices used lie in lo..hi of the
// streams; each is read and transformed once (done), and projected to the
// screen once when a primitive takes it whole (projected: its index in out).
struct DrawContext {
  DrawContext(const DeviceState& s, const raster::PixelState& p, const VertexInput& in, const StreamView* st,
              const VertexStage& vs, VertexNumbers numbers)
      : state(s), ps(p), input(in), streams(st), stage(vs), number(numbers) {}

  const DeviceState& state;
  const raster::PixelState& ps;
  const VertexInput& input;
  const StreamView* streams;
  const VertexStage& stage;
  VertexNumbers number;
  size_t lo = 0, hi = 0;
  std::vector<ClipVertex> clip;
  std::vector<uint8_t> done;
  std::vector<uint8_t> outcode;
  std::vector<int32_t> projected;
  std::vector<raster::Vertex> out;
  std::vector<uint32_t> tris;

  bool InRange(size_t v) const { return v >= lo && v <= hi; }
};

// The vertex shader in use, or the vertex format's layout; false when the
// draw cannot be made with them.
bool ChooseVertexInput(DWORD handle, const std::map<DWORD, std::unique_ptr<VertexShader>>& shaders,
                       const StreamView& stream0, VertexInput* in) {
  if (handle & 1u) {
    auto it = shaders.find(handle);
    if (it == shaders.end()) return false;
    in->shader = it->second.get();
    return true;
  }
  if (!ParseFvf(handle, &in->fvf) || stream0.stride < in->fvf.stride || stream0.stride == 0) return false;
  in->pretransformed = in->fvf.rhw;
  return true;
}

// How many whole vertices the streams hold for the input; SIZE_MAX (no
// limit) never comes back, and 0 when a declared stream is missing.
bool StreamCapacity(const VertexInput& in, const StreamView* streams, size_t* capacity) {
  *capacity = SIZE_MAX;
  if (!in.shader) {
    const StreamView& s = streams[0];
    *capacity = s.size >= in.fvf.stride ? (s.size - in.fvf.stride) / s.stride + 1 : 0;
    return true;
  }
  for (const VertexElement& e : in.shader->elements) {
    const StreamView& sv = streams[e.stream];
    if (!sv.data || sv.stride == 0) return false;
    size_t need = e.offset + DeclTypeSize(e.type);
    *capacity = std::min(*capacity, sv.size >= need ? (sv.size - need) / sv.stride + 1 : 0);
  }
  return true;
}

// The lowest and highest vertex the primitives use, the highest cut to the
// streams.
void UsedVertexRange(UINT corners, const VertexNumbers& number, size_t capacity, size_t* lo, size_t* hi) {
  *lo = SIZE_MAX;
  *hi = 0;
  for (UINT k = 0; k < corners; ++k) {
    size_t v = number(k);
    *lo = std::min(*lo, v);
    *hi = std::max(*hi, v);
  }
  if (*lo < capacity) *hi = std::min(*hi, capacity - 1);
}

// Screen-space vertices: position as given; colours and texture coordinates
// pass.
void PassPretransformed(const DrawContext& c, const FetchedVertex& fv, ClipVertex* cv) {
  std::memcpy(cv->clip, fv.pos, 16);
  for (int i = 0; i < raster::kMaxAttributes; ++i) cv->a[i] = 0.0f;
  std::memcpy(cv->a + kDiffuse, fv.diffuse, 16);
  if (fv.has_specular) std::memcpy(cv->a + kSpecular, fv.specular, 16);
  cv->a[raster::kFog] = fv.has_specular ? fv.specular[3] : 1.0f;
  for (int s = 0; s < c.ps.stage_count; ++s) {
    UINT ti = c.state.stage[s][D3DTSS_TEXCOORDINDEX] & 0xFFFF;
    if ((int)ti < fv.tex_count) {
      cv->a[kTexCoord + 2 * s] = fv.tex[ti][0];
      cv->a[kTexCoord + 2 * s + 1] = fv.tex[ti][1];
    }
  }
}

// A vertex through the declaration: by the fixed-function stage when the
// shader has no function, else by running it.
void ShadeDeclared(const DrawContext& c, size_t v, ClipVertex* cv) {
  const VertexShader& vs = *c.input.shader;
  float regs[16][4] = {};
  bool present[16] = {};
  for (int r = 0; r < 16; ++r) regs[r][3] = 1.0f;
  for (const VertexElement& e : vs.elements) {
    const StreamView& sv = c.streams[e.stream];
    ReadDeclElement(e.type, sv.data + v * sv.stride + e.offset, regs[e.reg]);
    present[e.reg] = true;
  }
  if (vs.function.empty()) {
    FetchedVertex fv;
    RegistersToVertex(regs, present, &fv);
    c.stage.Process(fv, cv);
    return;
  }
  ShaderOutput so;
  RunVertexShader(vs, regs, c.state.constants, &so);
  std::memcpy(cv->clip, so.pos, 16);
  for (int i = 0; i < raster::kMaxAttributes; ++i) cv->a[i] = 0.0f;
  cv->a[raster::kFog] = so.fog[0];
  for (int i = 0; i < 4; ++i) {
    cv->a[kDiffuse + i] = Sat(so.color[0][i]);
    cv->a[kSpecular + i] = Sat(so.color[1][i]);
  }
  for (int s = 0; s < c.ps.stage_count; ++s) {
    UINT ti = c.state.stage[s][D3DTSS_TEXCOORDINDEX] & 7;
    cv->a[kTexCoord + 2 * s] = so.tex[ti][0];
    cv->a[kTexCoord + 2 * s + 1] = so.tex[ti][1];
  }
}

// Which planes of the view volume (and guard band) the clip-space position
// is outside of, one bit each; 0 inside.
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

// Reads and transforms vertex v, once.
void ProcessVertex(DrawContext& c, size_t v) {
  size_t slot = v - c.lo;
  if (c.done[slot]) return;
  c.done[slot] = 1;
  ClipVertex& cv = c.clip[slot];
  if (c.input.shader) {
    ShadeDeclared(c, v, &cv);
  } else {
    FetchedVertex fv;
    FetchFvf(c.input.fvf, c.streams[0].data + v * c.streams[0].stride, &fv);
    if (c.input.pretransformed) {
      PassPretransformed(c, fv, &cv);
      return;  // never clipped
    }
    c.stage.Process(fv, &cv);
  }
  c.outcode[slot] = OutCode(cv.clip);
}

// The index in out of the vertex in the slot, projected on first use.
uint32_t ScreenIndex(DrawContext& c, size_t slot) {
  if (c.projected[slot] < 0) {
    c.projected[slot] = (int32_t)c.out.size();
    if (c.input.pretransformed) {
      raster::Vertex o;
      const ClipVertex& cv = c.clip[slot];
      o.x = cv.clip[0];
      o.y = cv.clip[1];
      o.z = cv.clip[2];
      o.rhw = cv.clip[3];
      std::memcpy(o.a, cv.a, sizeof(float) * (size_t)c.ps.attributes);
      c.out.push_back(o);
    } else {
      c.out.push_back(Project(c.clip[slot], c.ps.attributes, c.state.viewport));
    }
  }
  return (uint32_t)c.projected[slot];
}

// Points, and lines clipped in homogeneous space.
void AssemblePointsAndLines(DrawContext& c, D3DPRIMITIVETYPE type, UINT count) {
  const bool points = type == D3DPT_POINTLIST;
  const int n = c.ps.attributes;
  for (UINT t = 0; t < count; ++t) {
    UINT k0 = points ? t : (type == D3DPT_LINELIST ? 2 * t : t);
    size_t v0 = c.number(k0), v1 = points ? v0 : c.number(k0 + 1);
    if (!c.InRange(v0) || !c.InRange(v1)) continue;
    ProcessVertex(c, v0);
    ProcessVertex(c, v1);
    size_t s0 = v0 - c.lo, s1 = v1 - c.lo;
    if (points) {
      if (c.input.pretransformed || c.outcode[s0] == 0) c.tris.push_back(ScreenIndex(c, s0));
      continue;
    }
    if (c.input.pretransformed || (c.outcode[s0] | c.outcode[s1]) == 0) {
      c.tris.push_back(ScreenIndex(c, s0));
      c.tris.push_back(ScreenIndex(c, s1));
      continue;
    }
    ClipVertex a = c.clip[s0], b = c.clip[s1];
    if (!ClipLine(a, b, n)) continue;
    c.tris.push_back((uint32_t)c.out.size());
    c.out.push_back(Project(a, n, c.state.viewport));
    c.tris.push_back((uint32_t)c.out.size());
    c.out.push_back(Project(b, n, c.state.viewport));
  }
}

// The vertex numbers of triangle t's corners, in an order that keeps its
// winding (every other strip triangle is turned back).
void Corners(D3DPRIMITIVETYPE type, UINT t, UINT out[3]) {
  switch (type) {
    case D3DPT_TRIANGLESTRIP:
      if (t & 1) {
        out[0] = t + 1;
        out[1] = t;
      } else {
        out[0] = t;
        out[1] = t + 1;
      }
      out[2] = t + 2;
      break;
    case D3DPT_TRIANGLEFAN:
      out[0] = t + 1;
      out[1] = t + 2;
      out[2] = 0;
      break;
    default:
      out[0] = 3 * t;
      out[1] = 3 * t + 1;
      out[2] = 3 * t + 2;
      break;
  }
}

// Triangles: those wholly outside one plane dropped, those wholly inside
// projected as they are (clearly back-facing ones culled here), the rest
// clipped; flat shading copies the first corner's colours.
void AssembleTriangles(DrawContext& c, D3DPRIMITIVETYPE type, UINT count) {
  const int n = c.ps.attributes;
  const D3DVIEWPORT8& vp = c.state.viewport;
  for (UINT t = 0; t < count; ++t) {
    UINT k[3];
    Corners(type, t, k);
    size_t v[3] = {c.number(k[0]), c.number(k[1]), c.number(k[2])};
    if (!c.InRange(v[0]) || !c.InRange(v[1]) || !c.InRange(v[2])) continue;  // outside the streams
    for (size_t x : v) ProcessVertex(c, x);
    size_t s0 = v[0] - c.lo, s1 = v[1] - c.lo, s2 = v[2] - c.lo;
    if (c.input.pretransformed) {
      c.tris.push_back(ScreenIndex(c, s0));
      c.tris.push_back(ScreenIndex(c, s1));
      c.tris.push_back(ScreenIndex(c, s2));
      continue;
    }
    if (c.outcode[s0] & c.outcode[s1] & c.outcode[s2]) continue;
    if (c.ps.flat) {
      ClipVertex b = c.clip[s1], d = c.clip[s2];
      std::memcpy(b.a, c.clip[s0].a, sizeof(float) * kTexCoord);
      std::memcpy(d.a, c.clip[s0].a, sizeof(float) * kTexCoord);
      ClipAndProject(c.clip[s0], b, d, n, vp, c.out, c.tris);
      continue;
    }
    if ((c.outcode[s0] | c.outcode[s1] | c.outcode[s2]) != 0) {
      ClipAndProject(c.clip[s0], c.clip[s1], c.clip[s2], n, vp, c.out, c.tris);
      continue;
    }
    uint32_t i0 = ScreenIndex(c, s0), i1 = ScreenIndex(c, s1), i2 = ScreenIndex(c, s2);
    // Triangles near no area are left to the rasteriser's exact test.
    if (raster::Culled(c.ps.cull, raster::TwiceSignedArea(c.out[i0], c.out[i1], c.out[i2]), 1.0f)) continue;
    c.tris.push_back(i0);
    c.tris.push_back(i1);
    c.tris.push_back(i2);
  }
}

}  // namespace

HRESULT Device::Draw(D3DPRIMITIVETYPE type, UINT count, const StreamView* streams, const void* indices,
                     D3DFORMAT index_format, UINT first, UINT base) {
  if (count > 0x000FFFFF) return D3DERR_INVALIDCALL;  // the caps' MaxPrimitiveCount
  if (cooperation_ != Cooperation::kOk || count == 0) return D3D_OK;
  const UINT corners = PrimitiveVertexCount(type, count);
  if (corners == 0) return D3DERR_INVALIDCALL;

  VertexInput input;
  size_t capacity;
  if (!ChooseVertexInput(state_.vertex_shader, shaders_, streams[0], &input) ||
      !StreamCapacity(input, streams, &capacity))
    return D3DERR_INVALIDCALL;

  raster::PixelState ps;
  FillPixelState(ps);
  VertexStage stage(state_, ps.stage_count);
  DrawContext c(state_, ps, input, streams, stage, {indices, index_format, first, base});
  UsedVertexRange(corners, c.number, capacity, &c.lo, &c.hi);
  if (c.lo >= capacity) return D3D_OK;
  const size_t range = c.hi - c.lo + 1;
  if (range > kMaxVertexRange) return D3DERR_INVALIDCALL;

  c.clip.resize(range);
  c.done.assign(range, 0);
  c.outcode.assign(range, 0);
  c.projected.assign(range, -1);
  c.out.reserve(range);
  c.tris.reserve((size_t)count * 3);

  if (type == D3DPT_POINTLIST || type == D3DPT_LINELIST || type == D3DPT_LINESTRIP) {
    AssemblePointsAndLines(c, type, count);
    renderer_->Draw(type == D3DPT_POINTLIST ? raster::Primitive::kPoints : raster::Primitive::kLines, ps,
                    std::move(c.out), std::move(c.tris));
  } else {
    AssembleTriangles(c, type, count);
    renderer_->Draw(raster::Primitive::kTriangles, ps, std::move(c.out), std::move(c.tris));
  }
  return D3D_OK;
}

}  // namespace platform::d3d8
