// One draw call: vertices through the fixed-function vertex stage (or a
// vertex shader), primitives assembled and clipped, triangles to the
// rasteriser with the pixel state of the moment.
#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "d3d8/deferred_draw.h"
#include "d3d8/device.h"
#include "d3d8/primitives.h"
#include "d3d8/vertex_batch.h"
#include "d3d8/vertex_processing.h"
#include "d3d8/vs_interpreter.h"

namespace platform::d3d8 {
namespace {

using raster::kDiffuse;
using raster::kSpecular;
using raster::kTexCoord;

// Past the caps' MaxVertexIndex.
constexpr size_t kMaxVertexRange = 0x01000000;
// Triangle lists longer than this go to the workers in pieces of this many.
constexpr UINT kPieceTriangles = 512;

size_t IndexSize(D3DFORMAT format) { return format == D3DFMT_INDEX32 ? 4 : 2; }

// The vertex numbers of a list's triangles from triangle t on.
VertexNumbers Piece(const VertexNumbers& number, UINT t) {
  VertexNumbers piece = number;
  if (number.indices)
    piece.indices = static_cast<const uint8_t*>(number.indices) + (size_t)t * 3 * IndexSize(number.format);
  else
    piece.first += 3 * t;
  return piece;
}

inline float Sat(float f) { return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f); }

// How the draw's vertices are read: through a vertex shader's declaration,
// or by the vertex format, either transformed here or given in screen space.
struct VertexInput {
  const VertexShader* shader = nullptr;
  FvfLayout fvf;
  bool pretransformed = false;
};

// Everything one draw works on. The vertices used lie in lo..hi of the
// streams; each is read, transformed and projected once, before the
// primitives are assembled, into its slot (its number - lo).
struct DrawContext {
  DrawContext(const DeviceState* s, const raster::PixelState& p, const VertexInput& in, const StreamView* st,
              const VertexStage& vs, VertexNumbers numbers, const D3DVIEWPORT8& v, raster::VertexList& o,
              raster::IndexList& t)
      : state(s), ps(p), input(in), streams(st), stage(vs), number(numbers), vp(v), out(o), tris(t) {}

  // Null for a draw made later, which goes through a four-wide kernel and
  // reads no more of the device's state.
  const DeviceState* state;
  const raster::PixelState& ps;
  const VertexInput& input;
  const StreamView* streams;
  const VertexStage& stage;
  VertexNumbers number;
  const D3DVIEWPORT8& vp;
  size_t lo = 0, hi = 0;
  bool all_in_range = false;  // every vertex number lies in lo..hi
  const uint8_t* range = nullptr;  // vertex lo of stream 0, for the kernels
  VertexKernel kernel = VertexKernel::kNone;
  VertexSlots slots{};
  // The screen vertices: one per slot, then those clipping makes.
  raster::VertexList& out;
  raster::IndexList& tris;

