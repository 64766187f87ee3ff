// The sound component's failure reports: one trace line with the source
// "soundutil", with or without the box, and the code handed back.
#pragma once

#include "platform/dxtrace.h"

#define SOUND_TRACE(text, hr) DXTraceA("soundutil", static_cast<DWORD>(__LINE__), (hr), (text), TRUE)
#define SOUND_TRACE_QUIET(text, hr) \
  DXTraceA("soundutil", static_cast<DWORD>(__LINE__), (hr), (text), FALSE)
