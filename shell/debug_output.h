// Text for the debugger output.
#pragma once

#include "platform/win32.h"

// Formats into 512 characters (longer text is cut to 511) and writes it.
void DebugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes "<file>(<line>): <message>", then "(hr=%08lx)\n" when hr is not 0,
// then "\n"; returns hr.
HRESULT TraceToDebugger(const char* file, DWORD line, HRESULT hr, const char* message);
