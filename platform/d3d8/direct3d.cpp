/*
 * Answers what the adapters can do and creates devices on them. Each Direct3D object holds its own
 * list of adapter records, which the calls reach through Adapter and Type. The check calls test
 * the ordinal first, so a bad one gives D3DERR_INVALIDCALL, while a device type or format that is
 * not offered gives D3DERR_NOTAVAILABLE. CreateDevice uses the same lookups, then leaves the rest
 * of the setup to the device's Reset.
 */
#include "d3d8/direct3d.h"

#include <algorithm>

#include "d3d8/device.h"
#include "d3d8/device_object.h"
#include "d3d8/format.h"
#include "d3d8/hooks.h"
#include "d3d8/window_bridge.h"

namespace platform::d3d8 {
namespace {

template <class T>
bool Contains(const std::vector<T>& v, T x) {
  return std::find(v.begin(), v.end(), x) != v.end();
}

}  // namespace

// fullscreen_ takes its size from adapters_, so adapters_ must stay declared first in the class:
// members are initialised in declaration order. The two vectors keep equal lengths, and one
// ordinal indexes both.
Direct3D::Direct3D() : adapters_(Adapters()), fullscreen_(adapters_.size(), D3DDISPLAYMODE{}) {
  ++LiveObjectCount();
}

Direct3D::~Direct3D() { --LiveObjectCount(); }

AdapterConfig* Direct3D::Adapter(UINT adapter) {
  return adapter < adapters_.size() ? &adapters_[adapter] : nullptr;
}

// A type that is listed but not marked present counts as missing. Null covers a bad ordinal too,
// so callers that report the two differently call Adapter first.
DeviceTypeConfig* Direct3D::Type(UINT adapter, D3DDEVTYPE type) {
  AdapterConfig* a = Adapter(adapter);
  if (!a) return nullptr;
  DeviceTypeConfig* t = a->Type(type);
  return t && t->present ? t : nullptr;
}

// A null mode stores a zeroed entry, whose Width of 0 makes GetAdapterDisplayMode fall back to the
// desktop mode.
void Direct3D::SetFullScreenMode(UINT adapter, const D3DDISPLAYMODE* mode) {
  if (adapter < fullscreen_.size()) fullscreen_[adapter] = mode ? *mode : D3DDISPLAYMODE{};
}

UINT Direct3D::GetAdapterCount() { return (UINT)adapters_.size(); }

HRESULT Direct3D::GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER8* id) {
  AdapterConfig* a = Adapter(adapter);
  if (!a || !id) return D3DERR_INVALIDCALL;
  *id = a->identifier;
  return D3D_OK;
}

UINT Direct3D::GetAdapterModeCount(UINT adapter) {
  AdapterConfig* a = Adapter(adapter);
  return a ? (UINT)a->modes.size() : 0;
}

HRESULT Direct3D::EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* out) {
  AdapterConfig* a = Adapter(adapter);
  if (!a || !out || mode >= a->modes.size()) return D3DERR_INVALIDCALL;
  *out = a->modes[mode];
  return D3D_OK;
}

HRESULT Direct3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* out) {
  AdapterConfig* a = Adapter(adapter);
  if (!a || !out) return D3DERR_INVALIDCALL;
  *out = fullscreen_[adapter].Width != 0 ? fullscreen_[adapter] : a->desktop;
  return D3D_OK;
}

HRESULT Direct3D::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT display, D3DFORMAT back,
                                  BOOL windowed) {
  AdapterConfig* a = Adapter(adapter);
  if (!a) return D3DERR_INVALIDCALL;
  DeviceTypeConfig* t = Type(adapter, type);
  if (!t) return D3DERR_NOTAVAILABLE;
  // A windowed device shares the desktop, so the display format must equal the desktop's; a
  // full-screen one may use any format the type lists. On an X8R8G8B8 desktop, a windowed A8R8G8B8
  // back buffer passes and an R5G6B5 display is refused.
  if (windowed) {
    if (!t->windowed || display != a->desktop.Format) return D3DERR_NOTAVAILABLE;
  } else if (!Contains(t->display_formats, display)) {
    return D3DERR_NOTAVAILABLE;
  }
  return IsBackBufferFormatFor(display, back) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT Direct3D::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapter_format, DWORD usage,
                                    D3DRESOURCETYPE rtype, D3DFORMAT format) {
  AdapterConfig* a = Adapter(adapter);
  if (!a) return D3DERR_INVALIDCALL;
  DeviceTypeConfig* t = Type(adapter, type);
  if (!t || !IsDisplayFormat(adapter_format)) return D3DERR_NOTAVAILABLE;
  // Usage is tested before resource type, and depth-stencil before render target, so a request
  // with both bits is judged as depth-stencil. Either usage is granted for plain surfaces only: a
  // render-target texture is refused.
  if (usage & D3DUSAGE_DEPTHSTENCIL)
    return rtype == D3DRTYPE_SURFACE && Contains(t->depth_formats, format) ? D3D_OK : D3DERR_NOTAVAILABLE;
  if (usage & D3DUSAGE_RENDERTARGET)
    return rtype == D3DRTYPE_SURFACE && IsRenderTargetFormat(format) ? D3D_OK : D3DERR_NOTAVAILABLE;
  switch (rtype) {
    case D3DRTYPE_SURFACE:
    case D3DRTYPE_TEXTURE:
      return IsTextureFormat(format) ? D3D_OK : D3DERR_NOTAVAILABLE;
    case D3DRTYPE_VERTEXBUFFER:
      return format == D3DFMT_VERTEXDATA ? D3D_OK : D3DERR_NOTAVAILABLE;
    case D3DRTYPE_INDEXBUFFER:
      return format == D3DFMT_INDEX16 || format == D3DFMT_INDEX32 ? D3D_OK : D3DERR_NOTAVAILABLE;
    default:
      return D3DERR_NOTAVAILABLE;
  }
}

