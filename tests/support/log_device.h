// A device that writes down the calls a model makes on it: transforms,
// materials, textures, render states and draws. Every other call does
// nothing.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "platform/d3d8.h"
#include "d3d8/null_device.h"

namespace model_test {

// What a and b hold depends on the call: the transform state, the texture stage, the render state
// and its value, or a draw's primitive count and index format. Fields that a call does not use
// stay zero.
struct Call {
  std::string name;  // "SetTransform", "GetTransform", "SetMaterial", "SetTexture", "SetRenderState", "Draw"
  DWORD a = 0, b = 0;
  D3DMATRIX matrix{};
  D3DMATERIAL8 material{};
  // The texture's address only, for comparison; no reference is taken, so it does not keep the
  // texture alive.
  const void* pointer = nullptr;
};

class LogDevice : public platform::d3d8::NullDevice {
 public:
  // The world transform starts as the identity, so a model that reads it before setting one gets a
  // usable matrix.
  LogDevice() { std::memset(&world_, 0, sizeof world_); world_._11 = world_._22 = world_._33 = world_._44 = 1; }
  std::vector<Call> calls;
  std::vector<Call> Of(const char* name) const {
    std::vector<Call> out;
    for (const Call& c : calls)
      if (c.name == name) out.push_back(c);
    return out;
  }

  HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* m) override {
    Call c{"SetTransform", static_cast<DWORD>(state)};
    // The matrix is copied, as the caller's may be gone by the time the test looks.
    c.matrix = *m;
    calls.push_back(c);
    // Remembered so that a model which saves the world transform, changes it and puts it back
    // works as on a real device.
    if (state == D3DTS_WORLD) world_ = *m;
    return D3D_OK;
  }
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* m) override {
    calls.push_back({"GetTransform", static_cast<DWORD>(state)});
    *m = world_;
    return D3D_OK;
  }
  HRESULT SetMaterial(const D3DMATERIAL8* m) override {
    Call c{"SetMaterial"};
    c.material = *m;
    calls.push_back(c);
    return D3D_OK;
  }
  HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* t) override {
    Call c{"SetTexture", stage};
    c.pointer = t;
    calls.push_back(c);
    return D3D_OK;
  }
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override {
    calls.push_back({"SetRenderState", static_cast<DWORD>(state), value});
    return D3D_OK;
  }
  HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE, UINT, UINT, UINT count, const void*, D3DFORMAT format,
                                 const void*, UINT) override {
    calls.push_back({"Draw", count, static_cast<DWORD>(format)});
    return D3D_OK;
  }

 private:
  D3DMATRIX world_;
};

}  // namespace model_test
