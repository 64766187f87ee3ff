// Fills in what the Direct3D device needs from the window system: displays,
// window checks, focus, client size, full screen and presenting.
#include <algorithm>
#include <cstdio>

#include "win32/d3d8_bridge.h"

#include "d3d8/window_bridge.h"
#include "win32/window_host.h"
#include "win32/window_state.h"

namespace platform::win32 {
namespace {

// The list has one entry, so callers never get it empty; modes keep the order of
// DisplayModeList().
std::vector<d3d8::DisplayInfo> Displays() {
  d3d8::DisplayInfo info = {};
  std::snprintf(info.name, sizeof info.name, "Display 1");
  // A depth of 16 maps to D3DFMT_R5G6B5; any other, such as 32, is reported as D3DFMT_X8R8G8B8.
  auto to_mode = [](const DisplayModeInfo& m) {
    return D3DDISPLAYMODE{static_cast<UINT>(m.width), static_cast<UINT>(m.height),
                          static_cast<UINT>(m.refresh), m.bits == 16 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8};
  };
  info.desktop = to_mode(DesktopDisplayMode());
  for (const auto& m : DisplayModeList()) info.modes.push_back(to_mode(m));
  return {info};
}

// Fails without touching the outputs when the handle has no window record; either pointer may be
// null if the caller wants one size.
bool ClientSize(HWND hWnd, UINT* width, UINT* height) {
  Window* w = FindWindowRecord(hWnd);
  if (!w) return false;
  if (width) *width = static_cast<UINT>(ClientWidth(*w));
  if (height) *height = static_cast<UINT>(ClientHeight(*w));
  return true;
}

}  // namespace

void InstallDirect3DBridge() {
  d3d8::WindowBridge& b = d3d8::TheWindowBridge();
  b.displays = &Displays;
  b.is_window = [](HWND h) { return FindWindowRecord(h) != nullptr; };
  // Without the null test, a null handle would count as focused whenever ForegroundWindow()
  // returns null.
  b.has_focus = [](HWND h) { return h && ForegroundWindow() == h; };
  b.client_size = &ClientSize;
  b.set_fullscreen = [](HWND h, bool full, UINT) { SetWindowFullScreen(h, full); };
  // The pitch arrives in bytes and is handed on in 32-bit pixels: 2560 bytes become 640.
  b.present = [](HWND h, const uint32_t* pixels, UINT w, UINT hgt, UINT pitch) {
    PresentToWindow(h, pixels, static_cast<int>(w), static_cast<int>(hgt), static_cast<int>(pitch / 4));
  };
  // Unlike in present, the pitch passes through undivided; on failure out->pitch is not written.
  b.frame_rows = [](HWND h, UINT w, UINT hgt, d3d8::FrameRows* out) {
    int pitch = 0;
    if (!PresentRows(h, static_cast<int>(w), static_cast<int>(hgt), &out->rows, &pitch)) return false;
    out->pitch = static_cast<UINT>(pitch);
    return true;
  };
  b.show_frame = &ShowPresentedRows;
}

}  // namespace platform::win32
