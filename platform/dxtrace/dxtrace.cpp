/*
 * Formats a failed call's place, operation and result code into one line for the debugger,
 * optionally shows the same facts in a message box, and hands the code back.
 */
#include <cstdio>
#include <cstring>

#include "platform/dxtrace.h"

namespace {
constexpr size_t kBufferSize = 3000;
}

HRESULT WINAPI DXTraceA(const char* file, DWORD line, HRESULT hr, const char* op, BOOL popup) {
  if (file == nullptr) file = "";
  char lineText[16];
  std::snprintf(lineText, sizeof(lineText), "%ld", static_cast<long>(static_cast<LONG>(line)));
  char codeText[128];
  std::snprintf(codeText, sizeof(codeText), "%s (0x%08x)", DXGetErrorString8A(hr),
                static_cast<unsigned>(hr));

  // The trace is one line: "<file>(<line>): <op> (hr=<code text>)". The
  // location is left out for a path too long for the buffer.
  char buffer[kBufferSize];
  size_t used = 0;
  // The 200 spare bytes cover the line number and punctuation, so used stays inside the buffer for
  // the append below.
  if (std::strlen(file) + 200 < kBufferSize)
    used = static_cast<size_t>(std::snprintf(buffer, kBufferSize, "%s(%s): ", file, lineText));
  std::snprintf(buffer + used, kBufferSize - used, "%s (hr=%s)\n", op ? op : "", codeText);
  OutputDebugStringA(buffer);

  if (popup) {
    const char* opText = op ? op : "";
    // All four strings share the buffer here, so op counts too; when they don't fit, no box
    // appears.
    if (std::strlen(file) + std::strlen(lineText) + std::strlen(codeText) + std::strlen(opText) + 200 <
        kBufferSize) {
      std::snprintf(buffer, kBufferSize, "File: %s\nLine: %s\nError Code: %s\nCalling: %s", file,
                    lineText, codeText, opText);
      MessageBoxA(nullptr, buffer, "Unexpected error encountered", MB_OK | MB_ICONERROR);
    }
  }
  return hr;
}
