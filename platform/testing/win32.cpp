/*
 * Lets a test act as the user and the system around a window. The input helpers build a backend
 * event, and Inject stamps it with the window's backend id and passes it to the Win32 layer. Popup
 * menus are answered from a queue of picks and logged, once InstallPopupMenus has set the chooser.
 * The clock and debug output helpers mostly forward to the Win32 layer. Captured text, picks and
 * the popup log live in function-local statics, so they carry over from test to test until
 * cleared.
 */
#include "testing/win32.h"

#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>

#include "backend/video.h"
#include "testing/install.h"
#include "win32/clock.h"
#include "win32/debug_output.h"
#include "win32/input_state.h"
#include "win32/menu_state.h"
#include "win32/message_queue.h"
#include "win32/registry_store.h"
#include "win32/window_host.h"
#include "win32/window_state.h"

namespace platform::testing {
namespace {

std::string& Captured() {
  static std::string text;
  return text;
}

void Sink(const std::string& text) { Captured() += text; }

// The event is taken by value so that the window id can be filled in here. An event for an unknown
// window is dropped silently.
void Inject(HWND hWnd, platform::backend::Event e) {
  platform::win32::Window* w = platform::win32::FindWindowRecord(hWnd);
  if (!w) return;
  e.window = w->backend_id;
  platform::win32::InjectEvent(e);
}

void Report(HWND hWnd, platform::backend::Event::Type type) {
  platform::backend::Event e;
  e.type = type;
  Inject(hWnd, e);
}

void Key(HWND hWnd, int dik, bool down) {
  // Code 0 names no key, so nothing is sent.
  if (!dik) return;
  platform::backend::Event e;
  e.type = down ? platform::backend::Event::kKeyDown : platform::backend::Event::kKeyUp;
  e.key = dik;
  Inject(hWnd, e);
}

std::deque<UINT>& PopupPicks() {
  static std::deque<UINT> picks;
  return picks;
}

std::vector<PopupRecord>& Popups() {
  static std::vector<PopupRecord> log;
  return log;
}

// Walks the items in order and goes down into a submenu where it meets one, so the ids come out in
// reading order. An entry that opens a submenu adds its commands but not an id of its own.
void CollectCommands(HMENU menu, std::vector<UINT>* out) {
  platform::win32::Menu* m = platform::win32::FindMenu(menu);
  if (!m) return;
  for (const auto& item : m->items) {
    if (item.submenu)
      CollectCommands(item.submenu, out);
    else if (!(item.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED)))
      out->push_back(item.id);
  }
}

}  // namespace

// Every popup menu a test opens is answered from here.
void InstallPopupMenus() {
  platform::win32::SetPopupChooser([](HMENU popup, int x, int y) -> UINT {
    // The pick starts as 0, which cancels, and stays so when no pick is queued.
    PopupRecord r{x, y, {}, 0};
    CollectCommands(popup, &r.commands);
    if (!PopupPicks().empty()) {
      // Each popup uses up one pick. It is not checked against the popup's commands; the log holds
      // both for a test to compare.
      r.picked = PopupPicks().front();
      PopupPicks().pop_front();
    }
    Popups().push_back(r);
    return r.picked;
  });
}

void UseManualClock(int64_t start_ns) { platform::win32::SetManualClock(true, start_ns); }
void AdvanceClock(int64_t ns) { platform::win32::AdvanceManualClock(ns); }
void AdvanceClockSeconds(double seconds) {
  // Adding 0.5 before the cast, which cuts off the fraction, rounds to the nearest nanosecond: a
  // sixtieth of a second is 16666666.67 ns and becomes 16666667.
  platform::win32::AdvanceManualClock(static_cast<int64_t>(seconds * 1e9 + 0.5));
}
void UseRealClock() { platform::win32::SetManualClock(false, 0); }
void RemovePerformanceCounter(bool removed) { platform::win32::SetPerformanceCounterMissing(removed); }

void CaptureDebugOutput() { platform::win32::SetDebugSink(&Sink); }
std::string DebugOutput() { return Captured(); }
void ClearDebugOutput() { Captured().clear(); }
// The text captured so far stays readable, and a later capture adds to it unless ClearDebugOutput
// is called.
void StopCapturingDebugOutput() { platform::win32::SetDebugSink(nullptr); }

void PumpEvents() { platform::win32::PumpEvents(); }

void PressKey(HWND hWnd, int vk) { Key(hWnd, platform::win32::DikFromVirtualKey(vk), true); }
void ReleaseKey(HWND hWnd, int vk) { Key(hWnd, platform::win32::DikFromVirtualKey(vk), false); }
void TapKey(HWND hWnd, int vk) {
  PressKey(hWnd, vk);
  ReleaseKey(hWnd, vk);
}
void PressDik(HWND hWnd, int dik) { Key(hWnd, dik, true); }
void ReleaseDik(HWND hWnd, int dik) { Key(hWnd, dik, false); }

