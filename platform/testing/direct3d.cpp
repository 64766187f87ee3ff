/*
 * Steers the d3d8 layer from tests and shows them what it drew. InstallDirect3D hands that layer
 * two callbacks: TakeFailure, which is asked for the result to force on a call, and KeepFrame,
 * which receives presented pixels. Both work on process-wide tables that the public functions fill
 * or read, and one mutex guards these. The remaining functions act directly on a device or on the
 * adapter table.
 */
#include "testing/direct3d.h"

#include <map>
#include <mutex>

#include "backend/image_file.h"
#include "d3d8/device.h"
#include "d3d8/device_object.h"
#include "d3d8/format.h"
#include "d3d8/raster/renderer.h"
#include "testing/install.h"

namespace platform::testing {
namespace {

struct Failure {
  HRESULT result;
  int skip;
};

// Devices may be made and used on any thread.
std::mutex& Lock() {
  static std::mutex m;
  return m;
}

std::map<Direct3DCall, Failure>& Failures() {
  static std::map<Direct3DCall, Failure> failures;
  return failures;
}

struct Presented {
  Frame frame;
  uint64_t count = 0;
  bool keep = true;
};

Presented& ThePresented() {
  static Presented presented;
  return presented;
}

// S_OK means that the call goes ahead. With a skip of 2 the first two calls count it down to 1 and
// 0 and pass; the third gets the result and the entry is erased, so the fourth passes again.
HRESULT TakeFailure(Direct3DCall call) {
  std::lock_guard<std::mutex> g(Lock());
  auto it = Failures().find(call);
  if (it == Failures().end()) return S_OK;
  if (it->second.skip > 0) {
    --it->second.skip;
    return S_OK;
  }
  HRESULT r = it->second.result;
  Failures().erase(it);
  return r;
}

void KeepFrame(const uint32_t* pixels, UINT width, UINT height, UINT pitch) {
  std::lock_guard<std::mutex> g(Lock());
  Presented& p = ThePresented();
  // Counted before the keep test, so PresentedFrameCount still rises while frames are not kept;
  // the stored frame then stays the last one that was.
  ++p.count;
  if (!p.keep) return;
  p.frame.width = width;
  p.frame.height = height;
  p.frame.pixels.resize((size_t)width * height);
  for (UINT y = 0; y < height; ++y) {
    // The pitch is in pixels, not bytes, as it is added to a uint32_t pointer. It may exceed the
    // width, so rows are copied one by one into a tightly packed frame.
    const uint32_t* row = pixels + (size_t)y * pitch;
    uint32_t* out = p.frame.pixels.data() + (size_t)y * width;
    for (UINT x = 0; x < width; ++x) out[x] = row[x] | 0xFF000000u;
  }
}

// Null for a null pointer or for a device of another class, which the callers turn into no action
// or a count of 0.
d3d8::Device* OurDevice(IDirect3DDevice8* device) { return dynamic_cast<d3d8::Device*>(device); }

}  // namespace

void InstallDirect3D() {
  d3d8::Hooks hooks;
  hooks.fail = &TakeFailure;
  hooks.presented = &KeepFrame;
  d3d8::SetHooks(hooks);
}

d3d8::AdapterConfig MakeDirect3DAdapter(const char* name, const D3DDISPLAYMODE& desktop,
                                        const std::vector<D3DDISPLAYMODE>& modes) {
  return d3d8::MakeAdapter(0, name, desktop, modes);
}

void SetDirect3DAdapters(const std::vector<d3d8::AdapterConfig>& adapters) {
  std::vector<d3d8::AdapterConfig> copy = adapters;
  // MakeDirect3DAdapter gives every record ordinal 0, so the position in the list decides here:
  // the third entry becomes adapter 2 on display 2. The caller's records stay as they were.
  for (UINT i = 0; i < copy.size(); ++i) {
    copy[i].hal.caps.AdapterOrdinal = copy[i].ref.caps.AdapterOrdinal = i;
    copy[i].display = i;
  }
  d3d8::SetAdapters(std::move(copy));
}

void ResetDirect3DAdapters() { d3d8::SetAdapters({}); }

void FailDirect3DCall(Direct3DCall call, HRESULT result, int skip) {
  std::lock_guard<std::mutex> g(Lock());
  // One failure is held per call: planning another for the same call replaces the first, along
  // with what was left of its skip.
  Failures()[call] = {result, skip};
}

void ClearDirect3DFailures() {
  std::lock_guard<std::mutex> g(Lock());
  Failures().clear();
}

void ForceDeviceLoss(IDirect3DDevice8* device) {
  if (d3d8::Device* d = OurDevice(device)) d->ForceLoss();
}

void EndDeviceLoss(IDirect3DDevice8* device) {
  if (d3d8::Device* d = OurDevice(device)) d->EndLoss();
}

Frame LastPresentedFrame() {
  std::lock_guard<std::mutex> g(Lock());
  return ThePresented().frame;
}

uint64_t PresentedFrameCount() {
  std::lock_guard<std::mutex> g(Lock());
  return ThePresented().count;
}

void KeepPresentedFrames(bool keep) {
  std::lock_guard<std::mutex> g(Lock());
  ThePresented().keep = keep;
}

Frame ReadBackBuffer(IDirect3DDevice8* device) {
  Frame out;
  IDirect3DSurface8* s = nullptr;
  if (!device || FAILED(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &s))) return out;
  // Flushed before the rows are read, so that drawing the device still holds back is in the
  // picture.
  if (d3d8::Device* d = OurDevice(device)) d->Flush();
  d3d8::Image& img = static_cast<d3d8::Surface*>(s)->image();
  out.width = img.width;
  out.height = img.height;
  out.pixels.resize((size_t)img.width * img.height);
  for (UINT y = 0; y < img.height; ++y) d3d8::ReadRow(img.format, img.Row(y), out.pixels.data() + (size_t)y * img.width, img.width);
  // GetBackBuffer added a reference for the caller; without this release the surface would show up
  // as a leak in LiveDirect3DObjects.
  s->Release();
  return out;
}

bool WritePresentedFramePng(const std::string& path) {
  // Works on a copy, so the mutex is free again while the file is written.
  Frame f = LastPresentedFrame();
  return backend::WritePngFile(path, f.pixels.data(), (int)f.width, (int)f.height);
}

long ThreadedRenderCount() { return d3d8::raster::ThreadedFlushCount(); }

long LiveDirect3DObjects() { return d3d8::LiveObjectCount().load(); }

ULONG DeviceReferenceCount(IDirect3DDevice8* device) {
  d3d8::Device* d = OurDevice(device);
  return d ? d->RefCount() : 0;
}

}  // namespace platform::testing
