// DialogBoxParamA and the dialog's controls.
#include <algorithm>
#include <cstring>
#include <map>

#include "backend/video.h"
#include "win32/debug_output.h"
#include "win32/dialog_state.h"
#include "win32/message_queue.h"
#include "win32/resource_state.h"
#include "win32/window_state.h"

namespace platform {
namespace {

// One record per dialog window, made by DialogBoxParamA and erased just before it returns.
// EndDialog writes ended and result here, and DialogBoxParamA reads them back.
struct DialogRecord {
  DLGPROC proc = nullptr;
  bool ended = false;
  INT_PTR result = 0;
  // Kept in template order, which the radio groups, the search for a default button and the lookup
  // by id depend on.
  std::vector<HWND> controls;
};

// A map keeps references to its other records valid when one is added or removed, so
// DialogBoxParamA can hold its own record while a procedure opens a further dialog.
std::map<HWND, DialogRecord>& Dialogs() {
  static std::map<HWND, DialogRecord> dialogs;
  return dialogs;
}

std::map<HWND, Control>& Controls() {
  static std::map<HWND, Control> controls;
  return controls;
}

DialogDriver& Driver() {
  static DialogDriver driver;
  return driver;
}

// Dialog units to pixels for the dialog font (8 points): 1.5 by 1.625.
int UnitsX(int du) { return du * 3 / 2; }
// The division drops the fraction: 13 units give 169 / 8 = 21 pixels.
int UnitsY(int du) { return du * 13 / 8; }

// Searches in template order, so when two controls share an id the first live one wins.
HWND ControlById(HWND dialog, int id) {
  auto it = Dialogs().find(dialog);
  if (it == Dialogs().end()) return nullptr;
  for (HWND c : it->second.controls)
    if (Control* ctl = FindControl(c); ctl && ctl->id == id && IsWindow(c)) return c;
  return nullptr;
}

// Sends rather than posts: the dialog procedure has run by the time this returns. Callers
// therefore change the control first, so that the procedure reads the new state.
LRESULT Notify(HWND dialog, HWND control, int code) {
  Control* c = FindControl(control);
  if (!c) return 0;
  return SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(c->id, code), reinterpret_cast<LPARAM>(control));
}

// items and item_data run in parallel, one entry each per line of the list, so an insertion or
// removal must touch both at the same index. No case here notifies the parent.
LRESULT ComboMessage(Control& c, UINT msg, WPARAM w, LPARAM l) {
  int count = static_cast<int>(c.items.size());
  int index = static_cast<int>(w);
  switch (msg) {
    case CB_RESETCONTENT:
      c.items.clear();
      c.item_data.clear();
      c.selected = -1;
      return 0;
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
      const char* text = reinterpret_cast<const char*>(l);
      // An index of -1 or one past the end appends: with 3 items, index 5 becomes 3.
      int at = msg == CB_ADDSTRING || index < 0 || index > count ? count : index;
      c.items.insert(c.items.begin() + at, text ? text : "");
      c.item_data.insert(c.item_data.begin() + at, 0);
      // The selection follows its item, not its position: with item 2 selected, an insertion at 1
      // makes it 3.
      if (c.selected >= at) ++c.selected;
      return at;
    }
    case CB_DELETESTRING:
      if (index < 0 || index >= count) return CB_ERR;
      c.items.erase(c.items.begin() + index);
      c.item_data.erase(c.item_data.begin() + index);
      // Deleting the selected item leaves nothing selected; deleting item 1 while 3 is selected
      // moves the selection to 2.
      if (c.selected == index) c.selected = -1;
      else if (c.selected > index) --c.selected;
      return count - 1;
    case CB_GETCOUNT: return count;
    case CB_GETCURSEL: return c.selected;
    case CB_SETCURSEL:
      // Passing -1 is how a program clears the selection, and that too returns CB_ERR.
      if (index < 0 || index >= count) {
        c.selected = -1;
        return CB_ERR;
      }
      c.selected = index;
      return index;
    case CB_GETITEMDATA: return index >= 0 && index < count ? c.item_data[index] : CB_ERR;
    case CB_SETITEMDATA:
      if (index < 0 || index >= count) return CB_ERR;
      c.item_data[index] = l;
      return 0;
    case CB_GETLBTEXTLEN: return index >= 0 && index < count ? static_cast<LRESULT>(c.items[index].size()) : CB_ERR;
    case CB_GETLBTEXT:
      // The message carries no buffer size: the caller must provide the length from
      // CB_GETLBTEXTLEN plus one byte for the terminator.
      if (index < 0 || index >= count || !l) return CB_ERR;
      std::copy(c.items[index].begin(), c.items[index].end(), reinterpret_cast<char*>(l));
      reinterpret_cast<char*>(l)[c.items[index].size()] = 0;
      return static_cast<LRESULT>(c.items[index].size());
    case CB_FINDSTRING:
    case CB_SELECTSTRING: {
      const char* text = reinterpret_cast<const char*>(l);
      // The search begins after the given index, so -1 starts at item 0 and 2 starts at item 3.
      // Each item is cut to the length of the text before comparing, which makes it a prefix match
      // ignoring case: "med" finds "Medium".
      for (int i = std::max(0, index + 1); text && i < count; ++i)
        if (lstrcmpiA(c.items[i].substr(0, std::strlen(text)).c_str(), text) == 0) {
          if (msg == CB_SELECTSTRING) c.selected = i;
          return i;
        }
      return CB_ERR;
    }
    default: return 0;
  }
}

