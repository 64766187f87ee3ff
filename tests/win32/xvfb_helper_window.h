// The window of the real-window helper programs, and their message pump.
#pragma once

#include "platform/win32.h"

namespace xvfb_helper {

// Opens a visible window with a 320 x 240 client area and the caller's procedure, whose messages
// the caller then dispatches by calling Pump from its own loop.
inline HWND OpenWindow(const char* title, WNDPROC proc, bool menu) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = "Helper";
  RegisterClassA(&wc);
  RECT r = {0, 0, 320, 240};
  AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, menu);
  return CreateWindowExA(0, "Helper", title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, r.right - r.left,
                         r.bottom - r.top, nullptr, menu ? reinterpret_cast<HMENU>(MAKEINTRESOURCEA(141)) : nullptr,
                         wc.hInstance, nullptr);
}

// Returns once the queue is empty instead of waiting. The procedure must validate on WM_PAINT, as
// DefWindowProcA does, or this would loop forever.
inline void Pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

}  // namespace xvfb_helper
