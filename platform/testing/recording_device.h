// RecordingDevice: an IDirect3DDevice8 that draws nothing and writes down
// every call made on it, with copies of the data passed, for tests that check
// what the system's code asks the device to do.
#pragma once

#include <map>
#include <vector>

#include "platform/d3d8.h"
#include "d3d8/null_device.h"

namespace platform::testing {

enum class DeviceCallKind {
  SetTransform,
  SetVertexShader,
  DrawIndexedPrimitiveUP,
};

struct DeviceCall {
  DeviceCallKind kind = DeviceCallKind::SetTransform;
  HRESULT result = D3D_OK;

  // SetTransform
  D3DTRANSFORMSTATETYPE state = D3DTS_WORLD;
  D3DMATRIX matrix = {};

  // SetVertexShader
  DWORD shader = 0;

  // DrawIndexedPrimitiveUP
  D3DPRIMITIVETYPE primitiveType = D3DPT_TRIANGLELIST;
  UINT minVertexIndex = 0;
  UINT numVertexIndices = 0;
  UINT primitiveCount = 0;
  D3DFORMAT indexFormat = D3DFMT_UNKNOWN;
  UINT stride = 0;
  // The indices (widened to 32 bits) and the bytes of vertices 0 up to
  // minVertexIndex + numVertexIndices, so the indices index them directly.
  std::vector<DWORD> indices;
  std::vector<BYTE> vertices;

  // The floats of vertex i starting at byte offset `offset` (the position is
  // at 0, the normal of a position-and-normal vertex at 12).
  D3DVECTOR VectorAt(DWORD i, UINT offset = 0) const;
};

class RecordingDevice : public d3d8::NullDevice {
 public:
  // Holds one reference for its creator. Release never deletes: the test owns
  // the object and checks RefCount to see that every reference taken was
  // given back.
  RecordingDevice() = default;

  HRESULT SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) override;
  // The matrix last set for the state; the identity before any.
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) override;
  HRESULT SetVertexShader(DWORD Handle) override;
  HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex,
                                 UINT NumVertexIndices, UINT PrimitiveCount,
                                 const void* pIndexData, D3DFORMAT IndexDataFormat,
                                 const void* pVertexStreamZeroData,
                                 UINT VertexStreamZeroStride) override;

  const std::vector<DeviceCall>& Calls() const { return calls_; }
  // The recorded calls of one kind, in order.
  std::vector<DeviceCall> CallsOf(DeviceCallKind kind) const;
  void ClearCalls() { calls_.clear(); }
  // The result the draw calls return from now on (D3D_OK at first).
  void SetDrawResult(HRESULT hr) { draw_result_ = hr; }

 private:
  std::vector<DeviceCall> calls_;
  std::map<D3DTRANSFORMSTATETYPE, D3DMATRIX> transforms_;
  HRESULT draw_result_ = D3D_OK;
};

}  // namespace platform::testing
