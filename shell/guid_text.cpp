/*
 * Converts GUIDs to and from braced hexadecimal text, with both directions using the same field
 * order.
 */
#include "shell/guid_text.h"

#include <cstdio>
#include <cstring>

BOOL StringToGuid(const char* text, GUID* pGuid) {
  unsigned int data1 = 0;
  unsigned int parts[10] = {};
  // All eleven fields must convert; otherwise the result is zeroed and FALSE returned. The fields
  // are read into unsigned int, as %X requires, and narrowed afterwards.
  int read = std::sscanf(text, "{%8X-%4X-%4X-%2X%2X-%2X%2X%2X%2X%2X%2X}", &data1, &parts[0], &parts[1],
                         &parts[2], &parts[3], &parts[4], &parts[5], &parts[6], &parts[7], &parts[8],
                         &parts[9]);
  if (read != 11) {
    std::memset(pGuid, 0, sizeof(*pGuid));
    return FALSE;
  }
  pGuid->Data1 = data1;
  pGuid->Data2 = static_cast<uint16_t>(parts[0]);
  pGuid->Data3 = static_cast<uint16_t>(parts[1]);
  for (int i = 0; i < 8; ++i) pGuid->Data4[i] = static_cast<uint8_t>(parts[2 + i]);
  return TRUE;
}

void GuidToString(const GUID* pGuid, char* dst) {
  // dst must have room for kGuidTextSize bytes. Zero padding keeps the text at 38 characters plus
  // the terminator.
  std::snprintf(dst, kGuidTextSize, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(pGuid->Data1), static_cast<unsigned>(pGuid->Data2),
                static_cast<unsigned>(pGuid->Data3), pGuid->Data4[0], pGuid->Data4[1],
                pGuid->Data4[2], pGuid->Data4[3], pGuid->Data4[4], pGuid->Data4[5], pGuid->Data4[6],
                pGuid->Data4[7]);
}
