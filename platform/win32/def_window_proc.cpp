// The default handling of messages, and the translation of key messages into
// characters.
#include <cctype>

#include "win32/input_state.h"
#include "win32/menu_state.h"
#include "win32/window_state.h"

using namespace platform::win32;

LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = FindWindowRecord(hWnd);
  if (!w) return 0;
  switch (msg) {
    // A zero result here would make window creation fail.
    case WM_NCCREATE: return TRUE;
    case WM_PAINT:
      // Painting is done; the window is valid until something invalidates it.
      w->invalid = false;
      return 0;
    case WM_ERASEBKGND: return 1;
    case WM_CLOSE: DestroyWindow(hWnd); return 0;
    case WM_SYSCOMMAND:
      // The low four bits are reserved for the system, so they are masked off: 0xF063 still
      // matches SC_CLOSE, 0xF060.
      switch (wParam & 0xFFF0) {
        case SC_CLOSE: SendMessageA(hWnd, WM_CLOSE, 0, 0); return 0;
        case SC_KEYMENU: TrackMenuBarByKey(*w, static_cast<char>(lParam)); return 0;
        case SC_MINIMIZE: ShowWindow(hWnd, SW_MINIMIZE); return 0;
        case SC_RESTORE: ShowWindow(hWnd, SW_RESTORE); return 0;
        default: return 0;
      }
    case WM_SYSKEYDOWN:
      // Bit 29 means Alt is held; bit 30 means the key was already down, so auto-repeat does not
      // open the menu again. Both cases go through WM_SYSCOMMAND, which lets the window's own
      // procedure step in first.
      if (wParam == VK_F4 && (lParam & (1L << 29)))
        SendMessageA(hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
      // Alt and a letter or digit opens the bar's menu with that mnemonic.
      else if ((lParam & (1L << 29)) && !(lParam & (1L << 30)) &&
               ((wParam >= 'A' && wParam <= 'Z') || (wParam >= '0' && wParam <= '9')))
        SendMessageA(hWnd, WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(std::tolower(static_cast<int>(wParam))));
      return 0;
    case WM_RBUTTONUP: {
      POINT p = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // WM_CONTEXTMENU carries screen coordinates, while the button message has client ones.
      ClientToScreen(hWnd, &p);
      SendMessageA(hWnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hWnd), MAKELPARAM(p.x, p.y));
      return 0;
    }
    case WM_SETCURSOR:
      if (LOWORD(lParam) == HTCLIENT) {
        SetCursor(w->cls->cursor);
        return TRUE;
      }
      return FALSE;
    case WM_NCHITTEST: {
      POINT p = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // The client area is tested first because it lies within the window rectangle; whatever
      // remains of that rectangle counts as the menu.
      RECT c = ClientScreenRect(*w);
      if (PtInRect(&c, p)) return HTCLIENT;
      if (PtInRect(&w->window, p)) return HTMENU;
      return HTNOWHERE;
    }
    default: return 0;
  }
}

// Returns TRUE only when a character was posted. An unshifted 'A' key gives 65 - 65 + 97 = 97,
// 'a'; a shifted digit gives none.
BOOL WINAPI TranslateMessage(const MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  int vk = static_cast<int>(msg->wParam);
  bool shift = MessageKeyDown(VK_SHIFT);
  int ch = 0;
  if (vk >= 'A' && vk <= 'Z')
    ch = shift ? vk : vk - 'A' + 'a';
  else if (vk >= '0' && vk <= '9' && !shift)
    ch = vk;
  else if (vk == VK_SPACE || vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_BACK || vk == VK_TAB)
    ch = vk == VK_SPACE ? ' ' : vk;
  if (!ch || MessageKeyDown(VK_CONTROL)) return FALSE;
  // Posted rather than sent, so the character reaches the window through the message queue, after
  // the key message already taken from it.
  PostMessageA(msg->hwnd, msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR,
               static_cast<WPARAM>(ch), msg->lParam);
  return TRUE;
}
