// Opens a real window with the program's menu bar (and the context menu on a
// right click), prints READY, and exits 0 once a menu pick arrives as
// WM_COMMAND after the menu loop (printing the command), or 1 after ten
// seconds.
#include <cstdio>
#include <string>

#include "platform/win32.h"
#include "xvfb_helper_window.h"

namespace {
std::string g_seen;
int g_command = 0;

LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_ENTERMENULOOP) g_seen += "enter ";
  if (m == WM_EXITMENULOOP) g_seen += "exit ";
  if (m == WM_CONTEXTMENU) {
    g_seen += "context ";
    HMENU menu = LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(142));
    TrackPopupMenuEx(GetSubMenu(menu, 0), TPM_RIGHTBUTTON, GET_X_LPARAM(l), GET_Y_LPARAM(l), h, nullptr);
    DestroyMenu(menu);
  }
  if (m == WM_COMMAND) {
    g_seen += "command ";
    g_command = LOWORD(w);
  }
  return DefWindowProcA(h, m, w, l);
}
}  // namespace

int main() {
  HWND h = xvfb_helper::OpenWindow("vantrell-xvfb-menu", &Proc, true);
  if (!h) return 2;
  std::printf("READY\n");
  std::fflush(stdout);
  DWORD start = timeGetTime();
  while (timeGetTime() - start < 10000) {
    xvfb_helper::Pump();
    if (g_command) {
      std::printf("%s%d\n", g_seen.c_str(), g_command);
      return 0;
    }
    Sleep(5);
  }
  std::printf("TIMEOUT %s\n", g_seen.c_str());
  return 1;
}
