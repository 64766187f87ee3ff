// The test-control API of dialogs: the person at a dialog, scripted. Drivers
// run inside DialogBoxParamA once the dialog is up; what they do reaches the
// dialog procedure exactly as a person's mouse and keys would.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace platform::testing {

// Drives the next dialogs, first in first out: `driver` runs inside
// DialogBoxParamA after WM_INITDIALOG, standing in for the user. When it
// returns, the dialog's waiting messages are handled; a dialog still open
// then, or one that finds no driver, is cancelled (WM_CLOSE).
void ScriptDialog(std::function<void(HWND dialog)> driver);
// The next DialogBoxParamA fails (returns -1) without running the dialog.
void FailNextDialog();
// The titles of the dialogs that ran since the last ClearDialogLog, in order.
const std::vector<std::string>& DialogLog();
// Forgets the log, the queued drivers and a queued failure.
void ClearDialogLog();

// A drop-down list of an open dialog.
struct ComboState {
  std::vector<std::string> texts;
  std::vector<LPARAM> data;  // each entry's item data
  int selected;              // CB_ERR when none
  bool enabled;
};
ComboState ReadCombo(HWND dialog, int id);
// The id of the control with the keyboard focus (0 when none).
int FocusedDialogControl(HWND dialog);

// The user's actions: each notifies the dialog as the user's would (one
// WM_COMMAND with CBN_SELENDOK or BN_CLICKED, after the control changed).
// False, with nothing sent, for a missing, hidden or disabled control or an
// entry that does not exist.
bool PickComboItem(HWND dialog, int id, int index);
bool ClickButton(HWND dialog, int id);
// A key pressed and released at the dialog, with Shift or Alt held if asked,
// handled at once: Tab, the arrows, Enter, Esc, Space, mnemonics.
void PressDialogKey(HWND dialog, int vk, bool shift = false, bool alt = false);
// The close button of the dialog's caption.
void CloseDialog(HWND dialog);

}  // namespace platform::testing