HRESULT Direct3D::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, BOOL,
                                             D3DMULTISAMPLE_TYPE samples) {
  if (!Adapter(adapter)) return D3DERR_INVALIDCALL;
  DeviceTypeConfig* t = Type(adapter, type);
  if (!t || !(IsRenderTargetFormat(format) || IsDepthFormat(format))) return D3DERR_NOTAVAILABLE;
  // The sample type is looked up in one list per device type; neither the format nor the windowed
  // flag narrows it.
  return Contains(t->multisample, samples) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT Direct3D::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapter_format,
                                         D3DFORMAT target, D3DFORMAT depth) {
  if (!Adapter(adapter)) return D3DERR_INVALIDCALL;
  DeviceTypeConfig* t = Type(adapter, type);
  // Target and depth format are each checked alone, so any render-target format matches any depth
  // format the type lists.
  if (!t || !IsDisplayFormat(adapter_format) || !IsRenderTargetFormat(target) || !Contains(t->depth_formats, depth))
    return D3DERR_NOTAVAILABLE;
  return D3D_OK;
}

HRESULT Direct3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) {
  if (!caps || !Adapter(adapter)) return D3DERR_INVALIDCALL;
  DeviceTypeConfig* t = Type(adapter, type);
  if (!t) return D3DERR_NOTAVAILABLE;
  *caps = t->caps;
  return D3D_OK;
}

HRESULT Direct3D::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus, DWORD behavior,
                               D3DPRESENT_PARAMETERS* params, IDirect3DDevice8** out) {
  // The result pointer is cleared before anything else can fail, so a failed call with a valid
  // pointer leaves null there.
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (!params || !Adapter(adapter)) return D3DERR_INVALIDCALL;
  if (HRESULT hr = HookedFailure(Call::kCreateDevice); FAILED(hr)) return hr;
  DeviceTypeConfig* t = Type(adapter, type);
  if (!t) return D3DERR_NOTAVAILABLE;
  WindowBridge& bridge = TheWindowBridge();
  HWND window = params->hDeviceWindow ? params->hDeviceWindow : focus;
  // A focus window is required even when the parameters name a device window.
  if (!focus || !window) return D3DERR_INVALIDCALL;
  if (bridge.is_window && (!bridge.is_window(focus) || !bridge.is_window(window))) return D3DERR_INVALIDCALL;
  // Exactly one way of processing vertices; the hardware ways only where the
  // caps offer them.
  DWORD vp = behavior & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                         D3DCREATE_MIXED_VERTEXPROCESSING);
  // Comparing the masked bits with each single flag rejects both no flag and a combination, since
  // two flags together equal none of the three.
  if (vp != D3DCREATE_SOFTWARE_VERTEXPROCESSING && vp != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
      vp != D3DCREATE_MIXED_VERTEXPROCESSING)
    return D3DERR_INVALIDCALL;
  bool hwtl = (t->caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) != 0;
  if (vp != D3DCREATE_SOFTWARE_VERTEXPROCESSING && !hwtl) return D3DERR_INVALIDCALL;
  // A pure device needs hardware processing as well as its own caps bit, so mixed processing is
  // refused here.
  if ((behavior & D3DCREATE_PUREDEVICE) &&
      (vp != D3DCREATE_HARDWARE_VERTEXPROCESSING || !(t->caps.DevCaps & D3DDEVCAPS_PUREDEVICE)))
    return D3DERR_INVALIDCALL;

  // Work on a copy so the caller's parameters change only on success, when they receive whatever
  // Reset left in it.
  D3DPRESENT_PARAMETERS p = *params;
  if (p.hDeviceWindow == nullptr) p.hDeviceWindow = focus;
  auto* device = new Device(this, adapter, type, focus, behavior, p);
  HRESULT hr = device->Reset(&p);
  if (FAILED(hr)) {
    // The device is reference counted, so it is given up with Release, not delete.
    device->Release();
    return hr;
  }
  *params = p;
  *out = device;
  return D3D_OK;
}

}  // namespace platform::d3d8

IDirect3D8* Direct3DCreate8(UINT sdk_version) {
  // A version mismatch returns null before the hook is asked.
  if (sdk_version != D3D_SDK_VERSION) return nullptr;
  if (FAILED(platform::d3d8::HookedFailure(platform::d3d8::Call::kDirect3DCreate8))) return nullptr;
  return new platform::d3d8::Direct3D();
}
