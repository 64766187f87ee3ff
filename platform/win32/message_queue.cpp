/*
 * Turns window-system events into messages and hands them out. PumpEvents drains the backend into
 * g_events and translates what the modal state allows. PeekMessageA pumps first, then looks for a
 * posted message, a pending quit and a window needing paint, in that order. GetMessageA repeats
 * this, blocking on the backend between tries. ModalScope objects make the pump hold back other
 * windows' events, which stay queued for a later pump.
 */
#include "win32/message_queue.h"

#include <deque>
#include <mutex>

#include "win32/debug_output.h"
#include "win32/event_translation.h"
#include "win32/input_state.h"
#include "win32/window_state.h"

namespace platform::win32 {
namespace {

// g_posted is used under its mutex. g_events has no lock, so pumping, injecting and waiting belong
// on one thread.
std::deque<MSG> g_posted;
std::mutex g_posted_mutex;
std::deque<backend::Event> g_events;
bool g_quit = false;
int g_quit_code = 0;
// The depth counts nested scopes, while g_modal_window belongs to the innermost one and is null
// when that scope names no window.
int g_modal_depth = 0;
HWND g_modal_window = nullptr;
DWORD g_message_time = 0;
bool g_pumping = false;
bool g_quit_pending = false;

bool PassesDuringModal(const backend::Event& e) {
  if (e.type == backend::Event::kExposed || e.type == backend::Event::kWake || e.type == backend::Event::kQuit ||
      e.type == backend::Event::kFocusGained || e.type == backend::Event::kFocusLost)
    return true;
  // A scope without a window, such as a message box's, holds back input for every window.
  if (!g_modal_window) return false;
  Window* w = FindWindowByBackend(e.window);
  return w && w->handle == g_modal_window;
}

bool Matches(const MSG& m, HWND hWnd, UINT lo, UINT hi) {
  // A handle of -1 asks for messages posted to no window; a null handle accepts both kinds.
  if (hWnd == reinterpret_cast<HWND>(-1)) {
    if (m.hwnd) return false;
  } else if (hWnd && m.hwnd != hWnd) {
    return false;
  }
  if (lo == 0 && hi == 0) return true;
  return m.message >= lo && m.message <= hi;
}

bool RangeHas(UINT msg, UINT lo, UINT hi) { return (lo == 0 && hi == 0) || (msg >= lo && msg <= hi); }

void Fill(LPMSG out, HWND h, UINT message, WPARAM w, LPARAM l) {
  out->hwnd = h;
  out->message = message;
  out->wParam = w;
  out->lParam = l;
  out->time = timeGetTime();
  out->pt = CursorPosition();
}

}  // namespace

void PumpEvents() {
  if (g_pumping) return;  // a message sent while pumping pumps nothing more
  g_pumping = true;
  backend::Event e;
  while (backend::GetVideo().PollEvent(&e)) g_events.push_back(e);
  for (size_t i = 0; i < g_events.size();) {
    // A held event stays in place and the index steps over it, so the order among held events is
    // kept for the pump that finally takes them.
    if (g_modal_depth && !PassesDuringModal(g_events[i])) {
      ++i;
      continue;
    }
    backend::Event next = g_events[i];
    // After the erase, index i names the event that followed. If that is the same kind of report
    // for the same window, this one is dropped: of three resizes in a row, the last is translated.
    g_events.erase(g_events.begin() + static_cast<long>(i));
    // A run of size or move reports of one window is one change.
    if ((next.type == backend::Event::kResized || next.type == backend::Event::kMoved) &&
        i < g_events.size() && g_events[i].type == next.type && g_events[i].window == next.window)
      continue;
    if (next.type == backend::Event::kQuit)
      g_quit_pending = true;
    else
      TranslateEvent(next);
  }
  g_pumping = false;
  // The close waits until no modal loop is running. The flag is cleared first, so a pump started
  // by the closing windows does not begin the close again.
  if (g_quit_pending && !g_modal_depth) {
    g_quit_pending = false;
    CloseProgramWindows();
  }
}

bool QuitPending() { return g_quit_pending; }

void InjectEvent(const backend::Event& event, bool front) {
  if (front)
    g_events.push_front(event);
  else
    g_events.push_back(event);
}

bool IsInputEvent(const backend::Event& e) {
  switch (e.type) {
    case backend::Event::kMouseMove:
    case backend::Event::kMouseDown:
    case backend::Event::kMouseUp:
    case backend::Event::kKeyDown:
    case backend::Event::kKeyUp: return true;
    default: return false;
  }
}

// Lets a caller take a window's input, close or focus loss raw, before PumpEvents translates it.
// Other events keep their places, and the backend is not polled.
bool TakePendingInput(uint32_t window, backend::Event* event) {
  for (auto it = g_events.begin(); it != g_events.end(); ++it) {
    if (it->window != window) continue;
    if (!IsInputEvent(*it) && it->type != backend::Event::kClose && it->type != backend::Event::kFocusLost) continue;
    *event = *it;
    g_events.erase(it);
    return true;
  }
  return false;
}

// Calls the window procedures directly, so top-level windows repaint while posted messages stay in
// the queue.
void SendPendingPaints() {
  for (Window* w : AllWindows())
    if (w->invalid && (w->style & WS_VISIBLE) && !w->minimized && !w->parent)
      CallProc(w->handle, WM_PAINT, 0, 0);
}

ModalScope::ModalScope(HWND window) : previous_(g_modal_window) {
  ++g_modal_depth;
  g_modal_window = window;
}

ModalScope::~ModalScope() {
  --g_modal_depth;
  // Restoring the saved window, not null, lets scopes nest. They must end in reverse order of
  // their start, as block-scoped objects do.
  g_modal_window = previous_;
}

bool InModalLoop() { return g_modal_depth > 0; }

void DropMessagesFor(HWND hWnd) {
  std::lock_guard<std::mutex> lock(g_posted_mutex);
  for (auto it = g_posted.begin(); it != g_posted.end();)
    it = it->hwnd == hWnd ? g_posted.erase(it) : it + 1;
}

void NoteMessageTime() { g_message_time = timeGetTime(); }

}  // namespace platform::win32