// Serves all the control classes, told apart by the record's kind. The record is added after
// CreateWindowExA returns, so messages sent during creation find none and get the default
// handling.
LRESULT CALLBACK ControlProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  Control* c = FindControl(h);
  if (!c) return DefWindowProcA(h, msg, w, l);
  if (msg >= CB_GETEDITSEL && msg <= CB_SETITEMDATA && c->kind == Control::kCombo) return ComboMessage(*c, msg, w, l);
  switch (msg) {
    case BM_GETCHECK: return c->check;
    // Sets this control alone: the other radio buttons of the group keep their state.
    case BM_SETCHECK: c->check = static_cast<UINT>(w); return 0;
    // Takes the same path as a user's click, so automatic buttons change and the dialog gets
    // BN_CLICKED.
    case BM_CLICK: {
      HWND dialog = GetParent(h);
      UserClickButton(dialog, c->id);
      return 0;
    }
    case WM_SETTEXT: c->text = l ? reinterpret_cast<const char*>(l) : ""; return TRUE;
    case WM_GETTEXT:
      // The size in w counts the terminator: with 5, at most 4 characters are copied, and the
      // returned length is that of the shortened text.
      if (!l || w == 0) return 0;
      lstrcpynA(reinterpret_cast<char*>(l), c->text.c_str(), static_cast<int>(w));
      return lstrlenA(reinterpret_cast<char*>(l));
    // Erasing the record leaves c dangling, so nothing may use it afterwards. The handle stays in
    // the dialog's list, where FindControl then answers null for it.
    case WM_NCDESTROY: Controls().erase(h); return 0;
    default: return DefWindowProcA(h, msg, w, l);
  }
}

// The program's procedure goes first, and a nonzero answer becomes the result of the message and
// stops the handling below. While proc is still null, during creation, messages go straight to
// that handling.
LRESULT CALLBACK DialogWindowProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  auto it = Dialogs().find(h);
  DLGPROC proc = it == Dialogs().end() ? nullptr : it->second.proc;
  INT_PTR handled = proc ? proc(h, msg, w, l) : FALSE;
  if (handled) return handled;
  switch (msg) {
    // Closing is only a request to cancel: the dialog stays open unless the procedure answers the
    // command with EndDialog.
    case WM_CLOSE: SendMessageA(h, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0); return 0;
    case WM_INITDIALOG: return TRUE;
    default: return DefWindowProcA(h, msg, w, l);
  }
}

void RegisterDialogClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  WNDCLASSA wc = {};
  wc.lpfnWndProc = &ControlProc;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  for (const char* name : {"BUTTON", "STATIC", "COMBOBOX", "EDIT"}) {
    wc.lpszClassName = name;
    RegisterClassA(&wc);
  }
  wc.lpfnWndProc = &DialogWindowProc;
  wc.lpszClassName = "#32770";
  RegisterClassA(&wc);
}

// Builds the record from the template without creating a window. A class matching none of the
// names below, EDIT included, keeps the default kind.
Control MakeControl(const rc::DialogItem& item) {
  Control c;
  c.id = item.id;
  c.text = item.text ? item.text : "";
  std::string cls = item.class_name ? item.class_name : "";
  // The low four bits of a button's style are a number naming its type, not separate flags, so
  // they are compared as a whole.
  DWORD type = item.style & 0x0F;
  if (lstrcmpiA(cls.c_str(), "BUTTON") == 0) {
    switch (type) {
      case BS_DEFPUSHBUTTON: c.kind = Control::kPushButton; c.is_default = true; break;
      case BS_PUSHBUTTON: c.kind = Control::kPushButton; break;
      case BS_GROUPBOX: c.kind = Control::kGroupBox; break;
      case BS_AUTORADIOBUTTON: c.kind = Control::kRadio; c.automatic = true; break;
      case BS_RADIOBUTTON: c.kind = Control::kRadio; break;
      case BS_AUTOCHECKBOX: c.kind = Control::kCheckBox; c.automatic = true; break;
      case BS_CHECKBOX: c.kind = Control::kCheckBox; break;
      default: c.kind = Control::kPushButton; break;
    }
  } else if (lstrcmpiA(cls.c_str(), "STATIC") == 0) {
    c.kind = Control::kStatic;
  } else if (lstrcmpiA(cls.c_str(), "COMBOBOX") == 0) {
    c.kind = Control::kCombo;
  }
  // Both edges are converted, not the size, so neighbours meet without a gap. An item at x 3 with
  // width 3 spans pixels 4 to 9, and one starting at 6 begins at 9; converting the width alone
  // would give 4 and end at 8.
  c.rect = {UnitsX(item.x), UnitsY(item.y), UnitsX(item.x + item.cx), UnitsY(item.y + item.cy)};
  return c;
}

}  // namespace

// The pointer lasts until the control's WM_NCDESTROY erases the record, so look it up again after
// a message that may destroy the window.
Control* FindControl(HWND control) {
  if (!IsWindow(control)) return nullptr;
  auto it = Controls().find(control);
  return it == Controls().end() ? nullptr : &it->second;
}

// Returns a copy, so a caller can send messages while walking it.
std::vector<HWND> DialogControls(HWND dialog) {
  auto it = Dialogs().find(dialog);
  return it == Dialogs().end() ? std::vector<HWND>{} : it->second.controls;
}

bool IsDialog(HWND hWnd) { return IsWindow(hWnd) && Dialogs().count(hWnd); }

// A dialog without a record counts as ended, so a loop that tests this also stops once the record
// is gone.
bool DialogEnded(HWND dialog) {
  auto it = Dialogs().find(dialog);
  return it == Dialogs().end() || it->second.ended;
}

// Picking the item that is already selected still notifies the dialog.
bool UserPickComboItem(HWND dialog, int id, int index) {
  HWND h = ControlById(dialog, id);
  Control* c = FindControl(h);
  if (!c || c->kind != Control::kCombo || !IsWindowEnabled(h) || index < 0 ||
      index >= static_cast<int>(c->items.size()))
    return false;
  c->selected = index;
  Notify(dialog, h, CBN_SELENDOK);
  return true;
}

