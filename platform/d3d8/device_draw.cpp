// Drawing calls and vertex-shader handles.
#include <cstring>

#include "d3d8/device.h"
#include "d3d8/hooks.h"
#include "d3d8/primitives.h"

namespace platform::d3d8 {
namespace {

// The caps' MaxPrimitiveCount: more primitives than a device draws at once.
constexpr UINT kMaxPrimitives = 0x000FFFFF;

// Vertices needed for count primitives of the type, 0 when unsupported or
// more than a device draws at once.
UINT VertexCount(D3DPRIMITIVETYPE type, UINT count) {
  // The limit is tested before the arithmetic, which keeps the result far inside a UINT:
  // 0x000FFFFF listed triangles need 3,145,725 vertices.
  return count > kMaxPrimitives ? 0 : PrimitiveVertexCount(type, count);
}

}  // namespace

// ---- vertex shaders -----------------------------------------------------------
HRESULT Device::CreateVertexShader(const DWORD* decl, const DWORD* func, DWORD* handle, DWORD) {
  if (!handle || !decl) return D3DERR_INVALIDCALL;
  if (HRESULT hr = HookedFailure(Call::kCreateVertexShader); FAILED(hr)) return hr;
  auto vs = std::make_unique<VertexShader>();
  std::string why;
  // Built before a number is taken, so a failed build uses up no handle and leaves the caller's
  // handle unwritten.
  if (!vs->Build(decl, func, &why)) return D3DERR_INVALIDCALL;
  // Bit 0 marks a shader handle; a vertex format never has it set.
  DWORD h = (next_shader_++ << 1) | 1u;
  // With the counter starting at 1, the handles run 3, 5, 7; deleting a shader does not step it
  // back.
  shaders_[h] = std::move(vs);
  *handle = h;
  return D3D_OK;
}

HRESULT Device::SetVertexShader(DWORD handle) {
  // Only shader handles are checked here. An even handle is a vertex format, parsed when a draw
  // uses it, so a bad one fails the draw.
  if ((handle & 1u) && shaders_.find(handle) == shaders_.end()) return D3DERR_INVALIDCALL;
  if (Recording()) {
    recording_->vertex_shader_set = true;
    recording_->vertex_shader = handle;
    return D3D_OK;
  }
  state_.vertex_shader = handle;
  // The constants a shader declares are loaded when it is set, over whatever those registers held;
  // registers past the device's range are skipped.
  if (handle & 1u)
    for (const VertexShader::Constant& c : shaders_[handle]->constants)
      if (c.reg < (UINT)kShaderConstants) std::memcpy(state_.constants[c.reg], c.value, 16);
  return D3D_OK;
}

HRESULT Device::GetVertexShader(DWORD* out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = state_.vertex_shader;
  return D3D_OK;
}

HRESULT Device::DeleteVertexShader(DWORD handle) {
  auto it = shaders_.find(handle);
  if (!(handle & 1u) || it == shaders_.end()) return D3DERR_INVALIDCALL;
  shaders_.erase(it);
  // The state must not go on naming a deleted shader.
  if (state_.vertex_shader == handle) state_.vertex_shader = 0;
  return D3D_OK;
}

// ---- drawing ----------------------------------------------------------------
HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count) {
  // A count of zero also gives 0 vertices but is no error: Draw returns D3D_OK for it.
  if (VertexCount(type, count) == 0 && count > 0) return D3DERR_INVALIDCALL;
  StreamView streams[kStreams];
  // Unbound streams keep a null view, which StreamCapacity refuses if the shader's declaration
  // reads them.
  for (int i = 0; i < kStreams; ++i)
    if (VertexBuffer* b = state_.streams[i].buffer.get())
      streams[i] = {b->data().data(), b->data().size(), state_.streams[i].stride};
  if (!streams[0].data) return D3DERR_INVALIDCALL;
  return Draw(type, count, streams, nullptr, D3DFMT_UNKNOWN, start, 0);
}

HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT, UINT, UINT start_index, UINT count) {
  UINT n = VertexCount(type, count);
  if (n == 0 && count > 0) return D3DERR_INVALIDCALL;
  IndexBuffer* ib = state_.indices.get();
  if (!ib) return D3DERR_INVALIDCALL;
  UINT isize = ib->format() == D3DFMT_INDEX32 ? 4 : 2;
  // Widened to size_t so the sum cannot wrap. Four listed triangles from 16-bit index 6 need (6 +
  // 12) * 2 = 36 bytes.
  if (((size_t)start_index + n) * isize > ib->data().size()) return D3DERR_INVALIDCALL;
  StreamView streams[kStreams];
  for (int i = 0; i < kStreams; ++i)
    if (VertexBuffer* b = state_.streams[i].buffer.get())
      streams[i] = {b->data().data(), b->data().size(), state_.streams[i].stride};
  if (!streams[0].data) return D3DERR_INVALIDCALL;
  // The pointer already stands at the start index, so first is 0. With a base of 100, index 5
  // reads vertex 105.
  return Draw(type, count, streams, ib->data().data() + (size_t)start_index * isize, ib->format(), 0,
              state_.base_vertex);
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* data, UINT stride) {
  UINT n = VertexCount(type, count);
  if (!data || (n == 0 && count > 0)) return D3DERR_INVALIDCALL;
  StreamView streams[kStreams];
  streams[0] = {static_cast<const uint8_t*>(data), (size_t)n * stride, stride};
  // The caller's memory is needed only during this call: a draw left to the workers copies its
  // vertices first.
  HRESULT hr = Draw(type, count, streams, nullptr, D3DFMT_UNKNOWN, 0, 0);
  // Drawing from user memory leaves stream 0 unset.
  state_.streams[0].buffer.Set(nullptr);
  state_.streams[0].stride = 0;
  return hr;
}

HRESULT Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT min_index, UINT num_vertices, UINT count,
                                       const void* indices, D3DFORMAT index_format, const void* data, UINT stride) {
  UINT n = VertexCount(type, count);
  if (!data || !indices || (n == 0 && count > 0)) return D3DERR_INVALIDCALL;
  if (index_format != D3DFMT_INDEX16 && index_format != D3DFMT_INDEX32) return D3DERR_INVALIDCALL;
  StreamView streams[kStreams];
  // Indices count from the start of the data, not from min_index: 10 and 4 give a view of 14
  // vertices. Primitives naming later ones are skipped.
  streams[0] = {static_cast<const uint8_t*>(data), ((size_t)min_index + num_vertices) * stride, stride};
  HRESULT hr = Draw(type, count, streams, indices, index_format, 0, 0);
  // Drawing from user memory leaves stream 0 and the indices unset.
  state_.streams[0].buffer.Set(nullptr);
  state_.streams[0].stride = 0;
  // Done even when the draw failed, though not after the argument checks above.
  state_.indices.Set(nullptr);
  state_.base_vertex = 0;
  return hr;
}

}  // namespace platform::d3d8
