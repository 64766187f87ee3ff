/*
 * Sends the program's debug text and the platform's own formatted reports down one path, which
 * ends at the shared sink or, while that is null, at stderr.
 */
#include "win32/debug_output.h"

#include <cstdarg>
#include <cstdio>

#include "platform/win32.h"

namespace platform::win32 {
namespace {
DebugSink g_sink = nullptr;
}

void SetDebugSink(DebugSink sink) { g_sink = sink; }

void DebugLine(const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  // Longer reports are cut to 1022 characters plus the terminator.
  std::vsnprintf(buffer, sizeof buffer - 1, format, args);
  va_end(args);
  std::string line(buffer);
  line += '\n';
  OutputDebugStringA(line.c_str());
}

}  // namespace platform::win32

void WINAPI OutputDebugStringA(LPCSTR text) {
  if (!text) return;
  if (platform::win32::g_sink) {
    platform::win32::g_sink(text);
    return;
  }
  std::fputs(text, stderr);
  std::fflush(stderr);
}
