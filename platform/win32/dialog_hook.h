// The seam through which the testing layer stands in for the person at a
// dialog.
#pragma once

#include <functional>

#include "platform/win32.h"

namespace platform::win32 {

struct DialogHooks {
  // Asked before a dialog is made; true makes DialogBoxParamA fail (-1), as
  // when a dialog cannot be shown.
  std::function<bool()> refuse;
  // Runs once the dialog is up (after WM_INITDIALOG), in place of the user.
  // When it returns, the dialog's waiting messages are handled; a dialog
  // still open after that, with no display, is cancelled.
  std::function<void(HWND dialog)> drive;
};

void SetDialogHooks(DialogHooks hooks);

}  // namespace platform::win32
