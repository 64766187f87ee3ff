// The seam through which the testing layer answers message boxes.
#pragma once

#include "platform/win32.h"

namespace platform::win32 {

// Answers a box in place of the user; returns the button id.
using MessageBoxHook = int (*)(HWND owner, const char* text, const char* caption, UINT type);

void SetMessageBoxHook(MessageBoxHook hook);

// The button that answers a box of this type when nobody is there to press one.
int DefaultMessageBoxAnswer(UINT type);

}  // namespace platform::win32
