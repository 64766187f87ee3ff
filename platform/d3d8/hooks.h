// The seam through which another layer (the test layer) watches and steers
// the Direct3D family and D3DX over it: it may make the calls that can fail
// for reasons outside the program fail, and it sees every frame presented.
// With no hooks set, which is how the program runs, neither happens.
#pragma once

#include <cstdint>

#include "platform/d3d8.h"

namespace platform::d3d8 {

// The calls a hook may make fail.
enum class Call {
  kDirect3DCreate8,
  kCreateDevice,
  kReset,
  kCreateTexture,
  kCreateVertexBuffer,
  kCreateIndexBuffer,
  kCreateImageSurface,
  kCreateVertexShader,
  kD3DXCreateTextureFromFileEx,
  kOptimizeInplace,  // ID3DXMesh::OptimizeInplace
};

struct Hooks {
  // Asked as the call starts: a failure code makes the call return it and
  // change nothing; S_OK lets it run.
  HRESULT (*fail)(Call call) = nullptr;
  // Every presented frame: width x height X8R8G8B8 pixels, top row first,
  // rows pitch pixels apart, the alpha bytes undefined; valid during the
  // call only.
  void (*presented)(const uint32_t* pixels, UINT width, UINT height, UINT pitch) = nullptr;
};

void SetHooks(const Hooks& hooks);
const Hooks& TheHooks();

// The hook's answer for the call, or S_OK with no hook.
inline HRESULT HookedFailure(Call call) {
  const Hooks& h = TheHooks();
  return h.fail ? h.fail(call) : S_OK;
}

}  // namespace platform::d3d8
