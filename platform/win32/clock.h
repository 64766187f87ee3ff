// The one clock behind the performance counter, timeGetTime and GetTickCount:
// nanoseconds since the process started, plus one second so it never reads 0.
#pragma once

#include <cstdint>

namespace platform::win32 {

int64_t ClockNanoseconds();

// The testing layer's manual clock: while set, the clock reads `now` and
// moves only when told.
void SetManualClock(bool manual, int64_t now_ns);
void AdvanceManualClock(int64_t ns);

// The testing layer's machine without a performance counter: the counter
// calls fail, timeGetTime still counts.
void SetPerformanceCounterMissing(bool missing);

}  // namespace platform::win32
