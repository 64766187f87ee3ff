/*
 * Moves single values between the registry and typed variables. Integers and GUIDs are read
 * through QueryExact, which leaves the output alone on failure so that the caller can store its
 * default. Strings vary in length and are read straight into the caller's buffer. Every write goes
 * through SetValue.
 */
#include "shell/reg_values.h"

#include <cstring>

namespace {

// Reads exactly `size` bytes into `out`; false for a missing value, one of
// another length, or any error.
bool QueryExact(HKEY hKey, const char* name, void* out, DWORD size) {
  // Sized for the largest value read through here, a 16-byte GUID. A wider type needs a larger
  // buffer, because `size` is what the registry is told it may fill.
  BYTE buffer[16];
  DWORD type = 0;
  DWORD got = size;
  if (RegQueryValueExA(hKey, name, nullptr, &type, buffer, &got) != ERROR_SUCCESS) return false;
  // A longer value already failed above with ERROR_MORE_DATA; this catches shorter ones, such as 2
  // bytes where a DWORD is wanted.
  if (got != size) return false;
  std::memcpy(out, buffer, size);
  return true;
}

HRESULT SetValue(HKEY hKey, const char* name, DWORD type, const void* data, DWORD size) {
  LONG result = RegSetValueExA(hKey, name, 0, type, static_cast<const BYTE*>(data), size);
  return result == ERROR_SUCCESS ? S_OK : E_FAIL;
}

}  // namespace

HRESULT ReadIntRegValue(HKEY hKey, const char* name, DWORD* pValue, DWORD defaultValue) {
  if (!QueryExact(hKey, name, pValue, sizeof(DWORD))) *pValue = defaultValue;
  return S_OK;
}

HRESULT WriteIntRegValue(HKEY hKey, const char* name, DWORD value) {
  return SetValue(hKey, name, REG_DWORD, &value, sizeof(value));
}

HRESULT ReadDwordRegValue(HKEY hKey, const char* name, DWORD* pValue, DWORD defaultValue) {
  return ReadIntRegValue(hKey, name, pValue, defaultValue);
}

HRESULT WriteDwordRegValue(HKEY hKey, const char* name, DWORD value) {
  return WriteIntRegValue(hKey, name, value);
}

HRESULT ReadStringRegValue(HKEY hKey, const char* name, char* value, DWORD size,
                           const char* defaultValue) {
  // Besides having nothing to fill, a size of 0 would make size - 1 wrap around below.
  if (value == nullptr || size == 0) return S_OK;
  DWORD type = 0;
  DWORD got = size;
  if (RegQueryValueExA(hKey, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &got) ==
      ERROR_SUCCESS) {
    if (got < size) value[got] = '\0';
    // Covers a value that fills the buffer exactly, where the line above has no room to add a
    // terminator.
    value[size - 1] = '\0';
  } else {
    const char* text = defaultValue ? defaultValue : "";
    size_t length = std::strlen(text);
    // With size 4, the default "medium" is stored as "med".
    if (length > size - 1) length = size - 1;
    std::memcpy(value, text, length);
    value[length] = '\0';
  }
  return S_OK;
}

HRESULT WriteStringRegValue(HKEY hKey, const char* name, const char* value) {
  // The terminator is stored too, so an empty string takes one byte.
  return SetValue(hKey, name, REG_SZ, value, static_cast<DWORD>(std::strlen(value) + 1));
}

HRESULT ReadGuidRegValue(HKEY hKey, const char* name, GUID* pValue, const GUID* pDefault) {
  if (!QueryExact(hKey, name, pValue, sizeof(GUID))) *pValue = *pDefault;
  return S_OK;
}

HRESULT WriteGuidRegValue(HKEY hKey, const char* name, GUID value) {
  // Stored as the 16 raw bytes of the structure, the length ReadGuidRegValue insists on, not as
  // text.
  return SetValue(hKey, name, REG_BINARY, &value, sizeof(value));
}