// Buttons that are not automatic only send the notification; changing their check mark is left to
// the dialog procedure.
bool UserClickButton(HWND dialog, int id) {
  HWND h = ControlById(dialog, id);
  Control* c = FindControl(h);
  if (!c || !IsWindowEnabled(h) || c->kind == Control::kGroupBox || c->kind == Control::kStatic ||
      c->kind == Control::kCombo)
    return false;
  if (c->kind == Control::kRadio && c->automatic) {
    // Check this one and clear the others of its group (from the control
    // that starts the group to the next one that starts another).
    std::vector<HWND> all = DialogControls(dialog);
    auto at = std::find(all.begin(), all.end(), h);
    // Walks back to the nearest control with WS_GROUP, or to the first control if there is none.
    // With A (group), B, C (group), D, a click on B starts at A and the loop below stops at C.
    auto first = at;
    while (first != all.begin() && !(GetWindowLongA(*first, GWL_STYLE) & WS_GROUP)) --first;
    for (auto it = first; it != all.end(); ++it) {
      if (it != first && (GetWindowLongA(*it, GWL_STYLE) & WS_GROUP)) break;
      // This clears the clicked button as well, so it has to be checked after the loop.
      if (Control* o = FindControl(*it); o && o->kind == Control::kRadio) o->check = BST_UNCHECKED;
    }
    c->check = BST_CHECKED;
  } else if (c->kind == Control::kCheckBox && c->automatic) {
    // An indeterminate box becomes checked, as only BST_CHECKED turns to unchecked.
    c->check = c->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
  }
  Notify(dialog, h, BN_CLICKED);
  return true;
}

// Escape and Enter are the two keys acted on. Escape sends IDCANCEL without looking for a button,
// so lParam carries no control handle; Enter clicks the first enabled default button, or sends
// IDOK when there is none.
void UserDialogKey(HWND dialog, int vk) {
  if (vk == VK_ESCAPE) {
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  } else if (vk == VK_RETURN) {
    for (HWND h : DialogControls(dialog))
      if (Control* c = FindControl(h); c && c->is_default && IsWindowEnabled(h)) {
        UserClickButton(dialog, c->id);
        return;
      }
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  }
}

void UserCloseDialog(HWND dialog) { SendMessageA(dialog, WM_CLOSE, 0, 0); }

void SetDialogDriver(DialogDriver driver) { Driver() = std::move(driver); }

}  // namespace platform

using namespace platform;

