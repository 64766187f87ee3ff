// What the other platform families (Direct3D, DirectSound) need of a window
// beyond the Win32 calls: its pixels, its full-screen state and the display.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win32.h"

namespace platform::win32 {

// Copies a w x h image of 0x00RRGGBB pixels (`pitch` pixels per row, rows
// top-down), scaled to fit, into the window's client area and shows it. False
// for a destroyed window or a bad image.
bool PresentToWindow(HWND hWnd, const uint32_t* pixels, int width, int height, int pitch);

// The faster form of PresentToWindow, for a frame of the client area's size
// (no scaling): where its rows go (the image the backend shows the window
// from, whose other rows, the menu bar, are filled in here; where there is
// none, the client rows of the window's pixels), for the caller to copy the
// frame there; then ShowPresentedRows shows it. False when the frame is not
// of the client area's size.
bool PresentRows(HWND hWnd, int width, int height, uint32_t** rows, int* pitch);
void ShowPresentedRows(HWND hWnd);

// The client area's pixels as last drawn (0x00RRGGBB, rows top-down), for the
// testing layer's captures. Empty for a destroyed window.
std::vector<uint32_t> ClientPixels(HWND hWnd, int* width, int* height);

// Desktop full screen on or off: the window covers the display and loses its
// menu bar; off, it returns to where it was. Sends WM_SIZE, never the user's
// move/size loop.
bool SetWindowFullScreen(HWND hWnd, bool full);
bool IsWindowFullScreen(HWND hWnd);

struct DisplayModeInfo {
  int width;
  int height;
  int refresh;
  int bits;  // 32 or 16
};
DisplayModeInfo DesktopDisplayMode();
std::vector<DisplayModeInfo> DisplayModeList();

}  // namespace platform::win32
