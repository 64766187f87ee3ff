// GUIDs as text: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hex.
#pragma once

#include "platform/win32.h"

constexpr size_t kGuidTextSize = 39;  // 38 characters and the terminator

// TRUE with the GUID filled when all 11 fields are read; else a zero GUID and
// FALSE.
BOOL StringToGuid(const char* text, GUID* pGuid);
// Writes the 38 characters and a terminator (dst holds kGuidTextSize).
void GuidToString(const GUID* pGuid, char* dst);
