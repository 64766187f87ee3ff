// The menu bar and popup menus: drawn through the backend's UI screen of
// each window and worked through the backend's menu logic in a modal loop
// of their own. A screen nobody can work (no display) draws the bar and
// tracks nothing; there the testing layer picks popup commands.
#include <map>
#include <memory>

#include "backend/menu_track.h"
#include "backend/ui.h"
#include "backend/video.h"
#include "win32/event_translation.h"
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

backend::MenuTrack BarTrack(const Window& w) {
  return backend::MenuTrack(UiItems(w.menu), MenuBarHeight(w), w.pixels_w, w.pixels_h, ScreenFor(w.handle));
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
// painted into. Nothing else writes the bar's rows (the menu loop draws its
// menus over a copy), so while both stay the same the painted bar is still
// there.
struct PaintedBar {
  const uint32_t* pixels = nullptr;
  int width = 0, height = 0, bar = 0;
  std::vector<backend::UiMenuItem> items;
};

std::map<HWND, PaintedBar>& PaintedBars() {
  static std::map<HWND, PaintedBar> bars;
  return bars;
}

// The open menus over the window's pixels (which keep what the program
// drew), shown at once.
void Show(Window& w, const backend::MenuTrack& track) {
  CatchUpPixels(w);
  std::vector<uint32_t> frame = w.pixels;
  ScreenFor(w.handle).DrawBoxes(track.Boxes(), frame.data(), w.pixels_w, w.pixels_h);
  backend::GetVideo().Present(w.backend_id, frame.data(), w.pixels_w, w.pixels_h);
}

// The next event for the menus: what the window system reported for the
// window before the loop began comes first.
bool NextEvent(uint32_t window, backend::Event* e) {
  return TakePendingInput(window, e) || backend::GetVideo().WaitEvent(e);
}

// Runs the menu loop until a command is chosen (its id) or the menus close
// (0). Input to the window goes to the menus; other windows get their paints.
UINT RunMenuLoop(HWND h, backend::MenuTrack& track) {
  ModalScope modal(h);
  if (Window* w = FindWindowRecord(h)) Show(*w, track);
  for (;;) {
    backend::Event e;
    if (!NextEvent(FindWindowRecord(h) ? FindWindowRecord(h)->backend_id : 0, &e)) return 0;
    Window* w = FindWindowRecord(h);
    if (!w) return 0;
    const bool mine = e.window == w->backend_id;
    if (mine && e.type == backend::Event::kClose) {
      // The close is the program's to handle, once the menus are gone.
      InjectEvent(e, true);
      return 0;
    }
    if (mine && IsInputEvent(e)) {
      NoteInputState(*w, e);
      switch (track.Feed(e)) {
        case backend::MenuTrack::Outcome::kChosen: return track.chosen();
        case backend::MenuTrack::Outcome::kCancelled: return 0;
        case backend::MenuTrack::Outcome::kOpen: Show(*w, track); continue;
      }
    }
    InjectEvent(e);
    PumpEvents();
    SendPendingPaints();
    // Menus close with their window's focus, and give way to a quit.
    if ((mine && e.type == backend::Event::kFocusLost) || QuitPending()) return 0;
    if ((w = FindWindowRecord(h)) && mine) Show(*w, track);
  }
}

// The bar's menu loop with `open` opened: WM_ENTERMENULOOP and WM_INITMENU
// first, WM_EXITMENULOOP after, then the chosen command posted.
void TrackBar(Window& win, int open, bool from_keyboard) {
  HWND h = win.handle;
  CallProc(h, WM_ENTERMENULOOP, FALSE, 0);
  if (!FindWindowRecord(h)) return;
  CallProc(h, WM_INITMENU, reinterpret_cast<WPARAM>(win.menu), 0);
  UINT command = 0;
  if (Window* w = FindWindowRecord(h); w && HasMenuBar(*w)) {
    backend::MenuTrack track = BarTrack(*w);
    track.OpenMenu(open, from_keyboard);
    command = RunMenuLoop(h, track);
  }
  if (Window* w = FindWindowRecord(h)) FlushPixels(*w);
  CallProc(h, WM_EXITMENULOOP, FALSE, 0);
  if (command && FindWindowRecord(h) && MenuHasCommand(GetMenu(h), command)) FinishMenuLoop(h, command, false);
}

}  // namespace

void PaintMenuBar(Window& w) {
  // Laying out and drawing the bar costs as much as a frame of the game: it
  // is painted again only when it would look different.
  std::vector<backend::UiMenuItem> items = UiItems(w.menu);
  const int bar = MenuBarHeight(w);
  PaintedBar& painted = PaintedBars()[w.handle];
  if (painted.pixels == w.pixels.data() && painted.width == w.pixels_w && painted.height == w.pixels_h &&
      painted.bar == bar && SameItems(painted.items, items))
    return;
  // A frame still only on the display must not later cover the new bar.
  CatchUpPixels(w);
  backend::MenuTrack track(items, bar, w.pixels_w, w.pixels_h, ScreenFor(w.handle));
  painted = {w.pixels.data(), w.pixels_w, w.pixels_h, bar, std::move(items)};
  ScreenFor(w.handle).DrawBoxes(track.Boxes(), w.pixels.data(), w.pixels_w, w.pixels_h);
}

void ForgetPaintedBar(Window& w) { PaintedBars().erase(w.handle); }

void TrackMenuBar(Window& win, int x) {
  if (!HasMenuBar(win) || !ScreenFor(win.handle).TakesInput()) return;
  const int menu = BarTrack(win).MenuAt(x, MenuBarHeight(win) / 2);
  if (menu >= 0) TrackBar(win, menu, false);
}

void TrackMenuBarByKey(Window& win, char letter) {
  if (!HasMenuBar(win) || !ScreenFor(win.handle).TakesInput()) return;
  const int menu = BarTrack(win).MenuWithMnemonic(letter);
  if (menu >= 0) TrackBar(win, menu, true);
}

UINT RunPopupMenu(HWND owner, HMENU menu, int x, int y) {
  Window* w = FindWindowRecord(owner);
  if (!w || !w->backend_id || !ScreenFor(owner).TakesInput()) return 0;
  // Screen position to the window's pixels.
  backend::MenuTrack track = backend::MenuTrack::Popup(UiItems(menu), x - w->window.left, y - w->window.top,
                                                       w->pixels_w, w->pixels_h, ScreenFor(owner));
  UINT command = RunMenuLoop(owner, track);
  if (Window* win = FindWindowRecord(owner)) FlushPixels(*win);
  return command;
}

}  // namespace platform::win32
