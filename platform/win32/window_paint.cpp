// Painting a window: its invalid flag (the whole client area is one
// region), and BeginPaint/EndPaint over the window's device context.
#include <cstring>

#include "win32/gdi_state.h"
#include "win32/window_state.h"

using namespace platform::win32;

// The rectangle is ignored and the whole client area marked. A null handle marks every live
// window.
BOOL WINAPI InvalidateRect(HWND hWnd, const RECT*, BOOL) {
  if (!hWnd) {
    for (Window* w : AllWindows()) w->invalid = true;
    return TRUE;
  }
  Window* w = FindWindowRecord(hWnd);
  if (!w) return FALSE;
  w->invalid = true;
  return TRUE;
}

BOOL WINAPI ValidateRect(HWND hWnd, const RECT*) {
  Window* w = FindWindowRecord(hWnd);
  if (!w) return FALSE;
  w->invalid = false;
  return TRUE;
}

BOOL WINAPI GetUpdateRect(HWND hWnd, LPRECT rect, BOOL) {
  Window* w = FindWindowRecord(hWnd);
  if (!w) return FALSE;
  // The answer is all or nothing: the full client area while the flag is set, an empty rectangle
  // otherwise. Asking does not clear the flag.
  if (rect) *rect = w->invalid ? RECT{0, 0, ClientWidth(*w), ClientHeight(*w)} : RECT{0, 0, 0, 0};
  return w->invalid ? TRUE : FALSE;
}

HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT paint) {
  Window* w = FindWindowRecord(hWnd);
  if (!w) return nullptr;
  // Cleared before the program draws, so an InvalidateRect made during painting survives and leads
  // to another paint.
  w->invalid = false;
  HDC dc = GetDC(hWnd);
  if (paint) {
    std::memset(paint, 0, sizeof *paint);
    paint->hdc = dc;
    paint->rcPaint = {0, 0, ClientWidth(*w), ClientHeight(*w)};
  }
  return dc;
}

BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT* paint) {
  // Releases the context that BeginPaint stored in the structure; the invalid flag is not touched
  // here.
  if (paint && paint->hdc) ReleaseDC(hWnd, paint->hdc);
  return TRUE;
}
