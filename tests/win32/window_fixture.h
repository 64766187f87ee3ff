// A top-level window whose procedure records every message it gets.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "testing/testing.h"

namespace win32_test {

struct Received {
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

class RecordingWindow : public ::testing::Test {
 protected:
  static std::vector<Received>& Log() {
    static std::vector<Received> log;
    return log;
  }
  // Messages the tests look at (the rest, e.g. WM_SETCURSOR, are noise here).
  static bool Interesting(UINT m) {
    switch (m) {
      case WM_SIZE: case WM_MOVE: case WM_PAINT: case WM_CLOSE: case WM_DESTROY:
      case WM_ENTERSIZEMOVE: case WM_EXITSIZEMOVE: case WM_GETMINMAXINFO: case WM_COMMAND:
      case WM_ENTERMENULOOP: case WM_EXITMENULOOP: case WM_CONTEXTMENU: case WM_KEYDOWN:
      case WM_SYSKEYDOWN: case WM_KEYUP: case WM_SYSKEYUP: case WM_SYSCOMMAND: case WM_QUIT:
      case WM_ACTIVATE: case WM_RBUTTONUP:
        return true;
      default:
        return false;
    }
  }
  static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (Interesting(m)) Log().push_back({m, w, l});
    if (OnMessage() && OnMessage()(h, m, w, l)) return 0;
    if (m == WM_GETMINMAXINFO) reinterpret_cast<MINMAXINFO*>(l)->ptMinTrackSize = {100, 100};
    if (m == WM_CLOSE && close_destroys_) {
      DestroyWindow(h);
      PostQuitMessage(0);
      return 0;
    }
    return DefWindowProcA(h, m, w, l);
  }

  // A test's own handling, run first; returning true ends the message there.
  static std::function<bool(HWND, UINT, WPARAM, LPARAM)>& OnMessage() {
    static std::function<bool(HWND, UINT, WPARAM, LPARAM)> f;
    return f;
  }

  void SetUp() override {
    Log().clear();
    OnMessage() = nullptr;
    static bool registered = false;
    if (!registered) {
      WNDCLASSA wc = {};
      wc.lpfnWndProc = &Proc;
      wc.hInstance = GetModuleHandleA(nullptr);
      wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
      wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
      wc.lpszClassName = "Test Window";
      ASSERT_NE(RegisterClassA(&wc), 0);
      registered = true;
    }
  }

  void TearDown() override {
    if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
    Drain();
  }

  // A visible window with a client area of w x h (and the menu bar when asked).
  HWND Open(int w = 400, int h = 300, bool menu = false) {
    RECT r = {0, 0, w, h};
    AdjustWindowRect(&r, 0x10CE0000, menu);
    hwnd_ = CreateWindowExA(0, "Test Window", "test", 0x10CE0000, CW_USEDEFAULT, CW_USEDEFAULT,
                            r.right - r.left, r.bottom - r.top, nullptr,
                            menu ? reinterpret_cast<HMENU>(MAKEINTRESOURCEA(141)) : nullptr,
                            GetModuleHandleA(nullptr), nullptr);
    return hwnd_;
  }

  // Dispatches every queued message (paints included, which default handling
  // validates); returns the messages retrieved.
  std::vector<UINT> Drain() {
    std::vector<UINT> got;
    MSG msg;
    for (int guard = 0; guard < 1000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++guard) {
      got.push_back(msg.message);
      if (msg.message == WM_QUIT) break;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    return got;
  }

  std::vector<UINT> Messages() const {
    std::vector<UINT> m;
    for (const auto& r : Log()) m.push_back(r.msg);
    return m;
  }

  HWND hwnd_ = nullptr;
  static inline bool close_destroys_ = true;
};

}  // namespace win32_test
