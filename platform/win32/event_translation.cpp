/*
 * Turns window system events into window state changes and messages. TranslateEvent finds the
 * window record, drops the event if there is none, and passes keys and the mouse to Key and Mouse,
 * which update the input state first and then post a message built from it. Closing, minimising
 * and restoring call the window procedure through CallProc instead of posting. NoteInputState does
 * the same input bookkeeping but posts nothing.
 */
#include "win32/event_translation.h"

#include "win32/input_state.h"
#include "win32/menu_state.h"
#include "win32/message_queue.h"
#include "win32/window_state.h"

namespace platform::win32 {
namespace {

// Read after the event's own button has been recorded, so WM_LBUTTONDOWN carries MK_LBUTTON and
// WM_LBUTTONUP does not.
WPARAM MouseKeyFlags() {
  WPARAM f = 0;
  if (VirtualKeyDown(VK_LBUTTON)) f |= MK_LBUTTON;
  if (VirtualKeyDown(VK_RBUTTON)) f |= MK_RBUTTON;
  if (VirtualKeyDown(VK_MBUTTON)) f |= MK_MBUTTON;
  if (VirtualKeyDown(VK_SHIFT)) f |= MK_SHIFT;
  if (VirtualKeyDown(VK_CONTROL)) f |= MK_CONTROL;
  return f;
}

// The key message of a key event, with the key state updated for it; false
// for a key that has no virtual key.
bool KeyMessage(const backend::Event& e, MSG* m) {
  bool down = e.type == backend::Event::kKeyDown;
  KeyCodes k = KeyCodesFromDik(e.key);
  // Has to be read before SetKeyState overwrites it; it tells a first press from a repeat.
  bool was_down = DikState()[k.dik] & 0x80;
  SetKeyState(k, down);
  if (!k.vk) return false;
  bool alt = VirtualKeyDown(VK_MENU);
  // Ctrl with Alt is how AltGr appears, and those keys type characters, so they stay ordinary key
  // messages.
  bool ctrl = VirtualKeyDown(VK_CONTROL);
  // Alt-held keys (and F10, and Alt itself) are system keys.
  bool system = (alt && !ctrl) || k.vk == VK_F10 || (k.vk == VK_MENU && !ctrl);
  if (!down && k.vk == VK_MENU) system = !ctrl;
  m->message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
  m->wParam = static_cast<WPARAM>(k.vk);
  // Win32 layout: repeat count in the low word, scan code from bit 16, then flags for extended
  // (24), Alt (29), previously down (30) and release (31). For scan code 0x1E a first press gives
  // 0x001E0001 and its release 0xC01E0001.
  m->lParam = 1 | (static_cast<LPARAM>(k.scan()) << 16);
  if (k.extended()) m->lParam |= 1L << 24;
  if (alt) m->lParam |= 1L << 29;
  if (!down || was_down || e.repeat) m->lParam |= 1L << 30;
  if (!down) m->lParam |= static_cast<LPARAM>(1u << 31);
  return true;
}

// Keys go to the window with the focus, and to the window that received the event only when none
// has it.
void Key(Window& w, const backend::Event& e) {
  MSG m = {};
  if (!KeyMessage(e, &m)) return;
  HWND target = FocusWindow();
  if (!target) target = w.handle;
  PostMessageA(target, m.message, m.wParam, m.lParam);
}

// Button 1 is left, 2 is middle and any other is right; ButtonKey must use the same numbering.
UINT ButtonMessage(int button, bool down) {
  return button == 1   ? (down ? WM_LBUTTONDOWN : WM_LBUTTONUP)
         : button == 2 ? (down ? WM_MBUTTONDOWN : WM_MBUTTONUP)
                       : (down ? WM_RBUTTONDOWN : WM_RBUTTONUP);
}

int ButtonKey(int button) { return button == 1 ? VK_LBUTTON : button == 2 ? VK_MBUTTON : VK_RBUTTON; }

void Mouse(Window& w, const backend::Event& e) {
  POINT screen = {w.window.left + e.x, w.window.top + e.y};
  SetCursorPosition(screen);
  int bar = MenuBarHeight(w);
  // Event positions include the menu bar, client ones do not: with a bar of 20, y 50 becomes 30
  // and y 15 becomes -5, so a negative y means the bar.
  POINT client = {e.x, e.y - bar};
  LPARAM pos = MAKELPARAM(client.x, client.y);
  if (e.type == backend::Event::kMouseMove) {
    if (client.y < 0) return;
    CallProc(w.handle, WM_SETCURSOR, reinterpret_cast<WPARAM>(w.handle),
             MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    PostMessageA(w.handle, WM_MOUSEMOVE, MouseKeyFlags(), pos);
    return;
  }
  bool down = e.type == backend::Event::kMouseDown;
  // A press on the bar never reaches the program as a button message, and the button is not
  // recorded as down here.
  if (down && client.y < 0) {
    if (e.button == 1) TrackMenuBar(w, e.x);
    return;
  }
  SetKeyState(KeyCodes{ButtonKey(e.button), 0}, down);
  // Tested after the key state is updated: a button pressed in the client area and released over
  // the bar must not stay down.
  if (client.y < 0) return;
  PostMessageA(w.handle, ButtonMessage(e.button, down), MouseKeyFlags(), pos);
}

}  // namespace

void NoteInputState(Window& w, const backend::Event& e) {
  MSG m = {};
  switch (e.type) {
    case backend::Event::kKeyDown:
    case backend::Event::kKeyUp:
      if (!KeyMessage(e, &m)) return;
      break;
    case backend::Event::kMouseDown:
    case backend::Event::kMouseUp: {
      const bool down = e.type == backend::Event::kMouseDown;
      SetKeyState(KeyCodes{ButtonKey(e.button), 0}, down);
      m.message = ButtonMessage(e.button, down);
      break;
    }
    default: break;
  }
  if (e.type == backend::Event::kMouseMove || e.type == backend::Event::kMouseDown ||
      e.type == backend::Event::kMouseUp)
    SetCursorPosition(POINT{w.window.left + e.x, w.window.top + e.y});
  // A move leaves the message number at zero and is not noted.
  if (m.message) NoteRetrievedMessage(m);
}

void TranslateEvent(const backend::Event& e) {
  Window* w = FindWindowByBackend(e.window);
  if (!w) return;
  HWND h = w->handle;
  switch (e.type) {
    case backend::Event::kClose:
      // Nothing is destroyed here; the procedure receives the request and can refuse it.
      CallProc(h, WM_SYSCOMMAND, SC_CLOSE, 0);
      break;
    case backend::Event::kResized:
      if (!w->minimized) {
        // In full screen it is the window manager's answer to the request,
        // not the user's move or size loop.
        RECT r = {w->window.left, w->window.top, w->window.left + e.w, w->window.top + e.h};
        ApplyBounds(*w, r, w->full_screen ? BoundsFrom::kWindowSystem : BoundsFrom::kUser);
      }
      break;
    case backend::Event::kMoved:
      if (!w->full_screen && !w->minimized) {
        RECT r = w->window;
        // Shifts the rectangle without resizing it: from (100, 100) to (130, 90) is an offset of
        // 30 and -10.
        OffsetRect(&r, e.x - r.left, e.y - r.top);
        ApplyBounds(*w, r, BoundsFrom::kUser);
      }
      break;
    case backend::Event::kMinimized:
      // A repeated report sends no second WM_SIZE.
      if (!w->minimized) {
        w->minimized = true;
        CallProc(h, WM_SIZE, SIZE_MINIMIZED, 0);
      }
      break;
    case backend::Event::kRestored:
      if (w->minimized) {
        w->minimized = false;
        w->invalid = true;
        CallProc(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(ClientWidth(*w), ClientHeight(*w)));
      }
      break;
    case backend::Event::kExposed:
      w->invalid = true;
      FlushPixels(*w);
      break;
    case backend::Event::kFocusGained:
      SetForegroundRecord(h);
      break;
    case backend::Event::kFocusLost:
      // When focus passes between two of the program's windows, the gain may arrive before the
      // loss; this test keeps a late loss from clearing the new foreground window.
      if (ForegroundWindow() == h) SetForegroundRecord(nullptr);
      break;
    case backend::Event::kKeyDown:
    case backend::Event::kKeyUp:
      Key(*w, e);
      break;
    case backend::Event::kMouseMove:
    case backend::Event::kMouseDown:
    case backend::Event::kMouseUp:
      Mouse(*w, e);
      break;
    default:
      break;
  }
}

}  // namespace platform::win32
