// The test-control API of the Win32 side: the clock, debug output, the user's
// keys, mouse, window moves and focus, menu picks, window pixels and the
// registry folder. Input is queued as the window system would report it and
// becomes messages at the next PeekMessageA/GetMessageA (or PumpEvents).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace platform::testing {

// ---- clock ------------------------------------------------------------------
// The performance counter, timeGetTime and GetTickCount read a manual clock
// from now on, starting at `start_ns` (nanoseconds; never below 1).
void UseManualClock(int64_t start_ns = 1000000000);
void AdvanceClock(int64_t ns);
void AdvanceClockSeconds(double seconds);
void UseRealClock();
// A machine without a performance counter (QueryPerformanceFrequency and
// QueryPerformanceCounter fail; timeGetTime goes on).
void RemovePerformanceCounter(bool removed);

// ---- debug output -------------------------------------------------------------
// From now on OutputDebugStringA writes into a buffer instead of stderr.
void CaptureDebugOutput();
std::string DebugOutput();
void ClearDebugOutput();
void StopCapturingDebugOutput();

// ---- window system events -----------------------------------------------------
// Turns the queued events into messages now (sent messages are handled,
// posted ones wait in the queue).
void PumpEvents();

// A key by virtual key (VK_*, 'A'..'Z', '0'..'9') or by DirectInput code
// (DIK_*). Both feed the window messages and the DirectInput keyboard.
void PressKey(HWND hWnd, int vk);
void ReleaseKey(HWND hWnd, int vk);
void TapKey(HWND hWnd, int vk);  // press and release
void PressDik(HWND hWnd, int dik);
void ReleaseDik(HWND hWnd, int dik);

void LoseFocus(HWND hWnd);
void GainFocus(HWND hWnd);

// The user drags the window's border to a new outer size, or moves it.
void UserResize(HWND hWnd, int width, int height);
void UserMove(HWND hWnd, int x, int y);
void UserClose(HWND hWnd);
void UserMinimize(HWND hWnd);
void UserRestore(HWND hWnd);
void Expose(HWND hWnd);

// Mouse in client coordinates; button 1 left, 2 middle, 3 right.
void MouseMove(HWND hWnd, int x, int y);
void MouseButton(HWND hWnd, int button, bool down, int x, int y);

// ---- menus --------------------------------------------------------------------
// The user picks a command from the window's menu bar: the menu loop runs
// (WM_ENTERMENULOOP, WM_EXITMENULOOP) and WM_COMMAND is posted after it. False
// (and nothing sent) when the window has no such enabled command.
bool PickMenuItem(HWND hWnd, UINT command);
// The commands the next popup menus pick, first in first out (0 cancels). A
// popup that finds the list empty is cancelled.
void ScriptPopupPicks(const std::vector<UINT>& commands);
struct PopupRecord {
  int x, y;
  std::vector<UINT> commands;  // the popup's enabled commands, in order
  UINT picked;
};
const std::vector<PopupRecord>& PopupLog();
void ClearPopupLog();

// ---- message boxes --------------------------------------------------------------
// Runs `action` inside the next message box, while it is up (for example to
// queue user input that must wait for the box).
void DuringNextMessageBox(std::function<void()> action);

// ---- modal waits ------------------------------------------------------------------
// Headless, GetMessageA has nothing to wait for; this runs instead. Return
// false when nothing more will come: GetMessageA then reports WM_QUIT.
void SetIdleHandler(std::function<bool()> handler);

// ---- pixels -------------------------------------------------------------------------
// The window's client pixels (0x00RRGGBB, rows top-down).
std::vector<uint32_t> CaptureClient(HWND hWnd, int* width, int* height);

// ---- registry -------------------------------------------------------------------------
// Points the registry at a fresh temporary folder (removed at exit) and returns
// it; the stored keys of earlier tests are forgotten.
std::string UseTemporaryRegistry();

}  // namespace platform::testing
