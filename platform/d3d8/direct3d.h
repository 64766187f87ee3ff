// The Direct3D object: the adapters, their modes, the check calls and device
// creation.
#pragma once

#include "com/com_object.h"
#include "d3d8/adapters.h"

namespace platform::d3d8 {

class Direct3D final : public com::Object<IDirect3D8> {
 public:
  Direct3D();

  UINT GetAdapterCount() override;
  HRESULT GetAdapterIdentifier(UINT Adapter, DWORD Flags, D3DADAPTER_IDENTIFIER8* pIdentifier) override;
  UINT GetAdapterModeCount(UINT Adapter) override;
  HRESULT EnumAdapterModes(UINT Adapter, UINT Mode, D3DDISPLAYMODE* pMode) override;
  HRESULT GetAdapterDisplayMode(UINT Adapter, D3DDISPLAYMODE* pMode) override;
  HRESULT CheckDeviceType(UINT Adapter, D3DDEVTYPE CheckType, D3DFORMAT DisplayFormat,
                          D3DFORMAT BackBufferFormat, BOOL Windowed) override;
  HRESULT CheckDeviceFormat(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat, DWORD Usage,
                            D3DRESOURCETYPE RType, D3DFORMAT CheckFormat) override;
  HRESULT CheckDeviceMultiSampleType(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT SurfaceFormat,
                                     BOOL Windowed, D3DMULTISAMPLE_TYPE MultiSampleType) override;
  HRESULT CheckDepthStencilMatch(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat,
                                 D3DFORMAT RenderTargetFormat, D3DFORMAT DepthStencilFormat) override;
  HRESULT GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS8* pCaps) override;
  HRESULT CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                       D3DPRESENT_PARAMETERS* pPresentationParameters,
                       IDirect3DDevice8** ppReturnedDeviceInterface) override;

  // The adapter's record, or null for a bad ordinal or device type.
  AdapterConfig* Adapter(UINT adapter);
  DeviceTypeConfig* Type(UINT adapter, D3DDEVTYPE type);
  // A full-screen device shows its mode on the adapter while it lives.
  void SetFullScreenMode(UINT adapter, const D3DDISPLAYMODE* mode);

 private:
  ~Direct3D() override;

  std::vector<AdapterConfig> adapters_;
  std::vector<D3DDISPLAYMODE> fullscreen_;  // Width 0: none
};

}  // namespace platform::d3d8