  bool InRange(size_t v) const { return v >= lo && v <= hi; }
  // The slot's vertex for clipping: its clip-space position and attributes.
  ClipVertex Clip(size_t slot) const {
    ClipVertex cv;
    std::memcpy(cv.clip, slots.clip[slot], 16);
    const size_t n = (size_t)ps.attributes;
    std::memcpy(cv.a, out[slot].a, sizeof(float) * n);
    std::memset(cv.a + n, 0, sizeof(float) * (raster::kMaxAttributes - n));
    return cv;
  }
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

// The lowest and highest of the indices.
void IndexRange(const uint32_t* indices, UINT corners, size_t* lo, size_t* hi) {
  uint32_t mn = indices[0], mx = indices[0];
  for (UINT k = 1; k < corners; ++k) {
    mn = std::min(mn, indices[k]);
    mx = std::max(mx, indices[k]);
  }
  *lo = mn;
  *hi = mx;
}

void IndexRange(const uint16_t* indices, UINT corners, size_t* lo, size_t* hi) {
  // Eight at a time, as signed numbers (SSE2 compares 16-bit lanes signed
  // only): the top bit flipped keeps the order.
  const __m128i flip = _mm_set1_epi16(-0x8000);
  __m128i mn = _mm_set1_epi16(0x7FFF), mx = _mm_set1_epi16(-0x8000);
  UINT k = 0;
  for (; k + 8 <= corners; k += 8) {
    const __m128i v = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(indices + k)), flip);
    mn = _mm_min_epi16(mn, v);
    mx = _mm_max_epi16(mx, v);
  }
  alignas(16) int16_t lanes_mn[8], lanes_mx[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes_mn), mn);
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes_mx), mx);
  uint16_t low = 0xFFFF, high = 0;
  for (int i = 0; i < 8; ++i) {
    low = std::min(low, (uint16_t)(lanes_mn[i] ^ -0x8000));
    high = std::max(high, (uint16_t)(lanes_mx[i] ^ -0x8000));
  }
  for (; k < corners; ++k) {
    low = std::min(low, indices[k]);
    high = std::max(high, indices[k]);
  }
  *lo = low;
  *hi = high;
}

// The lowest and highest vertex number the primitives' corners name.
void NamedVertexRange(UINT corners, const VertexNumbers& number, size_t* lo, size_t* hi) {
  if (!number.indices) {
    *lo = number.first;
    *hi = (size_t)number.first + corners - 1;
    return;
  }
  if (number.format == D3DFMT_INDEX32)
    IndexRange(static_cast<const uint32_t*>(number.indices), corners, lo, hi);
  else
    IndexRange(static_cast<const uint16_t*>(number.indices), corners, lo, hi);
  *lo += number.base;
  *hi += number.base;
}

// The named range with its highest cut to the streams; whole when it needed
// no cut.
void CutToStreams(size_t capacity, size_t* lo, size_t* hi, bool* whole) {
  *whole = *hi < capacity;
  if (*lo < capacity) *hi = std::min(*hi, capacity - 1);
}

// The lowest and highest vertex the primitives use, the highest cut to the
// streams; whole when it needed no cut.
void UsedVertexRange(UINT corners, const VertexNumbers& number, size_t capacity, size_t* lo, size_t* hi,
                     bool* whole) {
  NamedVertexRange(corners, number, lo, hi);
  CutToStreams(capacity, lo, hi, whole);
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
    const UINT ti = c.stage.setup().tex_set[s];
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
  RunVertexShader(vs, regs, c.state->constants, &so);
  std::memcpy(cv->clip, so.pos, 16);
  for (int i = 0; i < raster::kMaxAttributes; ++i) cv->a[i] = 0.0f;
  cv->a[raster::kFog] = so.fog[0];
  for (int i = 0; i < 4; ++i) {
    cv->a[kDiffuse + i] = Sat(so.color[0][i]);
    cv->a[kSpecular + i] = Sat(so.color[1][i]);
  }
  for (int s = 0; s < c.ps.stage_count; ++s) {
    UINT ti = c.state->stage[s][D3DTSS_TEXCOORDINDEX] & 7;
    cv->a[kTexCoord + 2 * s] = so.tex[ti][0];
    cv->a[kTexCoord + 2 * s + 1] = so.tex[ti][1];
  }
}

// Screen-space vertices are never clipped: each is its own screen vertex.
void StorePretransformed(DrawContext& c, size_t slot, const ClipVertex& cv) {
  raster::Vertex& o = c.out[slot];
  o.x = cv.clip[0];
  o.y = cv.clip[1];
  o.z = cv.clip[2];
  o.rhw = cv.clip[3];
  std::memcpy(o.a, cv.a, sizeof(float) * (size_t)c.ps.attributes);
  c.slots.outcode[slot] = 0;
}

