// Modal dialogs from the program's dialog templates: DialogBoxParamA with its
// modal loop, EndDialog and the dialog item calls. A dialog is a top-level
// window of its own (on the display, drawn through the backend's UI) whose
// controls are child windows made from the template, in template order.
#include <algorithm>
#include <map>

#include "win32/debug_output.h"
#include "win32/dialog_hook.h"
#include "win32/dialog_state.h"
#include "win32/message_queue.h"
#include "win32/resource_state.h"
#include "win32/window_state.h"

namespace platform::win32 {
namespace {

constexpr const char* kDialogClass = "#32770";

// The dialog of each dialog window.
std::map<HWND, Dialog*>& Dialogs() {
  static std::map<HWND, Dialog*> dialogs;
  return dialogs;
}
// Set by the testing layer before main runs, so not a plain global.
DialogHooks& Hooks() {
  static DialogHooks hooks;
  return hooks;
}

LRESULT DefaultDialogHandling(Dialog& d, HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CLOSE: {
      // The caption's close button and Alt+F4 act as Cancel.
      HWND cancel = GetDlgItem(h, IDCANCEL);
      SendMessageA(h, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
      return 0;
    }
    case WM_PAINT:
      d.dirty = true;
      PaintDialog(d);
      ValidateRect(h, nullptr);
      return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
      DialogMouse(d, msg, lParam);
      return 0;
    default: return DefWindowProcA(h, msg, wParam, lParam);
  }
}

LRESULT CALLBACK DialogWindowProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* d = static_cast<Dialog*>(reinterpret_cast<const CREATESTRUCTA*>(lParam)->lpCreateParams);
    Dialogs()[h] = d;
    d->handle = h;
  }
  auto it = Dialogs().find(h);
  if (it == Dialogs().end()) return DefWindowProcA(h, msg, wParam, lParam);
  Dialog* d = it->second;
  if (msg == WM_NCDESTROY) {
    Dialogs().erase(it);
    return DefWindowProcA(h, msg, wParam, lParam);
  }
  if (d->initialised && d->proc(h, msg, wParam, lParam)) return msg == WM_INITDIALOG ? TRUE : 0;
  return DefaultDialogHandling(*d, h, msg, wParam, lParam);
}

void RegisterDialogClass() {
  static bool done = false;
  if (done) return;
  done = true;
  WNDCLASSA wc = {};
  wc.lpfnWndProc = &DialogWindowProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNFACE + 1));
  wc.lpszClassName = kDialogClass;
  RegisterClassA(&wc);
}

// The dialog's outer rectangle: centred on the screen for DS_CENTER, else at
// the template's position over the owner's client area.
RECT Placement(const rc::Dialog& t, HWND owner) {
  int w = UnitsToPixelsX(t.cx), h = UnitsToPixelsY(t.cy);
  int x, y;
  if (t.style & DS_CENTER) {
    x = std::max(0, (GetSystemMetrics(SM_CXSCREEN) - w) / 2);
    y = std::max(0, (GetSystemMetrics(SM_CYSCREEN) - h) / 2);
  } else {
    POINT p = {UnitsToPixelsX(t.x), UnitsToPixelsY(t.y)};
    if (owner) ClientToScreen(owner, &p);
    x = p.x;
    y = p.y;
  }
  return {x, y, x + w, y + h};
}

bool MakeControls(const rc::Dialog& t, HWND dlg, HINSTANCE instance) {
  RegisterControlClasses();
  for (int i = 0; i < t.item_count; ++i) {
    const rc::DialogItem& item = t.items[i];
    HWND c = CreateWindowExA(0, item.class_name, item.text ? item.text : "", item.style | WS_CHILD,
                             UnitsToPixelsX(item.x), UnitsToPixelsY(item.y), UnitsToPixelsX(item.cx),
                             UnitsToPixelsY(item.cy), dlg,
                             reinterpret_cast<HMENU>(static_cast<intptr_t>(item.id)), instance, nullptr);
    if (!c) {
      DebugLine("DialogBoxParamA: control %d of class %s could not be made", item.id,
                item.class_name ? item.class_name : "?");
      return false;
    }
    if (Control* ctl = FindControl(c)) ctl->units = {item.x, item.y, item.x + item.cx, item.y + item.cy};
  }
  return true;
}

HWND FirstTabStop(HWND dlg) {
  for (HWND c : ChildControls(dlg))
    if ((GetWindowLongA(c, GWL_STYLE) & WS_TABSTOP) && ControlUsable(c)) return c;
  return nullptr;
}

bool OwnerGone(const Dialog& d) { return d.owner && !IsWindow(d.owner); }

