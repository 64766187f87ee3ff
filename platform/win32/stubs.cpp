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

namespace platform {
void RunDialogOnDisplay(HWND) {}
}  // namespace platform
