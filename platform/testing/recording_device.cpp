/*
 * Writes down device calls for tests to examine. The recording overrides each fill a DeviceCall,
 * add it to calls_ even when the call fails, and return a result; GetTransform only reads and
 * leaves no record. SetTransform also keeps the latest matrix for each state, which GetTransform
 * gives back. Draws copy their index and vertex data, so the records outlive the caller's buffers
 * and can be read through CallsOf and VectorAt.
 */
#include "testing/recording_device.h"

#include <cstring>

#include "d3d8/primitives.h"

namespace platform::testing {

D3DVECTOR DeviceCall::VectorAt(DWORD i, UINT offset) const {
  D3DVECTOR v{};
  size_t at = static_cast<size_t>(i) * stride + offset;
  // Copied as bytes because offset and stride need not align the floats. A vertex that reaches
  // past the recorded data gives a zero vector. With a stride of 24, offset 12 of vertex 2 starts
  // at byte 60.
  if (at + sizeof v <= vertices.size()) std::memcpy(&v, vertices.data() + at, sizeof v);
  return v;
}

HRESULT RecordingDevice::SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) {
  DeviceCall call;
  call.kind = DeviceCallKind::SetTransform;
  call.state = State;
  // A null matrix is recorded as a failed call, and the matrix stored earlier for the state stays.
  if (pMatrix == nullptr) {
    call.result = E_INVALIDARG;
  } else {
    call.matrix = *pMatrix;
    transforms_[State] = *pMatrix;
  }
  calls_.push_back(call);
  return call.result;
}

HRESULT RecordingDevice::GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) {
  if (pMatrix == nullptr) return E_INVALIDARG;
  auto it = transforms_.find(State);
  if (it != transforms_.end()) {
    *pMatrix = it->second;
  } else {
    *pMatrix = D3DMATRIX{};
    pMatrix->_11 = pMatrix->_22 = pMatrix->_33 = pMatrix->_44 = 1.0f;
  }
  return D3D_OK;
}

HRESULT RecordingDevice::SetVertexShader(DWORD Handle) {
  DeviceCall call;
  call.kind = DeviceCallKind::SetVertexShader;
  call.shader = Handle;
  calls_.push_back(call);
  return D3D_OK;
}

HRESULT RecordingDevice::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType,
                                                UINT MinVertexIndex, UINT NumVertexIndices,
                                                UINT PrimitiveCount, const void* pIndexData,
                                                D3DFORMAT IndexDataFormat,
                                                const void* pVertexStreamZeroData,
                                                UINT VertexStreamZeroStride) {
  DeviceCall call;
  call.kind = DeviceCallKind::DrawIndexedPrimitiveUP;
  call.primitiveType = PrimitiveType;
  call.minVertexIndex = MinVertexIndex;
  call.numVertexIndices = NumVertexIndices;
  call.primitiveCount = PrimitiveCount;
  call.indexFormat = IndexDataFormat;
  call.stride = VertexStreamZeroStride;
  // The scripted result stands unless the arguments are bad. A draw scripted to fail still has its
  // data copied.
  call.result = draw_result_;
  bool wide = IndexDataFormat == D3DFMT_INDEX32;
  if (pIndexData == nullptr || pVertexStreamZeroData == nullptr ||
      (!wide && IndexDataFormat != D3DFMT_INDEX16)) {
    call.result = E_INVALIDARG;
  } else {
    UINT count = d3d8::PrimitiveVertexCount(PrimitiveType, PrimitiveCount);
    for (UINT k = 0; k < count; ++k) {
      call.indices.push_back(wide ? static_cast<const uint32_t*>(pIndexData)[k]
                                  : static_cast<const uint16_t*>(pIndexData)[k]);
    }
    // Copying starts at vertex 0, so the caller's data must be readable from there, not just from
    // MinVertexIndex. A minimum of 4, 8 vertices and a stride of 24 copy 12 * 24 = 288 bytes.
    size_t bytes = (static_cast<size_t>(MinVertexIndex) + NumVertexIndices) * VertexStreamZeroStride;
    const BYTE* data = static_cast<const BYTE*>(pVertexStreamZeroData);
    call.vertices.assign(data, data + bytes);
  }
  calls_.push_back(call);
  return call.result;
}

// Returns copies, which stay valid after ClearCalls.
std::vector<DeviceCall> RecordingDevice::CallsOf(DeviceCallKind kind) const {
  std::vector<DeviceCall> out;
  for (const DeviceCall& call : calls_) {
    if (call.kind == kind) out.push_back(call);
  }
  return out;
}

}  // namespace platform::testing
