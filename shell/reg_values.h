// Single registry values under a key the caller has opened (and closes).
// Reads never fail: the default stands in for any failure. Writes return
// S_OK or E_FAIL.
#pragma once

#include "platform/win32.h"

// A value counts only when exactly 4 bytes come back (any stored type).
HRESULT ReadIntRegValue(HKEY hKey, const char* name, DWORD* pValue, DWORD defaultValue);
HRESULT WriteIntRegValue(HKEY hKey, const char* name, DWORD value);
HRESULT ReadDwordRegValue(HKEY hKey, const char* name, DWORD* pValue, DWORD defaultValue);
HRESULT WriteDwordRegValue(HKEY hKey, const char* name, DWORD value);

// The value (or the default) is cut to size - 1 characters and terminated.
HRESULT ReadStringRegValue(HKEY hKey, const char* name, char* value, DWORD size,
                           const char* defaultValue);
HRESULT WriteStringRegValue(HKEY hKey, const char* name, const char* value);

// A value counts only when exactly 16 bytes come back.
HRESULT ReadGuidRegValue(HKEY hKey, const char* name, GUID* pValue, const GUID* pDefault);
HRESULT WriteGuidRegValue(HKEY hKey, const char* name, GUID value);
