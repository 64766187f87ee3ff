// The DirectX error library's trace function, as the system's code calls it.
#pragma once

#include "platform/win32.h"

// Writes one line "<file>(<line>): <op> (hr=<NAME> (0x<code>))" to the
// debugger output and, when popup is nonzero, shows a stop box captioned
// "Unexpected error encountered". Returns hr.
HRESULT WINAPI DXTraceA(const char* file, DWORD line, HRESULT hr, const char* op, BOOL popup);

// The symbolic name of a result code, or "Unknown" for a code without one.
const char* DXGetErrorString8A(HRESULT hr);

#define DXTRACE_ERR(str, hr) DXTraceA(__FILE__, (DWORD)__LINE__, hr, str, TRUE)
#define DXTRACE_ERR_NOMSGBOX(str, hr) DXTraceA(__FILE__, (DWORD)__LINE__, hr, str, FALSE)
