// The application's one clock: a single function driven by a command that
// resets, starts, stops or single-steps it, or reads the absolute time, the
// app time and the time since the previous elapsed-time reading, in seconds.
// It runs on the performance counter, or on the millisecond clock where the
// machine has none. It starts stopped, with live readings.
#pragma once

#include "platform/win32.h"

enum TimerCommand : int32_t {
  TimerReset = 0,            // origin and last elapsed reading become now; runs
  TimerStart = 1,            // a stopped clock's origin skips the stopped interval
  TimerStop = 2,             // freezes at now
  TimerAdvance = 3,          // a frozen clock moves on by 0.1 s
  TimerGetAbsoluteTime = 4,  // the platform clock in seconds
  TimerGetAppTime = 5,       // now minus the origin
  TimerGetElapsedTime = 6,   // now minus the previous elapsed reading
};

// Seconds as a float; commands that change state return 0.0, an unknown
// command returns -1.0 and changes nothing.
float AppTimer(TimerCommand command);
