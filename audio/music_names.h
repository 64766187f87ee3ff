// Names handed to DirectMusic: 8-bit text made wide in a buffer of
// MAX_PATH characters. A name that does not fit (260 characters or more)
// is refused before any call is made.
#pragma once

#include "platform/win32.h"

// S_OK with the wide name in `wide`; E_INVALIDARG for a null or too long
// name.
HRESULT WideMusicName(const char* name, WCHAR (&wide)[MAX_PATH]);
