// The adapters the Direct3D object reports: one per display, each with its
// identity, desktop mode, mode list and, per device type, the caps and what
// the check calls accept. Built from the window bridge (or the headless
// display) when the first Direct3D object is made; the test layer may replace
// the table.
#pragma once

#include <vector>

#include "platform/d3d8.h"

namespace platform::d3d8 {

struct DeviceTypeConfig {
  bool present = true;                          // the adapter offers this device type
  D3DCAPS8 caps{};
  std::vector<D3DFORMAT> display_formats;       // formats CheckDeviceType accepts (full screen)
  std::vector<D3DFORMAT> depth_formats;         // formats CheckDeviceFormat accepts for depth
  std::vector<D3DMULTISAMPLE_TYPE> multisample; // types CheckDeviceMultiSampleType accepts
  bool windowed = true;                         // CheckDeviceType with Windowed TRUE may pass
};

struct AdapterConfig {
  D3DADAPTER_IDENTIFIER8 identifier{};
  D3DDISPLAYMODE desktop{};
  std::vector<D3DDISPLAYMODE> modes;
  DeviceTypeConfig hal;
  DeviceTypeConfig ref;
  UINT display = 0;                             // the bridge's display index

  DeviceTypeConfig* Type(D3DDEVTYPE type) {
    return type == D3DDEVTYPE_HAL ? &hal : type == D3DDEVTYPE_REF ? &ref : nullptr;
  }
};

// The caps the rasteriser honestly has, for a device type.
D3DCAPS8 RasteriserCaps(D3DDEVTYPE type, UINT adapter);

// The default adapter for one display: the display's modes in X8R8G8B8 and
// R5G6B5 (at least 640x480), both device types, the depth formats and no
// multisampling.
AdapterConfig MakeAdapter(UINT ordinal, const char* display_name, const D3DDISPLAYMODE& desktop,
                          const std::vector<D3DDISPLAYMODE>& display_modes);

// The table in force. The first call builds it from the window bridge, or
// the headless display (640x480, 800x600, 1024x768; desktop 1024x768
// X8R8G8B8).
std::vector<AdapterConfig>& Adapters();
// Replaces the table (empty: build it again on next use).
void SetAdapters(std::vector<AdapterConfig> adapters);

}  // namespace platform::d3d8
