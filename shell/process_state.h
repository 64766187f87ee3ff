// The shell's process-wide state besides the shell object itself: the pause
// count, the frame statistics and the timer. One run of the program sets it
// up once; tests that run several scenarios in one process put it back to
// its start values between them.
#pragma once

#include "platform/win32.h"

class AppShell;

extern AppShell* g_pAppShell;   // the one shell; set by its constructor
extern int32_t s_nPauseCount;   // nesting count of SetPaused

// Frame statistics of StepFrame.
extern DWORD s_dwFramesSinceStats;
extern float s_fLastStatsTime;  // -1.0 at start: the first drawn frame updates

namespace shell_state {

// The timer as at process start: stopped, live readings, counter not asked.
void ResetAppTimer();

// Everything above as at process start (g_pAppShell to NULL).
void ResetAll();

}  // namespace shell_state