void StoreTransformed(DrawContext& c, size_t slot, const ClipVertex& cv) {
  std::memcpy(c.slots.clip[slot], cv.clip, 16);
  c.slots.outcode[slot] = OutCode(cv.clip);
  c.out[slot] = Project(cv, c.ps.attributes, c.vp);
}

// Every vertex of the slots (all of the range when slots is null) read,
// transformed and projected.
void ProcessVertices(DrawContext& c, const uint32_t* slots, size_t count) {
  if (!c.input.shader && !c.input.pretransformed) {
    const StreamView& s = c.streams[0];
    TransformFvfVertices(c.stage, c.kernel, c.input.fvf, c.range, s.stride, 0, slots, count, c.ps.attributes,
                         c.vp, c.slots);
    return;
  }
  for (size_t i = 0; i < count; ++i) {
    const size_t slot = slots ? slots[i] : i, v = c.lo + slot;
    ClipVertex cv;
    if (c.input.shader) {
      ShadeDeclared(c, v, &cv);
      StoreTransformed(c, slot, cv);
    } else {
      FetchedVertex fv;
      FetchFvf(c.input.fvf, c.range + slot * c.streams[0].stride, &fv);
      PassPretransformed(c, fv, &cv);
      StorePretransformed(c, slot, cv);
    }
  }
}

// Transforms the vertices the primitives use: the whole range when the
// primitives' corners at least fill it, else only those they name (a draw of
// a few faces of a large mesh).
void ProcessUsedVertices(DrawContext& c, UINT corners, DrawScratch& scratch) {
  const size_t range = c.hi - c.lo + 1;
  if (range <= (size_t)corners) {
    ProcessVertices(c, nullptr, range);
    return;
  }
  scratch.used.assign(range, 0);
  for (UINT k = 0; k < corners; ++k) {
    size_t v = c.number(k);
    if (c.InRange(v)) scratch.used[v - c.lo] = 1;
  }
  scratch.list.clear();
  for (size_t slot = 0; slot < range; ++slot)
    if (scratch.used[slot]) scratch.list.push_back((uint32_t)slot);
  ProcessVertices(c, scratch.list.data(), scratch.list.size());
}

