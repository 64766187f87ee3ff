// Test control of the Direct3D family: the adapters, modes and caps the
// Direct3D object reports, chosen failures, device loss, the presented
// frame and the objects alive.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "d3d8/adapters.h"
#include "d3d8/hooks.h"
#include "platform/d3d8.h"

namespace platform::testing {

// Present parameters for a windowed device of w by h on `window`: one
// X8R8G8B8 back buffer, discarded on present, and a D16 depth buffer unless
// `depth` is false.
inline D3DPRESENT_PARAMETERS WindowedPresentParams(HWND window, UINT w, UINT h, bool depth = true) {
  D3DPRESENT_PARAMETERS p{};
  p.BackBufferWidth = w;
  p.BackBufferHeight = h;
  p.BackBufferFormat = D3DFMT_X8R8G8B8;
  p.BackBufferCount = 1;
  p.SwapEffect = D3DSWAPEFFECT_DISCARD;
  p.hDeviceWindow = window;
  p.Windowed = TRUE;
  p.EnableAutoDepthStencil = depth ? TRUE : FALSE;
  p.AutoDepthStencilFormat = D3DFMT_D16;
  return p;
}

// The adapter table the next Direct3D object reports. MakeDirect3DAdapter
// gives the default record for one display (both device types with the
// rasteriser's caps, X8R8G8B8 and R5G6B5 modes, depth formats, no
// multisampling), to be edited before it is set.
d3d8::AdapterConfig MakeDirect3DAdapter(const char* name, const D3DDISPLAYMODE& desktop,
                                        const std::vector<D3DDISPLAYMODE>& modes);
void SetDirect3DAdapters(const std::vector<d3d8::AdapterConfig>& adapters);
// Back to the built-in table (one headless adapter).
void ResetDirect3DAdapters();

// The Direct3D and D3DX calls a test can make fail.
using Direct3DCall = d3d8::Call;

// Makes the call fail once with result, after `skip` calls that pass.
void FailDirect3DCall(Direct3DCall call, HRESULT result = E_FAIL, int skip = 0);
void ClearDirect3DFailures();

// Loses the device now; it stays lost until EndDeviceLoss, after which it
// reports D3DERR_DEVICENOTRESET until it is reset.
void ForceDeviceLoss(IDirect3DDevice8* device);
void EndDeviceLoss(IDirect3DDevice8* device);

struct Frame {
  UINT width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0xAARRGGBB, top row first
  uint32_t At(UINT x, UINT y) const { return pixels[(size_t)y * width + x]; }
};
// The last frame any device presented (alpha forced to 0xFF).
Frame LastPresentedFrame();
uint64_t PresentedFrameCount();
// Whether presented frames are kept for LastPresentedFrame (at first they
// are); a benchmark that only counts frames turns it off, so that the copy
// does not weigh on what it measures.
void KeepPresentedFrames(bool keep);
// The device's back buffer as it stands, without presenting.
Frame ReadBackBuffer(IDirect3DDevice8* device);
// Writes the last presented frame as a PNG file; false on failure.
bool WritePresentedFramePng(const std::string& path);

// How many times the HAL device has shaded a frame on its worker threads.
long ThreadedRenderCount();

// Direct3D objects alive: Direct3D objects, devices and everything they made.
long LiveDirect3DObjects();
// The device's reference count, without changing it.
ULONG DeviceReferenceCount(IDirect3DDevice8* device);

}  // namespace platform::testing
