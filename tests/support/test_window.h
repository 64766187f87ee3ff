// Windows of the platform's own window layer, for tests and benchmarks whose
// device needs one to present to.
#pragma once

#include "platform/win32.h"

// A new window whose client area is width x height.
inline HWND NewTestWindow(int width, int height) {
  static const bool registered = [] {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "VantrellTestWindow";
    return RegisterClassA(&wc) != 0;
  }();
  (void)registered;
  RECT r = {0, 0, width, height};
  AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
  return CreateWindowA("VantrellTestWindow", "test", WS_OVERLAPPEDWINDOW, 0, 0, r.right - r.left, r.bottom - r.top,
                       nullptr, nullptr, nullptr, nullptr);
}

// One window made on first use and kept for the process, hidden.
inline HWND TestWindow() {
  static HWND window = NewTestWindow(640, 480);
  return window;
}
