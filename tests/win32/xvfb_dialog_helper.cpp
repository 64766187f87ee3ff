// Runs the device dialog in a real window: prints READY when it opens, then
// the command of each button the user clicks and the dialog's result.
#include <cstdio>

#include "platform/win32.h"
#include "xvfb_helper_window.h"

namespace {

LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

INT_PTR CALLBACK DialogProc(HWND dlg, UINT msg, WPARAM w, LPARAM) {
  if (msg == WM_INITDIALOG) {
    SendDlgItemMessageA(dlg, 1002, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Software Rasterizer"));
    SendDlgItemMessageA(dlg, 1002, CB_SETCURSEL, 0, 0);
    CheckDlgButton(dlg, 1016, BST_CHECKED);
    std::printf("READY\n");
    std::fflush(stdout);
    return TRUE;
  }
  if (msg == WM_COMMAND) {
    std::printf("command %d\n", LOWORD(w));
    if (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL) EndDialog(dlg, LOWORD(w));
    return TRUE;
  }
  return FALSE;
}

}  // namespace

int main() {
  HWND owner = xvfb_helper::OpenWindow("vantrell-xvfb-owner", &Proc, true);
  if (!owner) return 2;
  xvfb_helper::Pump();
  INT_PTR result = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(144), owner, &DialogProc, 0);
  std::printf("result %d\n", static_cast<int>(result));
  return result == IDCANCEL ? 0 : 1;
}
