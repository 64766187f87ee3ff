// What the test layer reaches inside the Direct3D family: chosen failures of
// creation calls, the last presented frame and the devices alive.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d8.h"

namespace platform::d3d8 {

// Makes the named call ("Direct3DCreate8", "CreateDevice", "Reset",
// "CreateTexture", "CreateVertexBuffer", "CreateIndexBuffer",
// "CreateImageSurface", "CreateVertexShader", "D3DXCreateTextureFromFileExA"...)
// fail with result after skipping `skip` successful calls; once.
void InjectFailure(const std::string& call, HRESULT result, int skip);
void ClearInjectedFailures();
// The injected result for this call, or S_OK.
HRESULT TakeInjectedFailure(const char* call);

struct PresentedFrame {
  UINT width = 0, height = 0;
  std::vector<uint32_t> pixels;  // X8R8G8B8 with alpha 0xFF, top row first
  uint64_t count = 0;            // frames presented since start
};
PresentedFrame& LastPresentedFrame();

class Device;
std::vector<Device*>& LiveDevices();

}  // namespace platform::d3d8
