// A window of the platform's own window layer, for tests and benchmarks whose
// device needs one to present to: made on first use and kept for the
// process, hidden.
#pragma once

#include "platform/win32.h"

inline HWND TestWindow() {
  static HWND window = [] {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "VantrellTestWindow";
    RegisterClassA(&wc);
    return CreateWindowA("VantrellTestWindow", "test", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr, nullptr,
                         nullptr, nullptr);
  }();
  return window;
}
