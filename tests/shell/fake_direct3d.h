// A Direct3D object for tests that need adapters the platform does not have:
// adapters, modes, caps and check results come from a table, every call is
// logged, and device creation either fails with a scripted code or makes a
// device that does nothing (the platform's test double).
#pragma once

#include <deque>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "com/com_object.h"
#include "platform/d3d8.h"
#include "d3d8/null_device.h"

// The device FakeDirect3D makes: it accepts everything and deletes itself
// on its last release.
class FakeDevice : public platform::d3d8::NullDevice {
 protected:
  void LastReleased() override { delete this; }
};

struct FakeAdapter {
  std::string description = "Test Adapter";
  D3DDISPLAYMODE desktop = {1024, 768, 60, D3DFMT_X8R8G8B8};
  std::vector<D3DDISPLAYMODE> modes;
  DWORD devCaps[2] = {D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE, 0};  // HAL, REF
  DWORD caps2[2] = {D3DCAPS2_CANRENDERWINDOWED, D3DCAPS2_CANRENDERWINDOWED};
  DWORD miscCaps[2] = {0, 0};
  std::set<std::pair<int, int>> deviceTypeFails;            // (type, format)
  std::set<std::tuple<int, int, int>> depthFormatFails;     // (type, adapter format, depth)
  std::set<std::tuple<int, int, int>> depthMatchFails;      // (type, target format, depth)
  HRESULT createResult[2] = {S_OK, S_OK};                   // per device type
};

// A mode list of the usual shape: 640x480, 800x600, 1024x768 in each format.
std::vector<D3DDISPLAYMODE> StandardModes(std::initializer_list<D3DFORMAT> formats);

class FakeDirect3D : public platform::com::Object<IDirect3D8> {
 public:
  FakeDirect3D() = default;
  ~FakeDirect3D() override = default;

  std::vector<FakeAdapter> adapters;
  std::vector<std::string> log;  // checks and creations, in order

  struct Create {
    UINT adapter;
    D3DDEVTYPE type;
    HWND focus;
    DWORD behavior;
    D3DPRESENT_PARAMETERS params;
    HRESULT result;
  };
  std::vector<Create> creates;
  std::deque<HRESULT> createResults;  // per call, before the per-adapter results
  int displayModeReads = 0;

  UINT GetAdapterCount() override { return static_cast<UINT>(adapters.size()); }
  HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8* id) override;
  UINT GetAdapterModeCount(UINT adapter) override;
  HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* out) override;
  HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* out) override;
  HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT display, D3DFORMAT backBuffer,
                          BOOL windowed) override;
  HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                            D3DRESOURCETYPE resourceType, D3DFORMAT check) override;
  HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surface, BOOL windowed,
                                     D3DMULTISAMPLE_TYPE samples) override;
  HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                 D3DFORMAT target, D3DFORMAT depth) override;
  HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) override;
  HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus, DWORD behavior,
                       D3DPRESENT_PARAMETERS* params, IDirect3DDevice8** device) override;

 protected:
  // The test owns it; the shell's release of it leaves it for the checks.
  void LastReleased() override {}
};
