// The control window classes: push buttons, radio buttons, check boxes and
// group boxes ("BUTTON"), static text ("STATIC") and drop-down lists
// ("COMBOBOX"). Messages the program sends change them silently; the User*
// actions notify the parent as a person's action does.
#include <algorithm>
#include <map>

#include "win32/dialog_state.h"
#include "win32/window_state.h"

namespace platform::win32 {
namespace {

// Map entries stay in place when others are added or removed, so a Control pointer holds until its
// own window's WM_NCDESTROY erases the entry.
std::map<HWND, Control>& Controls() {
  static std::map<HWND, Control> controls;
  return controls;
}

// Class names compare without regard to case. The button type sits in the low four bits of the
// style, so flags above them, such as WS_TABSTOP, do not affect the choice.
ControlKind KindOf(const std::string& cls, DWORD style) {
  if (lstrcmpiA(cls.c_str(), "STATIC") == 0) return ControlKind::kStatic;
  if (lstrcmpiA(cls.c_str(), "COMBOBOX") == 0) return ControlKind::kComboBox;
  if (lstrcmpiA(cls.c_str(), "BUTTON") != 0) return ControlKind::kOther;
  switch (style & 0x0F) {
    case BS_PUSHBUTTON:
    case BS_DEFPUSHBUTTON: return ControlKind::kPushButton;
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX: return ControlKind::kCheckBox;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return ControlKind::kRadio;
    case BS_GROUPBOX: return ControlKind::kGroupBox;
    default: return ControlKind::kOther;
  }
}

// Marks the owning dialog for repainting; does nothing when the parent belongs to no dialog.
void Changed(HWND control) {
  if (Window* w = FindWindowRecord(control))
    if (Dialog* d = FindDialog(w->parent)) d->dirty = true;
}

// The parent's handler runs before this returns and may destroy the control, so callers must not
// use their Control pointer afterwards.
void Notify(HWND control, WORD code) {
  Window* w = FindWindowRecord(control);
  if (!w || !w->parent) return;
  SendMessageA(w->parent, WM_COMMAND, MAKEWPARAM(w->id, code), reinterpret_cast<LPARAM>(control));
}

// Adds the entry that FindControl looks up. It must run on WM_NCCREATE, since the class procedures
// treat a window without an entry as a plain one.
LRESULT Create(HWND h, LPARAM lParam) {
  const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
  Window* w = FindWindowRecord(h);
  Control c;
  c.kind = KindOf(w->cls->name, static_cast<DWORD>(cs->style));
  c.type = static_cast<DWORD>(cs->style) & 0x0F;
  Controls()[h] = c;
  return TRUE;
}

LRESULT Common(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCCREATE: return Create(h, lParam);
    case WM_NCDESTROY: Controls().erase(h); return 0;
    case WM_SETTEXT: {
      LRESULT r = DefWindowProcA(h, msg, wParam, lParam);
      Changed(h);
      return r;
    }
    default: return DefWindowProcA(h, msg, wParam, lParam);
  }
}

LRESULT CALLBACK ButtonProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  Control* c = FindControl(h);
  // True for WM_NCCREATE, when the entry does not exist yet; Common then creates it.
  if (!c) return Common(h, msg, wParam, lParam);
  switch (msg) {
    case BM_GETCHECK: return c->check;
    case BM_SETCHECK:
      if (c->kind == ControlKind::kRadio || c->kind == ControlKind::kCheckBox) {
        // Any value other than BST_CHECKED clears the mark. Other radio buttons in the group keep
        // theirs, since only UserClickButton unchecks them.
        c->check = wParam == BST_CHECKED ? BST_CHECKED : BST_UNCHECKED;
        Changed(h);
      }
      return 0;
    // Takes the same path as a person's click, so the parent does get BN_CLICKED.
    case BM_CLICK: UserClickButton(h); return 0;
    default: return Common(h, msg, wParam, lParam);
  }
}

LRESULT CALLBACK StaticProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  return Common(h, msg, wParam, lParam);
}

// The index is unsigned, so a -1 from the program becomes a huge value and fails this one test.
bool ValidIndex(const Control& c, WPARAM index) { return index < c.items.size(); }

LRESULT CALLBACK ComboProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  Control* c = FindControl(h);
  if (!c) return Common(h, msg, wParam, lParam);
  Window* w = FindWindowRecord(h);
  switch (msg) {
    case CB_ADDSTRING: {
      if (!lParam) return CB_ERR;
      ComboItem item{reinterpret_cast<LPCSTR>(lParam), 0};
      size_t at = c->items.size();
      // The upper bound puts a new entry after its equals, so duplicates keep the order they were
      // added in. With "a" and "c" present, "b" goes to index 1. Without CBS_SORT entries go at
      // the end.
      if (w->style & CBS_SORT)
        at = std::upper_bound(c->items.begin(), c->items.end(), item,
                              [](const ComboItem& a, const ComboItem& b) {
                                return lstrcmpiA(a.text.c_str(), b.text.c_str()) < 0;
                              }) -
             c->items.begin();
      c->items.insert(c->items.begin() + static_cast<long>(at), item);
      // Keeps the same entry selected when one goes in at or before it: with selection 2, an
      // insertion at 1 makes it 3.
      if (c->selection != CB_ERR && static_cast<size_t>(c->selection) >= at) ++c->selection;
      Changed(h);
      return static_cast<LRESULT>(at);
    }
    case CB_RESETCONTENT:
      c->items.clear();
      c->selection = CB_ERR;
      Changed(h);
      return 0;
    case CB_GETCOUNT: return static_cast<LRESULT>(c->items.size());
    case CB_GETCURSEL: return c->selection;
    case CB_SETCURSEL:
      Changed(h);
      // An index out of range, -1 included, clears the selection and returns CB_ERR.
      if (!ValidIndex(*c, wParam)) {
        c->selection = CB_ERR;
        return CB_ERR;
      }
      c->selection = static_cast<int>(wParam);
      return c->selection;
    case CB_GETITEMDATA: return ValidIndex(*c, wParam) ? c->items[wParam].data : CB_ERR;
    case CB_SETITEMDATA:
      if (!ValidIndex(*c, wParam)) return CB_ERR;
      c->items[wParam].data = lParam;
      return TRUE;
    case CB_GETLBTEXTLEN:
      return ValidIndex(*c, wParam) ? static_cast<LRESULT>(c->items[wParam].text.size()) : CB_ERR;
    case CB_GETLBTEXT:
      if (!ValidIndex(*c, wParam) || !lParam) return CB_ERR;
      // The caller's buffer must hold the text plus its terminator, one more than CB_GETLBTEXTLEN
      // reports.
      std::copy(c->items[wParam].text.begin(), c->items[wParam].text.end(),
                reinterpret_cast<char*>(lParam));
      reinterpret_cast<char*>(lParam)[c->items[wParam].text.size()] = '\0';
      return static_cast<LRESULT>(c->items[wParam].text.size());
    default: return Common(h, msg, wParam, lParam);
  }
}

}  // namespace