void LoseFocus(HWND hWnd) { Report(hWnd, platform::backend::Event::kFocusLost); }

void GainFocus(HWND hWnd) { Report(hWnd, platform::backend::Event::kFocusGained); }

void UserResize(HWND hWnd, int width, int height) {
  platform::backend::Event e;
  e.type = platform::backend::Event::kResized;
  e.w = width;
  e.h = height;
  Inject(hWnd, e);
}

void UserMove(HWND hWnd, int x, int y) {
  platform::backend::Event e;
  e.type = platform::backend::Event::kMoved;
  e.x = x;
  e.y = y;
  Inject(hWnd, e);
}

void UserClose(HWND hWnd) { Report(hWnd, platform::backend::Event::kClose); }

void UserMinimize(HWND hWnd) { Report(hWnd, platform::backend::Event::kMinimized); }

void UserRestore(HWND hWnd) { Report(hWnd, platform::backend::Event::kRestored); }

void Expose(HWND hWnd) { Report(hWnd, platform::backend::Event::kExposed); }

void MouseMove(HWND hWnd, int x, int y) {
  platform::win32::Window* w = platform::win32::FindWindowRecord(hWnd);
  if (!w) return;
  platform::backend::Event e;
  e.type = platform::backend::Event::kMouseMove;
  e.x = x;
  // Backend positions count from above the menu bar, client positions from below it. With a bar 20
  // pixels high, client y 5 is sent as 25.
  e.y = y + platform::win32::MenuBarHeight(*w);
  Inject(hWnd, e);
}

void MouseButton(HWND hWnd, int button, bool down, int x, int y) {
  platform::win32::Window* w = platform::win32::FindWindowRecord(hWnd);
  if (!w) return;
  platform::backend::Event e;
  e.type = down ? platform::backend::Event::kMouseDown : platform::backend::Event::kMouseUp;
  e.button = button;
  e.x = x;
  e.y = y + platform::win32::MenuBarHeight(*w);
  Inject(hWnd, e);
}

bool PickMenuItem(HWND hWnd, UINT command) {
  HMENU menu = GetMenu(hWnd);
  // Checked before the first message, so a refused pick leaves the window undisturbed.
  if (!menu || !platform::win32::MenuHasCommand(menu, command)) return false;
  // Sent messages are handled before the call returns, so the program has seen the menu loop begin
  // and end by the time FinishMenuLoop gets the command.
  SendMessageA(hWnd, WM_ENTERMENULOOP, FALSE, 0);
  SendMessageA(hWnd, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
  SendMessageA(hWnd, WM_EXITMENULOOP, FALSE, 0);
  platform::win32::FinishMenuLoop(hWnd, command, false);
  return true;
}

void ScriptPopupPicks(const std::vector<UINT>& commands) {
  PopupPicks().insert(PopupPicks().end(), commands.begin(), commands.end());
}

const std::vector<PopupRecord>& PopupLog() { return Popups(); }
// Unused picks go too, or they would answer the popups of the next test.
void ClearPopupLog() {
  Popups().clear();
  PopupPicks().clear();
}

void SetIdleHandler(std::function<bool()> handler) { platform::backend::SetIdleHandler(std::move(handler)); }

std::vector<uint32_t> CaptureClient(HWND hWnd, int* width, int* height) {
  return platform::win32::ClientPixels(hWnd, width, height);
}

// The process makes one root folder on the first call, and each call then gets a numbered folder
// inside it: 0, 1, 2 and so on.
std::string UseTemporaryRegistry() {
  static std::string root;
  if (root.empty()) {
    char pattern[] = "/tmp/vantrell-registry-XXXXXX";
    if (mkdtemp(pattern)) root = pattern;
    // Removed by the process that made it, not by a forked child that exits.
    static const pid_t owner = getpid();
    std::atexit([] {
      if (getpid() != owner) return;
      // The error code overload keeps a failed removal from throwing inside an exit handler, which
      // would end the process abnormally.
      std::error_code ec;
      std::filesystem::remove_all(root, ec);
    });
  }
  static int n = 0;
  std::string folder = root + "/" + std::to_string(n++);
  std::filesystem::create_directories(folder);
  // Set before the reset, so that a registry read after it can find the new folder. The final 1
  // replaces the value left by an earlier call.
  setenv("VANTRELL_CONFIG_DIR", folder.c_str(), 1);
  platform::win32::ResetRegistry();
  return folder;
}

}  // namespace platform::testing
