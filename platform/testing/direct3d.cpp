#include "testing/direct3d.h"

#include "backend/image_file.h"

#include "d3d8/device.h"
#include "d3d8/device_object.h"
#include "d3d8/format.h"
#include "d3d8/raster/renderer.h"
#include "d3d8/test_hooks.h"

namespace platform::testing {

d3d8::AdapterConfig MakeDirect3DAdapter(const char* name, const D3DDISPLAYMODE& desktop,
                                        const std::vector<D3DDISPLAYMODE>& modes) {
  return d3d8::MakeAdapter(0, name, desktop, modes);
}

void SetDirect3DAdapters(const std::vector<d3d8::AdapterConfig>& adapters) {
  std::vector<d3d8::AdapterConfig> copy = adapters;
  for (UINT i = 0; i < copy.size(); ++i) {
    copy[i].hal.caps.AdapterOrdinal = copy[i].ref.caps.AdapterOrdinal = i;
    copy[i].display = i;
  }
  d3d8::SetAdapters(std::move(copy));
}

void ResetDirect3DAdapters() { d3d8::SetAdapters({}); }

void FailDirect3DCall(const std::string& call, HRESULT result, int skip) { d3d8::InjectFailure(call, result, skip); }
void ClearDirect3DFailures() { d3d8::ClearInjectedFailures(); }

void ForceDeviceLoss(IDirect3DDevice8* device) {
  if (d3d8::Device* d = d3d8::Device::From(device)) d->ForceLoss();
}

void EndDeviceLoss(IDirect3DDevice8* device) {
  if (d3d8::Device* d = d3d8::Device::From(device)) d->EndLoss();
}

Frame LastPresentedFrame() {
  const d3d8::PresentedFrame& f = d3d8::LastPresentedFrame();
  return Frame{f.width, f.height, f.pixels};
}

uint64_t PresentedFrameCount() { return d3d8::LastPresentedFrame().count; }

Frame ReadBackBuffer(IDirect3DDevice8* device) {
  Frame out;
  IDirect3DSurface8* s = nullptr;
  if (!device || FAILED(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &s))) return out;
  if (d3d8::Device* d = d3d8::Device::From(device)) d->Flush();
  d3d8::Image& img = static_cast<d3d8::Surface*>(s)->image();
  out.width = img.width;
  out.height = img.height;
  out.pixels.resize((size_t)img.width * img.height);
  for (UINT y = 0; y < img.height; ++y) d3d8::ReadRow(img.format, img.Row(y), out.pixels.data() + (size_t)y * img.width, img.width);
  s->Release();
  return out;
}

long ThreadedRenderCount() { return d3d8::raster::ThreadedFlushCount(); }

long LiveDirect3DObjects() { return d3d8::LiveObjectCount().load(); }

ULONG DeviceReferenceCount(IDirect3DDevice8* device) {
  d3d8::Device* d = d3d8::Device::From(device);
  return d ? d->refs() : 0;
}

}  // namespace platform::testing

namespace platform::testing {

bool WritePresentedFramePng(const std::string& path) {
  const d3d8::PresentedFrame& f = d3d8::LastPresentedFrame();
  return platform::backend::WritePngFile(path, f.pixels.data(), (int)f.width, (int)f.height);
}

}  // namespace platform::testing
