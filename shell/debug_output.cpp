/*
 * Formats diagnostic text and sends it to the debugger.
 */
#include "shell/debug_output.h"

#include <cstdarg>
#include <cstdio>
#include <string>

void DebugPrintf(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  OutputDebugStringA(text);
}

HRESULT TraceToDebugger(const char* file, DWORD line, HRESULT hr, const char* message) {
  char header[256];
  std::snprintf(header, sizeof(header), "%s(%ld): ", file ? file : "", static_cast<long>(line));
  std::string text = header;
  if (message) text += message;
  if (hr != 0) {
    char code[32];
    // Going through uint32_t stops a negative HRESULT from being sign-extended where long has 64
    // bits: E_FAIL prints as 80004005.
    std::snprintf(code, sizeof(code), "(hr=%08lx)\n", static_cast<unsigned long>(static_cast<uint32_t>(hr)));
    text += code;
  }
  text += "\n";
  OutputDebugStringA(text.c_str());
  // Handing hr back lets a caller trace and return a failure in one statement.
  return hr;
}
