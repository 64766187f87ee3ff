/*
 * Plays the user of a dialog from queued functions. InstallDialogs gives the win32 dialog code two
 * hooks: one says whether to refuse a dialog, the other logs the title and runs the oldest queued
 * driver. A driver then acts through the functions below, which go to the win32 layer's user-input
 * calls or send keys. The queue, the log and the failure flag last for the whole process, so
 * whatever one test leaves behind reaches the next unless ClearDialogLog runs between them.
 */
#include "testing/dialog.h"

#include <deque>

#include "testing/install.h"
#include "testing/win32.h"
#include "win32/dialog_hook.h"
#include "win32/dialog_state.h"
#include "win32/message_queue.h"
#include "win32/window_state.h"

namespace platform::testing {
namespace {

std::deque<std::function<void(HWND)>>& Drivers() {
  static std::deque<std::function<void(HWND)>> drivers;
  return drivers;
}

std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

// A flag and not a count: asking twice before a dialog opens still refuses only one.
bool g_fail_next = false;

void Settle(HWND dialog) {
  platform::win32::PumpEvents();
  // Looked up after the pump, since the events just handled may have closed the dialog; then there
  // is nothing left to process.
  if (platform::win32::Dialog* d = platform::win32::FindDialog(dialog)) platform::win32::ProcessDialogMessages(*d);
}

}  // namespace

// Every dialog a test opens is driven from here.
void InstallDialogs() {
  platform::win32::DialogHooks hooks;
  hooks.refuse = [] {
    bool fail = g_fail_next;
    g_fail_next = false;
    return fail;
  };
  hooks.drive = [](HWND dialog) {
    char title[256] = {};
    GetWindowTextA(dialog, title, sizeof title);
    Log().push_back(title);
    if (Drivers().empty()) return;
    // Taken off the queue before it runs, so a driver that opens a second dialog leaves the next
    // driver for it, and one that calls ClearDialogLog does not destroy itself.
    auto driver = std::move(Drivers().front());
    Drivers().pop_front();
    driver(dialog);
  };
  platform::win32::SetDialogHooks(hooks);
}

void ScriptDialog(std::function<void(HWND dialog)> driver) { Drivers().push_back(std::move(driver)); }
void FailNextDialog() { g_fail_next = true; }
const std::vector<std::string>& DialogLog() { return Log(); }

void ClearDialogLog() {
  Log().clear();
  Drivers().clear();
  g_fail_next = false;
}

ComboState ReadCombo(HWND dialog, int id) {
  ComboState s{{}, {}, CB_ERR, false};
  HWND h = GetDlgItem(dialog, id);
  platform::win32::Control* c = platform::win32::FindControl(h);
  // A missing control reads as empty lists, no selection and disabled.
  if (!c) return s;
  for (const auto& item : c->items) {
    s.texts.push_back(item.text);
    s.data.push_back(item.data);
  }
  s.selected = c->selection;
  s.enabled = IsWindowEnabled(h) != FALSE;
  return s;
}

int FocusedDialogControl(HWND dialog) {
  platform::win32::Dialog* d = platform::win32::FindDialog(dialog);
  return d && d->focus ? GetDlgCtrlID(d->focus) : 0;
}

bool PickComboItem(HWND dialog, int id, int index) {
  HWND h = GetDlgItem(dialog, id);
  platform::win32::Dialog* d = platform::win32::FindDialog(dialog);
  if (!d || !platform::win32::ControlUsable(h)) return false;
  platform::win32::SetDialogFocus(*d, h);
  return platform::win32::UserPickItem(h, index);
}

bool ClickButton(HWND dialog, int id) {
  HWND h = GetDlgItem(dialog, id);
  platform::win32::Dialog* d = platform::win32::FindDialog(dialog);
  platform::win32::Control* c = platform::win32::FindControl(h);
  if (!d || !c || !platform::win32::ControlUsable(h)) return false;
  // Push buttons are clicked without moving the focus here; other kinds of button take it first.
  if (!platform::win32::IsPushButton(*c)) platform::win32::SetDialogFocus(*d, h);
  return platform::win32::UserClickButton(h);
}

void PressDialogKey(HWND dialog, int vk, bool shift, bool alt) {
  // Each key event is handled before the next, as a person types: the key's
  // message then sees the modifiers as they were.
  if (shift) PressKey(dialog, VK_SHIFT);
  if (alt) PressKey(dialog, VK_MENU);
  Settle(dialog);
  TapKey(dialog, vk);
  Settle(dialog);
  if (alt) ReleaseKey(dialog, VK_MENU);
  if (shift) ReleaseKey(dialog, VK_SHIFT);
  Settle(dialog);
}

void CloseDialog(HWND dialog) {
  UserClose(dialog);
  Settle(dialog);
}

}  // namespace platform::testing
