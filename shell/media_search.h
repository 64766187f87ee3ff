// The search for a media file: by its own path, in the current directory,
// then in the media folder of the installed graphics SDK (from the registry).
#pragma once

#include "platform/win32.h"

// Room of every destination passed to FindMediaFile, and of the media folder.
constexpr DWORD kMediaPathCapacity = MAX_PATH;

extern char g_szMediaPath[kMediaPathCapacity];

// The registered media folder with "\Media\" appended, read afresh on each
// call, or an empty string when none is registered (or it leaves no room for
// the suffix).
const char* GetMediaSearchPath();

// Writes the first candidate that opens into dst (kMediaPathCapacity chars)
// and returns S_OK; E_INVALIDARG for a NULL argument and E_FAIL for a name
// whose full path is too long, both without writing dst; E_FAIL with the name
// copied into dst when nothing opens. A candidate that does not fit dst is
// not tried.
HRESULT FindMediaFile(char* dst, const char* name);