void RunModalLoop(Dialog& d) {
  ModalScope modal(d.handle);
  if (Hooks().drive) Hooks().drive(d.handle);
  while (!d.ended && IsWindow(d.handle) && !OwnerGone(d)) {
    ProcessDialogMessages(d);
    if (d.ended || !IsWindow(d.handle) || OwnerGone(d)) break;
    if (QuitPending()) {
      // The program is asked to quit: the dialog goes as if closed.
      SendMessageA(d.handle, WM_CLOSE, 0, 0);
      if (!d.ended) EndDialog(d.handle, IDCANCEL);
      break;
    }
    SendPendingPaints();
    PaintDialog(d);
    MSG m;
    if (d.dirty || PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE)) continue;
    if (!WaitMessage()) {
      // Nobody is there to answer: the dialog goes as if cancelled.
      DebugLine("DialogBoxParamA: \"%s\" left open with nothing more to come; cancelled",
                FindWindowRecord(d.handle)->title.c_str());
      SendMessageA(d.handle, WM_CLOSE, 0, 0);
      if (!d.ended) EndDialog(d.handle, IDCANCEL);
      break;
    }
  }
  if (!d.ended) {
    d.ended = true;
    d.result = IDCANCEL;
  }
  // What arrived meanwhile: paints go through now, the rest waits for the
  // dialog to go.
  PumpEvents();
  SendPendingPaints();
}

}  // namespace

Dialog* FindDialog(HWND hWnd) {
  Window* w = FindWindowRecord(hWnd);
  if (!w) return nullptr;
  auto it = Dialogs().find(hWnd);
  if (it == Dialogs().end() && w->parent) it = Dialogs().find(w->parent);
  return it == Dialogs().end() ? nullptr : it->second;
}

void SetDialogHooks(DialogHooks hooks) { Hooks() = std::move(hooks); }

void SetDialogFocus(Dialog& d, HWND control) {
  if (!control || control == d.focus) return;
  d.focus = control;
  d.dirty = true;
  SetFocus(control);
}

void ProcessDialogMessages(Dialog& d) {
  MSG m;
  while (!d.ended && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      // The quit belongs to the program's own loop: end the dialog and leave
      // the quit for it.
      PostQuitMessage(static_cast<int>(m.wParam));
      d.ended = true;
      d.result = IDCANCEL;
      return;
    }
    if (HandleDialogKey(d, m)) continue;
    DispatchMessageA(&m);
  }
}

}  // namespace platform::win32

using namespace platform::win32;

INT_PTR WINAPI DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc,
                               LPARAM param) {
  if (Hooks().refuse && Hooks().refuse()) return -1;
  const rc::Resource* r = FindModuleResource(templateName, RT_DIALOG);
  if (!r || !r->data || !proc || (owner && !IsWindow(owner))) {
    DebugLine("DialogBoxParamA: no such dialog template, or no procedure or owner");
    SetLastError(r ? ERROR_INVALID_PARAMETER : ERROR_RESOURCE_NAME_NOT_FOUND);
    return -1;
  }
  const auto& t = *static_cast<const rc::Dialog*>(r->data);
  RegisterDialogClass();
  Dialog d;
  d.proc = proc;
  d.param = param;
  d.owner = owner;
  RECT at = Placement(t, owner);
  HWND dlg = CreateWindowExA(0, kDialogClass, t.title ? t.title : "", t.style & ~(WS_VISIBLE | WS_CHILD),
                             at.left, at.top, at.right - at.left, at.bottom - at.top, owner, nullptr,
                             instance, &d);
  if (!dlg) return -1;
  if (!MakeControls(t, dlg, instance)) {
    DestroyWindow(dlg);
    return -1;
  }
  // The owner takes no input from here until the dialog has gone.
  bool owner_was_enabled = owner && !EnableWindow(owner, FALSE);
  d.initialised = true;
  HWND first = FirstTabStop(dlg);
  if (SendMessageA(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param) && IsWindow(first))
    SetDialogFocus(d, first);
  if (!d.ended && IsWindow(dlg)) {
    ShowWindow(dlg, SW_SHOW);
    if (d.focus) SetFocus(d.focus);
    RunModalLoop(d);
  }
  if (owner_was_enabled && IsWindow(owner)) EnableWindow(owner, TRUE);
  if (IsWindow(dlg)) DestroyWindow(dlg);
  if (owner && IsWindow(owner)) SetForegroundWindow(owner);
  return d.result;
}

BOOL WINAPI EndDialog(HWND dialog, INT_PTR result) {
  auto it = Dialogs().find(dialog);
  if (it == Dialogs().end() || !IsWindow(dialog)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  it->second->ended = true;
  it->second->result = result;
  return TRUE;
}

HWND WINAPI GetDlgItem(HWND dialog, int id) {
  for (HWND c : ChildControls(dialog))
    if (FindWindowRecord(c)->id == id) return c;
  return nullptr;
}

int WINAPI GetDlgCtrlID(HWND control) {
  Window* w = FindWindowRecord(control);
  return w && w->parent ? w->id : 0;
}

LRESULT WINAPI SendDlgItemMessageA(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND c = GetDlgItem(dialog, id);
  return c ? SendMessageA(c, msg, wParam, lParam) : 0;
}

BOOL WINAPI CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND c = GetDlgItem(dialog, id);
  if (!c) return FALSE;
  SendMessageA(c, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND dialog, int id) {
  HWND c = GetDlgItem(dialog, id);
  return c ? static_cast<UINT>(SendMessageA(c, BM_GETCHECK, 0, 0)) : 0;
}
