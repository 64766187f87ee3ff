// Events as handles: the part of CloseHandle that is theirs, and a count for
// leak checks.
#pragma once

#include "platform/win32.h"

namespace platform::win32 {

// Frees `handle` when it is an event; false for anything else.
bool CloseEventHandle(HANDLE handle);
int LiveEventCount();

}  // namespace platform::win32