// Null for a window that is not a control, and also when the window record has gone but the entry
// remains.
Control* FindControl(HWND hWnd) {
  auto it = Controls().find(hWnd);
  return it == Controls().end() || !FindWindowRecord(hWnd) ? nullptr : &it->second;
}

void RegisterControlClasses() {
  // The flag makes repeated calls harmless, as each dialog asks for registration before making its
  // controls.
  static bool done = false;
  if (done) return;
  done = true;
  const struct {
    const char* name;
    WNDPROC proc;
  } classes[] = {{"BUTTON", &ButtonProc}, {"STATIC", &StaticProc}, {"COMBOBOX", &ComboProc}};
  for (const auto& c : classes) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = c.proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = c.name;
    RegisterClassA(&wc);
  }
}

// Looks at the control's own style bits, not at whether its parent is shown or enabled.
bool ControlUsable(HWND hWnd) {
  Window* w = FindWindowRecord(hWnd);
  return w && FindControl(hWnd) && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED);
}

bool IsPushButton(const Control& c) { return c.kind == ControlKind::kPushButton; }
bool IsDefaultButton(const Control& c) { return IsPushButton(c) && c.type == BS_DEFPUSHBUTTON; }

// Picking the entry already selected still notifies. The selection is stored first so that the
// parent's handler reads the new one with CB_GETCURSEL.
bool UserPickItem(HWND combo, int index) {
  Control* c = FindControl(combo);
  if (!c || c->kind != ControlKind::kComboBox || !ControlUsable(combo)) return false;
  if (index < 0 || static_cast<size_t>(index) >= c->items.size()) return false;
  c->selection = index;
  Changed(combo);
  Notify(combo, CBN_SELENDOK);
  return true;
}

// Returns false, with no change or notice, for an unusable control or one that is not a button to
// press. The check changes before the parent is told, so a handler that asks for it sees the new
// state.
bool UserClickButton(HWND button) {
  Control* c = FindControl(button);
  if (!c || !ControlUsable(button)) return false;
  if (c->kind == ControlKind::kRadio && c->type == BS_AUTORADIOBUTTON) {
    // Clears only the other automatic radio buttons of the group; the clicked one is then checked,
    // even if it was already.
    for (HWND other : GroupOf(button)) {
      Control* o = FindControl(other);
      if (o && other != button && o->kind == ControlKind::kRadio && o->type == BS_AUTORADIOBUTTON)
        o->check = BST_UNCHECKED;
    }
    c->check = BST_CHECKED;
  } else if (c->kind == ControlKind::kCheckBox && c->type == BS_AUTOCHECKBOX) {
    // Only automatic check boxes toggle; plain ones and plain radio buttons just notify, leaving
    // the mark to the program.
    c->check = c->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
  } else if (c->kind != ControlKind::kPushButton && c->kind != ControlKind::kRadio &&
             c->kind != ControlKind::kCheckBox) {
    return false;
  }
  Changed(button);
  Notify(button, BN_CLICKED);
  return true;
}

// Keeps the order of AllWindows(), on which tab order and grouping depend, and includes hidden and
// disabled children.
std::vector<HWND> ChildControls(HWND parent) {
  std::vector<HWND> out;
  if (!parent) return out;
  for (Window* w : AllWindows())
    if (w->parent == parent && (w->style & WS_CHILD)) out.push_back(w->handle);
  return out;
}

// A group runs from a control with WS_GROUP up to, but not including, the next one. For A, B, C, D
// with the style on A and D, asking for B walks back to A and forward to D, giving A, B, C.
// Without such a style the ends of the child list are the limits.
std::vector<HWND> GroupOf(HWND control) {
  std::vector<HWND> out;
  Window* w = FindWindowRecord(control);
  if (!w) return out;
  std::vector<HWND> all = ChildControls(w->parent);
  auto at = std::find(all.begin(), all.end(), control);
  if (at == all.end()) return out;
  auto start = at;
  while (start != all.begin() && !(FindWindowRecord(*start)->style & WS_GROUP)) --start;
  auto end = at + 1;
  while (end != all.end() && !(FindWindowRecord(*end)->style & WS_GROUP)) ++end;
  out.assign(start, end);
  return out;
}

}  // namespace platform::win32
