/*
 * Blocks in a task-modal box and throws the long on IDNO alone, otherwise returning normally.
 */
#include "arena/error_prompt.h"

#include <cstdio>

#include "platform/win32.h"

void ErrorPrompt(long n) {
  char text[64];
  std::snprintf(text, sizeof text, "Error %ld  Contine? (or NO to throw)", n);
  if (MessageBoxA(nullptr, text, "ERROR", MB_YESNO | MB_ICONHAND | MB_TASKMODAL) == IDNO) throw n;
}
