// What the Direct3D device needs from the window system: the displays and
// their modes, the window's focus and client size, full screen, and a place
// to put presented pixels. The window layer fills it in at start-up; with
// nothing filled in (headless), the device runs on one display with a fixed
// mode list and keeps presented frames in memory only.
//
// Header-only, so the window layer can install it without linking this
// family.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3d8.h"

namespace platform::d3d8 {

struct DisplayInfo {
  char name[128];              // shown after "Software Rasterizer" in the adapter description
  D3DDISPLAYMODE desktop;      // the display's current mode
  std::vector<D3DDISPLAYMODE> modes;
};

// Where a frame goes as it stands (the image the window system shows, or the
// window's own pixels): its top row, and pixels from one row to the next.
struct FrameRows {
  uint32_t* rows;
  UINT pitch;
};

struct WindowBridge {
  // The displays, in SDL order. Null: the headless display.
  std::vector<DisplayInfo> (*displays)() = nullptr;
  // False for a handle that is no window (or a destroyed one).
  bool (*is_window)(HWND) = nullptr;
  // True while the window has the keyboard focus.
  bool (*has_focus)(HWND) = nullptr;
  // The window's client size in pixels.
  bool (*client_size)(HWND, UINT* width, UINT* height) = nullptr;
  // Switches the window to desktop full screen on the given display, or back.
  void (*set_fullscreen)(HWND, bool fullscreen, UINT display) = nullptr;
  // Shows width x height X8R8G8B8 pixels (rows pitch bytes apart, top row
  // first) in the window's client area, scaled to fit.
  void (*present)(HWND, const uint32_t* pixels, UINT width, UINT height, UINT pitch) = nullptr;
  // The faster way for a frame the window shows unscaled: where its
  // width x height X8R8G8B8 pixels go, for the device to copy them there
  // (from any of its threads), then `show_frame` to show them. False when
  // the window takes this frame only through `present`.
  bool (*frame_rows)(HWND, UINT width, UINT height, FrameRows* rows) = nullptr;
  void (*show_frame)(HWND) = nullptr;
};

inline WindowBridge& TheWindowBridge() {
  static WindowBridge bridge;
  return bridge;
}

}  // namespace platform::d3d8
