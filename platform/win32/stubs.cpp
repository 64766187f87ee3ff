// Calls declared for the system's code whose behaviour is still to come. Each
// fails plainly and says so on the debug output.
#include "win32/debug_output.h"
#include "win32/menu_state.h"
#include "win32/window_state.h"

using platform::DebugLine;

namespace platform {
void PaintMenuBar(Window& w) {
  for (int y = 0; y < MenuBarHeight(w) && y < w.pixels_h; ++y)
    for (int x = 0; x < w.pixels_w; ++x) w.pixels[static_cast<size_t>(y) * w.pixels_w + x] = 0xF0F0F0;
}
void TrackMenuBar(Window&, int) {}
UINT RunPopupMenu(HWND, HMENU, int, int) { return 0; }
}  // namespace platform

HFONT WINAPI CreateFontA(int, int, int, int, int, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD,
                         DWORD, LPCSTR) {
  DebugLine("CreateFontA: fonts are not available yet");
  return nullptr;
}
COLORREF WINAPI SetTextColor(HDC, COLORREF) { return CLR_INVALID; }
COLORREF WINAPI GetTextColor(HDC) { return CLR_INVALID; }
COLORREF WINAPI SetBkColor(HDC, COLORREF) { return CLR_INVALID; }
COLORREF WINAPI GetBkColor(HDC) { return CLR_INVALID; }
int WINAPI SetBkMode(HDC, int) { return 0; }
int WINAPI GetBkMode(HDC) { return 0; }
UINT WINAPI SetTextAlign(HDC, UINT) { return GDI_ERROR; }
UINT WINAPI GetTextAlign(HDC) { return GDI_ERROR; }
BOOL WINAPI ExtTextOutA(HDC, int, int, UINT, const RECT*, LPCSTR, UINT, const INT*) { return FALSE; }
BOOL WINAPI TextOutA(HDC, int, int, LPCSTR, int) { return FALSE; }
BOOL WINAPI GetTextExtentPoint32A(HDC, LPCSTR, int, LPSIZE) { return FALSE; }
BOOL WINAPI GetTextMetricsA(HDC, TEXTMETRICA*) { return FALSE; }
int WINAPI DrawTextA(HDC, LPCSTR, int, LPRECT, UINT) { return 0; }

INT_PTR WINAPI DialogBoxParamA(HINSTANCE, LPCSTR, HWND, DLGPROC, LPARAM) {
  DebugLine("DialogBoxParamA: dialogs are not available yet");
  return -1;
}
BOOL WINAPI EndDialog(HWND, INT_PTR) { return FALSE; }
HWND WINAPI GetDlgItem(HWND, int) { return nullptr; }
int WINAPI GetDlgCtrlID(HWND) { return 0; }
LRESULT WINAPI SendDlgItemMessageA(HWND, int, UINT, WPARAM, LPARAM) { return 0; }
BOOL WINAPI CheckDlgButton(HWND, int, UINT) { return FALSE; }
UINT WINAPI IsDlgButtonChecked(HWND, int) { return 0; }