// Runs a dialog from template to result and returns what EndDialog stored, or -1 when the
// template, procedure or window is lacking or the driver fails. The program's procedure runs
// inside this call, which may therefore be nested.
INT_PTR WINAPI DialogBoxParamA(HINSTANCE, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param) {
  const rc::Resource* r = FindModuleResource(templateName, RT_DIALOG);
  if (!r || !r->data || !proc) {
    DebugLine("DialogBoxParamA: no dialog template %s",
              IS_INTRESOURCE(templateName) ? std::to_string(reinterpret_cast<uintptr_t>(templateName)).c_str()
                                           : templateName ? templateName : "NULL");
    return -1;
  }
  RegisterDialogClasses();
  const auto* t = static_cast<const rc::Dialog*>(r->data);
  int w = UnitsX(t->cx), h = UnitsY(t->cy);
  int x = 100, y = 100;
  RECT area = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  // Centring uses the owner's window if it has one, else the screen: a 300 pixel wide dialog over
  // an area from 0 to 800 starts at 250.
  if (Window* o = FindWindowRecord(owner)) area = o->window;
  if (t->style & DS_CENTER) {
    x = area.left + (area.right - area.left - w) / 2;
    y = area.top + (area.bottom - area.top - h) / 2;
  }
  // Created hidden even if the template says visible, so that WM_INITDIALOG can fill the controls
  // before ShowWindow reveals them.
  HWND dialog = CreateWindowExA(0, "#32770", t->title, t->style & ~WS_VISIBLE, x, y, w, h, owner, nullptr,
                                nullptr, nullptr);
  if (!dialog) return -1;
  Dialogs()[dialog].proc = nullptr;  // no messages to the program's procedure yet
  for (int i = 0; i < t->item_count; ++i) {
    const rc::DialogItem& item = t->items[i];
    Control c = MakeControl(item);
    HWND ch = CreateWindowExA(0, item.class_name, item.text, item.style | WS_CHILD, c.rect.left, c.rect.top,
                              c.rect.right - c.rect.left, c.rect.bottom - c.rect.top, dialog,
                              reinterpret_cast<HMENU>(static_cast<intptr_t>(item.id)), nullptr, nullptr);
    // A control whose window fails is left out, and the dialog opens without it.
    if (!ch) continue;
    Controls()[ch] = c;
    Dialogs()[dialog].controls.push_back(ch);
  }
  Dialogs()[dialog].proc = proc;
  // An owner that was already disabled must stay so afterwards, hence the remembered state.
  bool owner_was_enabled = owner && IsWindowEnabled(owner);
  if (owner) EnableWindow(owner, FALSE);
  INT_PTR result = -1;
  {
    ModalScope modal(dialog);
    SendMessageA(dialog, WM_INITDIALOG, 0, param);
    auto& rec = Dialogs()[dialog];
    // The procedure may call EndDialog during WM_INITDIALOG; the dialog is then never shown and
    // its result stands.
    if (!rec.ended && IsWindow(dialog)) {
      ShowWindow(dialog, SW_SHOW);
      // A driver takes precedence over the display. Returning false means it failed, and the
      // dialog ends with -1.
      if (Driver()) {
        if (!Driver()(dialog)) {
          rec.ended = true;
          rec.result = -1;
        }
      } else if (!backend::GetVideo().headless()) {
        RunDialogOnDisplay(dialog);
      }
      if (!Dialogs()[dialog].ended && IsWindow(dialog)) {
        // Nobody is there to answer: the dialog is cancelled.
        DebugLine("DialogBoxParamA: \"%s\" left open; cancelled", t->title);
        // The procedure gets its chance to cancel in its own way first; IDCANCEL is forced only if
        // it still has not ended the dialog.
        UserCloseDialog(dialog);
        if (!Dialogs()[dialog].ended) {
          Dialogs()[dialog].ended = true;
          Dialogs()[dialog].result = IDCANCEL;
        }
      }
    }
    result = Dialogs()[dialog].result;
    PumpEvents();
    SendPendingPaints();
  }
  // Enabled before the dialog is destroyed, the order Win32 asks for, since a disabled owner
  // cannot take the activation back.
  if (owner && owner_was_enabled) EnableWindow(owner, TRUE);
  if (IsWindow(dialog)) DestroyWindow(dialog);
  // The record outlives the window, so the procedure is still found for the messages sent during
  // destruction.
  Dialogs().erase(dialog);
  return result;
}

// Only records the outcome; DialogBoxParamA destroys the window later, so the procedure can go on
// using its controls after this call. A second call replaces the result.
BOOL WINAPI EndDialog(HWND dialog, INT_PTR result) {
  auto it = Dialogs().find(dialog);
  if (it == Dialogs().end() || !IsWindow(dialog)) return FALSE;
  it->second.ended = true;
  it->second.result = result;
  return TRUE;
}

HWND WINAPI GetDlgItem(HWND dialog, int id) { return ControlById(dialog, id); }

int WINAPI GetDlgCtrlID(HWND control) {
  Control* c = FindControl(control);
  return c ? c->id : 0;
}

// A result of 0 can also mean that the control does not exist.
LRESULT WINAPI SendDlgItemMessageA(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND h = GetDlgItem(dialog, id);
  return h ? SendMessageA(h, msg, wParam, lParam) : 0;
}

// Goes through BM_SETCHECK, so no click is notified and the rest of a radio group is not cleared.
BOOL WINAPI CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND h = GetDlgItem(dialog, id);
  if (!h) return FALSE;
  SendMessageA(h, BM_SETCHECK, check, 0);
  return TRUE;
}

// A missing control reads the same as an unchecked one.
UINT WINAPI IsDlgButtonChecked(HWND dialog, int id) {
  HWND h = GetDlgItem(dialog, id);
  return h ? static_cast<UINT>(SendMessageA(h, BM_GETCHECK, 0, 0)) : 0;
}
