/*
 * Serves the performance counter, the millisecond timers and Sleep from one nanosecond clock,
 * which is either the steady clock or a value moved by hand. The readings all come through
 * ClockNanoseconds, so they agree and switch together.
 */
#include "win32/clock.h"

#include <chrono>
#include <thread>

#include "platform/win32.h"

namespace platform::win32 {
namespace {

const auto g_start = std::chrono::steady_clock::now();
bool g_manual = false;
int64_t g_manual_ns = 0;
constexpr int64_t kOffset = 1000000000;
bool g_counter_missing = false;

}  // namespace

int64_t ClockNanoseconds() {
  if (g_manual) return g_manual_ns;
  auto elapsed = std::chrono::steady_clock::now() - g_start;
  return kOffset + std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
}

void SetManualClock(bool manual, int64_t now_ns) {
  g_manual = manual;
  // Raised to at least 1, so the manual clock never starts at zero or below.
  g_manual_ns = now_ns < 1 ? 1 : now_ns;
}

void AdvanceManualClock(int64_t ns) {
  // Zero and negative steps are ignored, so time cannot go back here.
  if (ns > 0) g_manual_ns += ns;
}

void SetPerformanceCounterMissing(bool missing) { g_counter_missing = missing; }

}  // namespace platform::win32

BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* count) {
  if (!count || platform::win32::g_counter_missing) return FALSE;
  count->QuadPart = platform::win32::ClockNanoseconds();
  return TRUE;
}

BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  if (!frequency || platform::win32::g_counter_missing) return FALSE;
  // Must match the counter's unit: counts are nanoseconds, a billion to the second.
  frequency->QuadPart = 1000000000;
  return TRUE;
}

// The cast keeps the low 32 bits, so the value wraps after about 49.7 days.
DWORD WINAPI timeGetTime() { return static_cast<DWORD>(platform::win32::ClockNanoseconds() / 1000000); }

DWORD WINAPI GetTickCount() { return timeGetTime(); }

void WINAPI Sleep(DWORD milliseconds) {
  // A test on the manual clock sleeps without waiting: the clock moves by
  // exactly the time slept.
  if (platform::win32::g_manual) {
    platform::win32::AdvanceManualClock(static_cast<int64_t>(milliseconds) * 1000000);
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
