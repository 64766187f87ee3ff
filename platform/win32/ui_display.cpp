// The menu bar and popup menus, drawn and driven through the backend's UI
// screen of each window. A screen nobody can work (no display) draws the bar
// and tracks nothing; there the testing layer picks popup commands.
#include <map>
#include <memory>

#include "backend/ui.h"
#include "backend/video.h"
#include "win32/menu_state.h"
#include "win32/message_queue.h"
#include "win32/window_state.h"

namespace platform::win32 {
namespace {

std::map<HWND, std::unique_ptr<backend::UiScreen>>& Screens() {
  static std::map<HWND, std::unique_ptr<backend::UiScreen>> screens;
  return screens;
}

backend::UiScreen& ScreenFor(HWND h) {
  auto& s = Screens()[h];
  if (!s) s = backend::GetVideo().NewUiScreen();
  return *s;
}

std::vector<backend::UiMenuItem> UiItems(HMENU menu) {
  std::vector<backend::UiMenuItem> out;
  Menu* m = FindMenu(menu);
  if (!m) return out;
  for (const MenuItem& item : m->items) {
    backend::UiMenuItem u;
    size_t tab = item.text.find('\t');
    u.text = item.text.substr(0, tab);
    if (tab != std::string::npos) u.shortcut = item.text.substr(tab + 1);
    u.id = item.id;
    u.separator = item.flags & MF_SEPARATOR;
    u.enabled = !(item.flags & (MF_GRAYED | MF_DISABLED));
    u.checked = item.flags & MF_CHECKED;
    if (item.submenu) u.items = UiItems(item.submenu);
    out.push_back(u);
  }
  return out;
}

bool IsInput(const backend::Event& e) {
  switch (e.type) {
    case backend::Event::kMouseMove:
    case backend::Event::kMouseDown:
    case backend::Event::kMouseUp:
    case backend::Event::kKeyDown:
    case backend::Event::kKeyUp: return true;
    default: return false;
  }
}

// Runs frames of the window's UI until `frame` returns false; events of other
// windows go on through the modal pump (paints only). `on_close` runs when the
// window's close box is pressed and says whether to stop.
template <typename Frame, typename OnClose>
void UiLoop(HWND h, Frame frame, OnClose on_close) {
  if (!frame()) return;
  for (;;) {
    backend::Event e;
    if (!backend::GetVideo().WaitEvent(&e)) return;
    Window* w = FindWindowRecord(h);
    if (!w) return;
    if (e.window == w->backend_id && IsInput(e)) {
      ScreenFor(h).Feed(e);
      if (!frame()) return;
    } else if (e.window == w->backend_id && e.type == backend::Event::kClose) {
      if (on_close()) return;
    } else {
      InjectEvent(e);
      PumpEvents();
      SendPendingPaints();
      if (e.window == w->backend_id && !frame()) return;
    }
  }
}

bool SameItems(const std::vector<backend::UiMenuItem>& a, const std::vector<backend::UiMenuItem>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].text != b[i].text || a[i].shortcut != b[i].shortcut || a[i].id != b[i].id ||
        a[i].separator != b[i].separator || a[i].enabled != b[i].enabled || a[i].checked != b[i].checked ||
        !SameItems(a[i].items, b[i].items))
      return false;
  return true;
}

// What a window's bar was last painted from: its items and the pixels it was
// painted into. Nothing else writes the bar's rows, so while both stay the
// same the painted bar is still there.
struct PaintedBar {
  const uint32_t* pixels = nullptr;
  int width = 0, height = 0, bar = 0;
  std::vector<backend::UiMenuItem> items;
};

std::map<HWND, PaintedBar>& PaintedBars() {
  static std::map<HWND, PaintedBar> bars;
  return bars;
}

void Show(Window& w, std::vector<uint32_t>& frame) {
  backend::GetVideo().Present(w.backend_id, frame.data(), w.pixels_w, w.pixels_h);
}

}  // namespace

void PaintMenuBar(Window& w) {
  int bar = MenuBarHeight(w);
  // Laying out and drawing the bar costs as much as a frame of the game: it
  // is painted again only when it would look different.
  std::vector<backend::UiMenuItem> items = UiItems(w.menu);
  PaintedBar& painted = PaintedBars()[w.handle];
  if (painted.pixels == w.pixels.data() && painted.width == w.pixels_w && painted.height == w.pixels_h &&
      painted.bar == bar && SameItems(painted.items, items))
    return;
  painted = {w.pixels.data(), w.pixels_w, w.pixels_h, bar, items};
  bool open = false;
  ScreenFor(w.handle).MenuBarFrame(items, bar, w.pixels.data(), w.pixels_w, w.pixels_h, &open);
}

void TrackMenuBar(Window& win, int x) {
  HWND h = win.handle;
  if (!HasMenuBar(win) || !ScreenFor(h).TakesInput()) return;
  CallProc(h, WM_ENTERMENULOOP, FALSE, 0);
  if (!FindWindowRecord(h)) return;
  CallProc(h, WM_INITMENU, reinterpret_cast<WPARAM>(win.menu), 0);
  UINT command = 0;
  {
    ModalScope modal(h);
    backend::Event press;
    press.type = backend::Event::kMouseMove;
    press.x = x;
    press.y = kMenuBarHeight / 2;
    ScreenFor(h).Feed(press);
    press.type = backend::Event::kMouseDown;
    press.button = 1;
    ScreenFor(h).Feed(press);
    bool opened = false;
    UiLoop(
        h,
        [&] {
          Window* w = FindWindowRecord(h);
          if (!w || !HasMenuBar(*w)) return false;
          std::vector<uint32_t> frame = w->pixels;
          bool open = false;
          backend::UiResult r =
              ScreenFor(h).MenuBarFrame(UiItems(w->menu), kMenuBarHeight, frame.data(), w->pixels_w, w->pixels_h, &open);
          Show(*w, frame);
          if (r.type == backend::UiResult::kCommand) {
            command = static_cast<UINT>(r.id);
            return false;
          }
          opened = opened || open;
          return open || !opened;
        },
        [] { return true; });
  }
  if (Window* w = FindWindowRecord(h)) FlushPixels(*w);
  CallProc(h, WM_EXITMENULOOP, FALSE, 0);
  if (command && FindWindowRecord(h) && MenuHasCommand(GetMenu(h), command)) FinishMenuLoop(h, command, false);
}

UINT RunPopupMenu(HWND owner, HMENU menu, int x, int y) {
  Window* w = FindWindowRecord(owner);
  if (!w || !w->backend_id || !ScreenFor(owner).TakesInput()) return 0;
  // Screen position to the window's pixels.
  int px = x - w->window.left, py = y - w->window.top;
  UINT command = 0;
  bool opened = false;
  UiLoop(
      owner,
      [&] {
        Window* win = FindWindowRecord(owner);
        if (!win) return false;
        std::vector<uint32_t> frame = win->pixels;
        bool open = false;
        backend::UiResult r = ScreenFor(owner).PopupFrame(UiItems(menu), px, py, frame.data(), win->pixels_w,
                                                           win->pixels_h, &open);
        Show(*win, frame);
        if (r.type == backend::UiResult::kCommand) {
          command = static_cast<UINT>(r.id);
          return false;
        }
        bool keep = open || !opened;
        opened = true;
        return keep;
      },
      [] { return true; });
  if (Window* win = FindWindowRecord(owner)) FlushPixels(*win);
  return command;
}

}  // namespace platform::win32
