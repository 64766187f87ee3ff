/*
 * Checks and widens a name; the longest accepted, 259 characters, leaves room for the terminator.
 */
#include "audio/music_names.h"

#include <cstring>

#include "shell/string_convert.h"

HRESULT WideMusicName(const char* name, WCHAR (&wide)[MAX_PATH]) {
  wide[0] = 0;
  if (!name || std::strlen(name) >= MAX_PATH) return E_INVALIDARG;
  TextToWide(wide, name, MAX_PATH, MAX_PATH);
  return S_OK;
}
