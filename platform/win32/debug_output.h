// Debug output: one line per OutputDebugStringA call on stderr, or to the
// testing layer's sink.
#pragma once

#include <string>

namespace platform::win32 {

using DebugSink = void (*)(const std::string& text);
// NULL puts the output back on stderr.
void SetDebugSink(DebugSink sink);

// The platform's own reports ("RegQueryValueExA: ...") as one debug line.
void DebugLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace platform::win32
