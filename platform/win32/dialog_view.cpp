// A dialog on the display: its controls drawn by the backend's UI screen, and
// the screen's reports of mouse clicks and picks turned into the user's
// actions on the controls. (With no display the screen draws nothing.)
#include <algorithm>

#include "backend/ui.h"
#include "win32/dialog_state.h"
#include "backend/video.h"
#include "win32/window_state.h"

namespace platform::win32 {
namespace {

// The height of a drop-down list's closed box, in dialog units.
constexpr int kComboBoxUnits = 13;

backend::UiControl::Kind ViewKind(const Control& c) {
  switch (c.kind) {
    case ControlKind::kPushButton:
      return IsDefaultButton(c) ? backend::UiControl::kDefaultButton : backend::UiControl::kButton;
    case ControlKind::kRadio: return backend::UiControl::kRadio;
    case ControlKind::kCheckBox: return backend::UiControl::kCheckBox;
    case ControlKind::kGroupBox: return backend::UiControl::kGroupBox;
    case ControlKind::kComboBox: return backend::UiControl::kCombo;
    default: return backend::UiControl::kStatic;
  }
}

std::vector<backend::UiControl> Views(const Dialog& d) {
  std::vector<backend::UiControl> views;
  Window* dw = FindWindowRecord(d.handle);
  RECT client = ClientScreenRect(*dw);
  for (HWND h : ChildControls(d.handle)) {
    Window* w = FindWindowRecord(h);
    Control* c = FindControl(h);
    if (!c || !(w->style & WS_VISIBLE) || c->kind == ControlKind::kOther) continue;
    backend::UiControl v;
    v.kind = ViewKind(*c);
    v.id = w->id;
    v.x = w->window.left - client.left;
    v.y = w->window.top - client.top;
    v.w = w->window.right - w->window.left;
    v.h = c->kind == ControlKind::kComboBox ? UnitsToPixelsY(kComboBoxUnits) : w->window.bottom - w->window.top;
    v.text = w->title;
    for (const ComboItem& item : c->items) v.items.push_back(item.text);
    v.selected = c->selection;
    v.checked = c->check == BST_CHECKED;
    v.enabled = !(w->style & WS_DISABLED);
    v.focused = h == d.focus;
    views.push_back(v);
  }
  return views;
}

backend::UiScreen* Screen(Dialog& d) {
  Window* w = FindWindowRecord(d.handle);
  if (!w || w->pixels.empty()) return nullptr;
  CatchUpPixels(*w);
  if (!d.screen) d.screen = backend::GetVideo().NewUiScreen();
  return d.screen.get();
}

void Frame(Dialog& d) {
  backend::UiScreen* screen = Screen(d);
  Window* w = FindWindowRecord(d.handle);
  // Nothing to draw on: the next paint or input asks again.
  d.dirty = false;
  if (!screen || !(w->style & WS_VISIBLE)) return;
  std::fill(w->pixels.begin(), w->pixels.end(), 0xF0F0F0u);
  backend::UiResult r = screen->DialogFrame(Views(d), w->pixels.data(), w->pixels_w, w->pixels_h);
  FlushPixels(*w);
  // The frame showed the controls as they were; what the user did in it
  // happens now, with its notification.
  HWND h = r.type == backend::UiResult::kPick || r.type == backend::UiResult::kClick
               ? GetDlgItem(d.handle, r.id)
               : nullptr;
  if (!h) return;
  if (r.type == backend::UiResult::kPick) {
    SetDialogFocus(d, h);
    UserPickItem(h, r.index);
  } else {
    Control* c = FindControl(h);
    if (c && !IsPushButton(*c)) SetDialogFocus(d, h);
    UserClickButton(h);
  }
  d.dirty = true;
}

}  // namespace

void PaintDialog(Dialog& d) {
  if (d.dirty) Frame(d);
}

bool DialogMouse(Dialog& d, UINT msg, LPARAM lParam) {
  backend::UiScreen* screen = Screen(d);
  if (!screen) return false;
  backend::Event e;
  e.type = msg == WM_MOUSEMOVE     ? backend::Event::kMouseMove
           : msg == WM_LBUTTONDOWN ? backend::Event::kMouseDown
                                   : backend::Event::kMouseUp;
  e.x = GET_X_LPARAM(lParam);
  e.y = GET_Y_LPARAM(lParam);
  e.button = 1;
  if (msg == WM_LBUTTONDOWN) {
    // The UI finds what is under the mouse from the frame before: a press
    // that comes with its move (or before the first frame) gets a frame of
    // the move first.
    backend::Event move = e;
    move.type = backend::Event::kMouseMove;
    screen->Feed(move);
    Frame(d);
  }
  screen->Feed(e);
  d.dirty = true;
  // Every press and release gets a frame of its own, so no click is lost
  // between two frames.
  if (msg != WM_MOUSEMOVE) {
    Frame(d);
    d.dirty = true;
  }
  return true;
}

}  // namespace platform::win32
