// A dialog's keyboard use: Tab and Shift+Tab walk the tab stops (a group of
// radio buttons is one stop, at its checked button); the arrows move within a
// group (checking automatic radio buttons) or through a drop-down list's
// entries; Enter presses the focused push button or the default one; Esc is
// Cancel; Space presses the focused button; Alt with a letter, or the letter
// alone away from a list, uses the control whose text marks that letter.
#include <algorithm>
#include <cctype>

#include "win32/dialog_state.h"
#include "win32/input_state.h"
#include "win32/window_state.h"

namespace platform::win32 {
namespace {

DWORD Style(HWND h) { return static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE)); }

ControlKind Kind(HWND h) {
  Control* c = FindControl(h);
  return c ? c->kind : ControlKind::kOther;
}

bool Focusable(HWND h) {
  ControlKind k = Kind(h);
  return ControlUsable(h) && k != ControlKind::kStatic && k != ControlKind::kGroupBox;
}

// The control that stands for `h` in the tab order: for a radio button the
// checked usable button of its group, else itself.
HWND TabTarget(HWND h) {
  if (Kind(h) != ControlKind::kRadio) return h;
  for (HWND g : GroupOf(h))
    if (Kind(g) == ControlKind::kRadio && ControlUsable(g) && FindControl(g)->check == BST_CHECKED)
      return g;
  return h;
}

// The position in the tab order of the control with the focus: a radio button
// sits where its group's tab stop is.
long TabPosition(const std::vector<HWND>& all, HWND focus) {
  HWND anchor = focus;
  if (Kind(focus) == ControlKind::kRadio)
    for (HWND g : GroupOf(focus))
      if (Style(g) & WS_TABSTOP) {
        anchor = g;
        break;
      }
  auto it = std::find(all.begin(), all.end(), anchor);
  return it == all.end() ? -1 : it - all.begin();
}

void Tab(Dialog& d, bool backwards) {
  std::vector<HWND> all = ChildControls(d.handle);
  long n = static_cast<long>(all.size());
  if (n == 0) return;
  long at = TabPosition(all, d.focus);
  if (at < 0) at = backwards ? 0 : n - 1;
  for (long step = 1; step <= n; ++step) {
    long i = ((at + (backwards ? -step : step)) % n + n) % n;
    HWND c = all[i];
    if (!(Style(c) & WS_TABSTOP) || !Focusable(c)) continue;
    SetDialogFocus(d, TabTarget(c));
    return;
  }
}

void Arrow(Dialog& d, int direction) {
  HWND focus = d.focus;
  if (!FindWindowRecord(focus)) return;
  if (Kind(focus) == ControlKind::kComboBox) {
    Control* c = FindControl(focus);
    int count = static_cast<int>(c->items.size());
    int next = c->selection == CB_ERR ? (direction > 0 ? 0 : CB_ERR) : c->selection + direction;
    if (next >= 0 && next < count && next != c->selection) UserPickItem(focus, next);
    return;
  }
  std::vector<HWND> group;
  for (HWND g : GroupOf(focus))
    if (Focusable(g) || g == focus) group.push_back(g);
  long n = static_cast<long>(group.size());
  long at = std::find(group.begin(), group.end(), focus) - group.begin();
  if (n < 2) return;
  HWND next = group[((at + direction) % n + n) % n];
  SetDialogFocus(d, next);
  if (Kind(next) == ControlKind::kRadio) UserClickButton(next);
}

void Enter(Dialog& d) {
  Control* focused = FindControl(d.focus);
  if (focused && IsPushButton(*focused) && ControlUsable(d.focus)) {
    UserClickButton(d.focus);
    return;
  }
  for (HWND c : ChildControls(d.handle)) {
    Control* ctl = FindControl(c);
    if (ctl && IsDefaultButton(*ctl)) {
      UserClickButton(c);
      return;
    }
  }
  SendMessageA(d.handle, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

void Escape(Dialog& d) {
  HWND cancel = GetDlgItem(d.handle, IDCANCEL);
  if (cancel && !ControlUsable(cancel)) return;
  SendMessageA(d.handle, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
}

// The letter a control's text marks with '&' ("&&" is a plain '&'), or 0.
int Mnemonic(HWND h) {
  const std::string& text = FindWindowRecord(h)->title;
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    return std::toupper(static_cast<unsigned char>(text[i + 1]));
  }
  return 0;
}

bool UseMnemonic(Dialog& d, int letter) {
  std::vector<HWND> all = ChildControls(d.handle);
  for (size_t i = 0; i < all.size(); ++i) {
    HWND c = all[i];
    if (Mnemonic(c) != letter || !(Style(c) & WS_VISIBLE)) continue;
    ControlKind k = Kind(c);
    if (k == ControlKind::kStatic || k == ControlKind::kGroupBox) {
      // A label hands the focus to the next control that can take it.
      for (size_t j = i + 1; j < all.size(); ++j)
        if (Focusable(all[j])) {
          SetDialogFocus(d, TabTarget(all[j]));
          return true;
        }
      return true;
    }
    if (!ControlUsable(c)) continue;
    if (k != ControlKind::kPushButton) SetDialogFocus(d, c);
    if (k != ControlKind::kComboBox) UserClickButton(c);
    return true;
  }
  return false;
}

}  // namespace

bool HandleDialogKey(Dialog& d, const MSG& m) {
  if (m.message != WM_KEYDOWN && m.message != WM_SYSKEYDOWN) return false;
  if (m.hwnd != d.handle && GetParent(m.hwnd) != d.handle) return false;
  int vk = static_cast<int>(m.wParam);
  bool alt = m.message == WM_SYSKEYDOWN;
  if (!FindWindowRecord(d.focus)) d.focus = nullptr;
  switch (vk) {
    case VK_TAB:
      if (alt) return false;
      Tab(d, VirtualKeyDown(VK_SHIFT));
      return true;
    case VK_LEFT:
    case VK_UP: Arrow(d, -1); return true;
    case VK_RIGHT:
    case VK_DOWN: Arrow(d, +1); return true;
    case VK_RETURN:
      if (alt) return false;
      Enter(d);
      return true;
    case VK_ESCAPE: Escape(d); return true;
    case VK_SPACE: {
      Control* c = FindControl(d.focus);
      if (c && c->kind != ControlKind::kComboBox) UserClickButton(d.focus);
      return true;
    }
    default: break;
  }
  bool letter = (vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9');
  if (!letter || VirtualKeyDown(VK_CONTROL)) return false;
  if (!alt && Kind(d.focus) == ControlKind::kComboBox) return true;
  return UseMnemonic(d, vk) || !alt;
}

}  // namespace platform::win32