using namespace platform::win32;

LRESULT WINAPI SendMessageA(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!FindWindowRecord(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return CallProc(hWnd, msg, wParam, lParam);
}

BOOL WINAPI PostMessageA(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (hWnd && !FindWindowRecord(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  MSG m;
  Fill(&m, hWnd, msg, wParam, lParam);
  {
    std::lock_guard<std::mutex> lock(g_posted_mutex);
    g_posted.push_back(m);
  }
  // Wakes a GetMessageA blocked on the backend, which then looks at the posted queue again. It
  // comes after the lock is released, so the woken thread need not wait for it.
  platform::backend::GetVideo().Wake();
  return TRUE;
}

// A flag, not a queued message: WM_QUIT is delivered once no posted message matches the filter. A
// second call before that replaces the exit code.
void WINAPI PostQuitMessage(int exitCode) {
  g_quit = true;
  g_quit_code = exitCode;
}

BOOL WINAPI PeekMessageA(LPMSG msg, HWND hWnd, UINT lo, UINT hi, UINT remove) {
  if (!msg) return FALSE;
  PumpEvents();
  {
    std::lock_guard<std::mutex> lock(g_posted_mutex);
    for (auto it = g_posted.begin(); it != g_posted.end(); ++it) {
      if (!Matches(*it, hWnd, lo, hi)) continue;
      *msg = *it;
      // Key state follows messages taken out of the queue; merely looking at one leaves
      // GetKeyState unchanged.
      if (remove & PM_REMOVE) {
        g_posted.erase(it);
        NoteRetrievedMessage(*msg);
      }
      NoteMessageTime();
      return TRUE;
    }
  }
  if (g_quit && RangeHas(WM_QUIT, lo, hi) && (!hWnd || hWnd == reinterpret_cast<HWND>(-1))) {
    Fill(msg, nullptr, WM_QUIT, static_cast<WPARAM>(g_quit_code), 0);
    if (remove & PM_REMOVE) g_quit = false;
    return TRUE;
  }
  // Paint messages are made up from the window's invalid flag and come last. PM_REMOVE does not
  // clear that flag, so the same window is reported again until something else does.
  if (RangeHas(WM_PAINT, lo, hi)) {
    for (Window* w : AllWindows()) {
      if (!w->invalid || !(w->style & WS_VISIBLE) || w->minimized) continue;
      if (hWnd && hWnd != reinterpret_cast<HWND>(-1) && w->handle != hWnd) continue;
      if (hWnd == reinterpret_cast<HWND>(-1)) continue;
      Fill(msg, w->handle, WM_PAINT, 0, 0);
      return TRUE;
    }
  }
  return FALSE;
}

BOOL WINAPI GetMessageA(LPMSG msg, HWND hWnd, UINT lo, UINT hi) {
  if (!msg) return -1;
  for (;;) {
    if (PeekMessageA(msg, hWnd, lo, hi, PM_REMOVE)) return msg->message == WM_QUIT ? FALSE : TRUE;
    platform::backend::Event e;
    // When the backend can deliver nothing more, WM_QUIT with code 0 ends the caller's loop
    // instead of leaving it blocked.
    if (!platform::backend::GetVideo().WaitEvent(&e)) {
      DebugLine("GetMessageA: nothing more can arrive from the window system; reporting WM_QUIT");
      Fill(msg, nullptr, WM_QUIT, 0, 0);
      return FALSE;
    }
    // Queued untranslated: the next PeekMessageA pumps it. An event that yields no matching
    // message just leads to another wait.
    g_events.push_back(e);
  }
}

BOOL WINAPI WaitMessage() {
  MSG m;
  if (PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE)) return TRUE;
  platform::backend::Event e;
  if (!platform::backend::GetVideo().WaitEvent(&e)) return FALSE;
  // The event is kept for the next pump. TRUE means that something arrived, not that a message is
  // certain to follow.
  g_events.push_back(e);
  return TRUE;
}

LRESULT WINAPI DispatchMessageA(const MSG* msg) {
  // Messages without a window, WM_QUIT among them, have no procedure to go to.
  if (!msg || !msg->hwnd) return 0;
  return CallProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT WINAPI CallWindowProcA(WNDPROC proc, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(hWnd, msg, wParam, lParam) : 0;
}

DWORD WINAPI GetMessageTime() { return g_message_time; }
