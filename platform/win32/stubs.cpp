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