// Points, and lines clipped in homogeneous space.
void AssemblePointsAndLines(DrawContext& c, D3DPRIMITIVETYPE type, UINT count) {
  const bool points = type == D3DPT_POINTLIST;
  const int n = c.ps.attributes;
  const uint8_t* code = c.slots.outcode;
  for (UINT t = 0; t < count; ++t) {
    UINT k0 = points ? t : (type == D3DPT_LINELIST ? 2 * t : t);
    size_t v0 = c.number(k0), v1 = points ? v0 : c.number(k0 + 1);
    if (!c.InRange(v0) || !c.InRange(v1)) continue;
    size_t s0 = v0 - c.lo, s1 = v1 - c.lo;
    if (points) {
      if (code[s0] == 0) c.tris.push_back((uint32_t)s0);
      continue;
    }
    if ((code[s0] | code[s1]) == 0) {
      c.tris.push_back((uint32_t)s0);
      c.tris.push_back((uint32_t)s1);
      continue;
    }
    ClipVertex a = c.Clip(s0), b = c.Clip(s1);
    if (!ClipLine(a, b, n)) continue;
    c.tris.push_back((uint32_t)c.out.size());
    c.out.push_back(Project(a, n, c.vp));
    c.tris.push_back((uint32_t)c.out.size());
    c.out.push_back(Project(b, n, c.vp));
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

inline void Keep(DrawContext& c, uint32_t s0, uint32_t s1, uint32_t s2) {
  c.tris.push_back(s0);
  c.tris.push_back(s1);
  c.tris.push_back(s2);
}

// One triangle of the slots' vertices: dropped when wholly outside one plane,
// kept as it is when wholly inside (unless clearly back-facing), else
// clipped; flat shading copies the first corner's colours.
[[gnu::always_inline]] inline void AssembleTriangle(DrawContext& c, uint32_t s0, uint32_t s1, uint32_t s2) {
  const uint8_t* code = c.slots.outcode;
  if (c.input.pretransformed) {
    Keep(c, s0, s1, s2);
    return;
  }
  if (code[s0] & code[s1] & code[s2]) return;
  const int n = c.ps.attributes;
  if (c.ps.flat) {
    ClipVertex a = c.Clip(s0), b = c.Clip(s1), d = c.Clip(s2);
    std::memcpy(b.a, a.a, sizeof(float) * kTexCoord);
    std::memcpy(d.a, a.a, sizeof(float) * kTexCoord);
    ClipAndProject(a, b, d, n, c.vp, c.out, c.tris);
    return;
  }
  if ((code[s0] | code[s1] | code[s2]) != 0) {
    ClipAndProject(c.Clip(s0), c.Clip(s1), c.Clip(s2), n, c.vp, c.out, c.tris);
    return;
  }
  // Triangles near no area are left to the rasteriser's exact test.
  if (raster::Culled(c.ps.cull, raster::TwiceSignedArea(c.out[s0], c.out[s1], c.out[s2]), 1.0f)) return;
  Keep(c, s0, s1, s2);
}

// An indexed list whose every index is known to lie in the range, neither
// pretransformed nor flat: the loop the game's meshes take, with the corners
// written straight into room made for every triangle.
template <class Index>
void AssembleIndexedList(DrawContext& c, const Index* index, UINT count) {
  const uint32_t offset = (uint32_t)(c.number.base - c.lo);  // slot = index + base - lo
  const uint8_t* code = c.slots.outcode;
  const DWORD cull = c.ps.cull;
  size_t kept = c.tris.size();
  c.tris.resize(kept + (size_t)count * 3);
  uint32_t* w = c.tris.data() + kept;
  const raster::Vertex* v = c.out.data();
  for (UINT t = 0; t < count; ++t, index += 3) {
    const uint32_t s0 = index[0] + offset, s1 = index[1] + offset, s2 = index[2] + offset;
    const uint8_t c0 = code[s0], c1 = code[s1], c2 = code[s2];
    if (c0 & c1 & c2) continue;
    if (c0 | c1 | c2) {
      // Clipping appends vertices and triangles: the room is given back and
      // made again after it.
      kept = (size_t)(w - c.tris.data());
      c.tris.resize(kept);
      ClipAndProject(c.Clip(s0), c.Clip(s1), c.Clip(s2), c.ps.attributes, c.vp, c.out, c.tris);
      kept = c.tris.size();
      c.tris.resize(kept + (size_t)(count - t) * 3);
      w = c.tris.data() + kept;
      v = c.out.data();
      continue;
    }
    // Triangles near no area are left to the rasteriser's exact test.
    if (raster::Culled(cull, raster::TwiceSignedArea(v[s0], v[s1], v[s2]), 1.0f)) continue;
    w[0] = s0;
    w[1] = s1;
    w[2] = s2;
    w += 3;
  }
  c.tris.resize((size_t)(w - c.tris.data()));
}

void AssembleTriangles(DrawContext& c, D3DPRIMITIVETYPE type, UINT count) {
  if (type == D3DPT_TRIANGLELIST && c.number.indices && c.all_in_range && !c.input.pretransformed && !c.ps.flat) {
    if (c.number.format == D3DFMT_INDEX32)
      AssembleIndexedList(c, static_cast<const uint32_t*>(c.number.indices), count);
    else
      AssembleIndexedList(c, static_cast<const uint16_t*>(c.number.indices), count);
    return;
  }
  for (UINT t = 0; t < count; ++t) {
    UINT k[3];
    Corners(type, t, k);
    size_t v[3] = {c.number(k[0]), c.number(k[1]), c.number(k[2])};
    if (!c.InRange(v[0]) || !c.InRange(v[1]) || !c.InRange(v[2])) continue;  // outside the streams
    AssembleTriangle(c, (uint32_t)(v[0] - c.lo), (uint32_t)(v[1] - c.lo), (uint32_t)(v[2] - c.lo));
  }
}

// Transforms the vertices the primitives use and assembles the primitives
// into the context's lists.
void MakePrimitives(DrawContext& c, DrawScratch& scratch, D3DPRIMITIVETYPE type, UINT count, UINT corners) {
  const size_t range = c.hi - c.lo + 1;
  // Sized, not cleared: every slot a primitive reads is written first.
  scratch.clip.resize(range * 4);
  scratch.outcode.resize(range);
  c.out.resize(range);
  c.tris.clear();
  c.slots = {reinterpret_cast<float(*)[4]>(scratch.clip.data()), scratch.outcode.data(), c.out.data()};
  ProcessUsedVertices(c, corners, scratch);
  if (type == D3DPT_POINTLIST || type == D3DPT_LINELIST || type == D3DPT_LINESTRIP)
    AssemblePointsAndLines(c, type, count);
  else
    AssembleTriangles(c, type, count);
}

}  // namespace

void DeferredDraw::Make(const raster::PixelState& ps, raster::VertexList& out, raster::IndexList& tris) {
  VertexInput input;
  input.fvf = layout;
  input.pretransformed = layout.rhw;
  StreamView streams[kStreams];
  streams[0] = {source, (hi - lo) * stride + layout.stride, stride};
  VertexNumbers copied = number;
  copied.indices = indices.empty() ? nullptr : indices.data();
  DrawContext c(nullptr, ps, input, streams, stage, copied, viewport, out, tris);
  c.lo = lo;
  c.hi = hi;
  c.all_in_range = all_in_range;
  c.range = source;
  c.kernel = kernel;
  MakePrimitives(c, scratch, type, count, PrimitiveVertexCount(type, count));
}

void Device::HandOver(D3DPRIMITIVETYPE type, UINT count, const StreamView& stream, size_t capacity,
                      const VertexNumbers& number, size_t lo, size_t hi, bool all_in_range, const FvfLayout& layout,
                      VertexKernel kernel, const raster::PixelState& ps) {
  const uint8_t* from = stream.data + lo * stream.stride;
  const size_t bytes = (hi - lo) * stream.stride + layout.stride;
  DeferredDraw& first = NextDeferredDraw();
  first.vertices.assign(from, from + bytes);
  if (type != D3DPT_TRIANGLELIST || count <= kPieceTriangles) {
    HandOverPiece(first, type, count, stream, number, lo, hi, all_in_range, first.vertices.data(), layout, kernel,
                  ps);
    return;
  }
  // A long list in pieces that workers make side by side, each a batch of
  // its own, in order: every triangle is made as the whole list would make
  // it. They share the first's copy of the vertices.
  DeferredDraw* d = &first;
  for (UINT t = 0; t < count; t += kPieceTriangles) {
    const UINT n = std::min(kPieceTriangles, count - t);
    const VertexNumbers piece = Piece(number, t);
    size_t plo, phi;
    bool pall;
    if (number.indices) {
      plo = piece_ranges_[t / kPieceTriangles].first;
      phi = piece_ranges_[t / kPieceTriangles].second;
    } else {
      NamedVertexRange(3 * n, piece, &plo, &phi);
    }
    CutToStreams(capacity, &plo, &phi, &pall);
    if (plo >= capacity) continue;
    if (!d) d = &NextDeferredDraw();
    HandOverPiece(*d, type, n, stream, piece, plo, phi, pall, first.vertices.data() + (plo - lo) * stream.stride,
                  layout, kernel, ps);
    d = nullptr;
  }
}

void Device::HandOverPiece(DeferredDraw& d, D3DPRIMITIVETYPE type, UINT count, const StreamView& stream,
                           const VertexNumbers& number, size_t lo, size_t hi, bool all_in_range,
                           const uint8_t* source, const FvfLayout& layout, VertexKernel kernel,
                           const raster::PixelState& ps) {
  d.stage = stage_;
  d.stage.ForgetState();
  d.kernel = kernel;
  d.layout = layout;
  d.viewport = state_.viewport;
  d.type = type;
  d.count = count;
  d.number = number;
  d.lo = lo;
  d.hi = hi;
  d.all_in_range = all_in_range;
  d.stride = stream.stride;
  d.source = source;
  const uint8_t* idx = static_cast<const uint8_t*>(number.indices);
  if (idx)
    d.indices.assign(idx, idx + (size_t)PrimitiveVertexCount(type, count) * IndexSize(number.format));
  else
    d.indices.clear();
  renderer_->DrawLater(raster::Primitive::kTriangles, ps, d);
}

DeferredDraw& Device::NextDeferredDraw() {
  // A flush has made every draw handed over before it.
  if (renderer_->flushes() != deferred_flushes_) {
    deferred_used_ = 0;
    deferred_flushes_ = renderer_->flushes();
  }
  if (deferred_used_ == deferred_.size()) deferred_.push_back(std::make_unique<DeferredDraw>());
  return *deferred_[deferred_used_++];
}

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

  const VertexNumbers number{indices, index_format, first, base};
  size_t lo, hi;
  bool all_in_range;
  piece_ranges_.clear();
  if (indices && type == D3DPT_TRIANGLELIST && count > kPieceTriangles) {
    // Found piece by piece, for the pieces a long list may go to the workers
    // in.
    lo = SIZE_MAX;
    hi = 0;
    for (UINT t = 0; t < count; t += kPieceTriangles) {
      size_t plo, phi;
      NamedVertexRange(3 * std::min(kPieceTriangles, count - t), Piece(number, t), &plo, &phi);
      piece_ranges_.push_back({plo, phi});
      lo = std::min(lo, plo);
      hi = std::max(hi, phi);
    }
    CutToStreams(capacity, &lo, &hi, &all_in_range);
  } else {
    UsedVertexRange(corners, number, capacity, &lo, &hi, &all_in_range);
  }
  if (lo >= capacity) return D3D_OK;
  const size_t range = hi - lo + 1;
  if (range > kMaxVertexRange) return D3DERR_INVALIDCALL;

  raster::PixelState& ps = renderer_->NextState();
  FillPixelState(ps);
  stage_.Set(state_, ps.stage_count);
  const VertexKernel kernel =
      input.shader || input.pretransformed ? VertexKernel::kNone : ChooseVertexKernel(stage_, input.fvf);
  const bool triangles = type != D3DPT_POINTLIST && type != D3DPT_LINELIST && type != D3DPT_LINESTRIP;

  // Screen-space vertices and those of the four-wide kernels read no more
  // of the state than the draw keeps.
  const bool keeps = kernel != VertexKernel::kNone || (!input.shader && input.pretransformed);
  if (triangles && keeps && renderer_->threaded()) {
    HandOver(type, count, streams[0], capacity, number, lo, hi, all_in_range, input.fvf, kernel, ps);
    return D3D_OK;
  }

  DrawScratch& scratch = scratch_;
  DrawContext c(&state_, ps, input, streams, stage_, number, state_.viewport, scratch.out, scratch.tris);
  c.lo = lo;
  c.hi = hi;
  c.all_in_range = all_in_range;
  c.kernel = kernel;
  if (!input.shader) c.range = streams[0].data + lo * streams[0].stride;
  MakePrimitives(c, scratch, type, count, corners);
  const raster::Primitive kind = type == D3DPT_POINTLIST ? raster::Primitive::kPoints
                                 : triangles             ? raster::Primitive::kTriangles
                                                         : raster::Primitive::kLines;
  renderer_->Draw(kind, ps, scratch.out, scratch.tris);
  return D3D_OK;
}

}  // namespace platform::d3d8
