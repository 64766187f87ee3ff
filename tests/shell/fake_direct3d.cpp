/*
 * Answers the shell's Direct3D queries from the adapters table, which a test fills beforehand. An
 * adapter index outside the table gives D3DERR_INVALIDCALL, or a count of zero where no error can
 * be returned. The check methods succeed unless the queried combination is in the adapter's
 * failure set. Display mode reads, depth checks and creations also add a line to log, so tests can
 * verify which calls were made and in what order.
 */
#include "fake_direct3d.h"

#include <cstdio>
#include <cstring>

// Modes are grouped by format in the order given, so two formats give six entries, all at 60 Hz.
std::vector<D3DDISPLAYMODE> StandardModes(std::initializer_list<D3DFORMAT> formats) {
  std::vector<D3DDISPLAYMODE> modes;
  for (D3DFORMAT f : formats)
    for (auto [w, h] : {std::pair{640u, 480u}, {800u, 600u}, {1024u, 768u}})
      modes.push_back({w, h, 60, f});
  return modes;
}

HRESULT FakeDirect3D::GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER8* id) {
  if (adapter >= adapters.size()) return D3DERR_INVALIDCALL;
  std::memset(id, 0, sizeof(*id));
  // snprintf cuts a long description to the field and keeps the terminator.
  std::snprintf(id->Description, sizeof(id->Description), "%s", adapters[adapter].description.c_str());
  return S_OK;
}

UINT FakeDirect3D::GetAdapterModeCount(UINT adapter) {
  return adapter < adapters.size() ? static_cast<UINT>(adapters[adapter].modes.size()) : 0;
}

HRESULT FakeDirect3D::EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* out) {
  if (adapter >= adapters.size() || mode >= adapters[adapter].modes.size()) return D3DERR_INVALIDCALL;
  *out = adapters[adapter].modes[mode];
  return S_OK;
}

HRESULT FakeDirect3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* out) {
  if (adapter >= adapters.size()) return D3DERR_INVALIDCALL;
  // Counts successful reads; a bad index returns before this.
  ++displayModeReads;
  log.push_back("GetAdapterDisplayMode(" + std::to_string(adapter) + ")");
  *out = adapters[adapter].desktop;
  return S_OK;
}

HRESULT FakeDirect3D::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT display,
                                      D3DFORMAT backBuffer, BOOL windowed) {
  // Answers just the full-screen question with equal display and back buffer formats. Other
  // combinations fail as invalid calls, so a caller that starts asking them loses its devices
  // here.
  if (adapter >= adapters.size() || display != backBuffer || windowed) return D3DERR_INVALIDCALL;
  return adapters[adapter].deviceTypeFails.count({type, display}) ? D3DERR_NOTAVAILABLE : S_OK;
}

HRESULT FakeDirect3D::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                        DWORD usage, D3DRESOURCETYPE resourceType, D3DFORMAT check) {
  // The table describes depth-stencil surfaces and nothing else, so other usages are refused and
  // leave no log line.
  if (adapter >= adapters.size() || usage != D3DUSAGE_DEPTHSTENCIL || resourceType != D3DRTYPE_SURFACE)
    return D3DERR_INVALIDCALL;
  // Logged before the lookup, so failed checks show up too. HAL, X8R8G8B8 and D16 on adapter 0
  // give "CheckDeviceFormat(0,1,22,80)".
  log.push_back("CheckDeviceFormat(" + std::to_string(adapter) + "," + std::to_string(type) + "," +
                std::to_string(adapterFormat) + "," + std::to_string(check) + ")");
  return adapters[adapter].depthFormatFails.count({type, adapterFormat, check}) ? D3DERR_NOTAVAILABLE
                                                                                : S_OK;
}

HRESULT FakeDirect3D::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE, D3DFORMAT, BOOL,
                                                 D3DMULTISAMPLE_TYPE samples) {
  if (adapter >= adapters.size()) return D3DERR_INVALIDCALL;
  // No adapter supports multisampling, whatever the format.
  return samples == D3DMULTISAMPLE_NONE ? S_OK : D3DERR_NOTAVAILABLE;
}

HRESULT FakeDirect3D::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                             D3DFORMAT target, D3DFORMAT depth) {
  // The render target has to use the adapter format, so one format is enough for the key and the
  // log line.
  if (adapter >= adapters.size() || adapterFormat != target) return D3DERR_INVALIDCALL;
  log.push_back("CheckDepthStencilMatch(" + std::to_string(adapter) + "," + std::to_string(type) +
                "," + std::to_string(target) + "," + std::to_string(depth) + ")");
  return adapters[adapter].depthMatchFails.count({type, target, depth}) ? D3DERR_NOTAVAILABLE : S_OK;
}

HRESULT FakeDirect3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) {
  if (adapter >= adapters.size() || (type != D3DDEVTYPE_HAL && type != D3DDEVTYPE_REF))
    return D3DERR_INVALIDCALL;
  // Caps the table does not cover read as zero, meaning unsupported.
  std::memset(caps, 0, sizeof(*caps));
  // The per-type arrays hold HAL at 0 and REF at 1.
  const int t = type == D3DDEVTYPE_HAL ? 0 : 1;
  caps->DeviceType = type;
  caps->AdapterOrdinal = adapter;
  caps->DevCaps = adapters[adapter].devCaps[t];
  caps->Caps2 = adapters[adapter].caps2[t];
  caps->PrimitiveMiscCaps = adapters[adapter].miscCaps[t];
  return S_OK;
}

HRESULT FakeDirect3D::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus, DWORD behavior,
                                   D3DPRESENT_PARAMETERS* params, IDirect3DDevice8** device) {
  *device = nullptr;
  HRESULT hr = D3DERR_INVALIDCALL;
  // Queued results are used up first, one per call, whichever adapter or type is asked for. With
  // two E_FAIL entries the first two calls fail and the third gets the adapter's own createResult.
  if (!createResults.empty()) {
    hr = createResults.front();
    createResults.pop_front();
  } else if (adapter < adapters.size()) {
    hr = adapters[adapter].createResult[type == D3DDEVTYPE_HAL ? 0 : 1];
  }
  if (SUCCEEDED(hr)) *device = new FakeDevice();
  log.push_back("CreateDevice(" + std::to_string(adapter) + "," + std::to_string(type) + ")");
  // Failed attempts are recorded as well, and the parameters are copied, so later changes by the
  // caller do not alter the record.
  creates.push_back({adapter, type, focus, behavior, *params, hr});
  return hr;
}
