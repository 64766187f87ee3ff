// Dialogs from templates and their controls (push buttons, radio buttons,
// check boxes, group boxes, static text, drop-down lists). The controls keep
// their own state; the user's actions on them notify the dialog, the
// program's own changes never do.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace platform {

struct Control {
  enum Kind { kPushButton, kRadio, kCheckBox, kGroupBox, kStatic, kCombo, kOther };
  Kind kind = kOther;
  bool automatic = false;  // automatic radio buttons and check boxes
  bool is_default = false;
  int id = 0;
  std::string text;
  UINT check = BST_UNCHECKED;
  std::vector<std::string> items;
  std::vector<LPARAM> item_data;
  int selected = -1;
  RECT rect = {0, 0, 0, 0};  // in the dialog's client pixels
};

Control* FindControl(HWND control);
// The dialog's controls in template order.
std::vector<HWND> DialogControls(HWND dialog);
bool IsDialog(HWND hWnd);
bool DialogEnded(HWND dialog);

// The user's actions. False (and nothing sent) for a disabled control or a
// bad index.
bool UserPickComboItem(HWND dialog, int id, int index);
bool UserClickButton(HWND dialog, int id);
// Enter presses the default push button, Esc cancels.
void UserDialogKey(HWND dialog, int vk);
void UserCloseDialog(HWND dialog);

// How a dialog is driven while it runs. Headless, the testing layer's driver
// (run once after WM_INITDIALOG) stands in for the user; a dialog it leaves
// open is cancelled. Returns false to make DialogBoxParamA fail.
using DialogDriver = std::function<bool(HWND dialog)>;
void SetDialogDriver(DialogDriver driver);

// Runs the dialog's modal loop on the display (SDL backend) until it ends.
void RunDialogOnDisplay(HWND dialog);

}  // namespace platform
