/*
 * Keeps one clock that can be frozen, resumed and stepped, on either of two time sources with
 * separate state. AppTimer picks the source at its first valid command and passes every later one
 * to CounterMode or MillisecondMode, which follow the same logic in ticks and in seconds. App time
 * is the current or frozen time less an origin; resuming moves the origin forward, so stopped time
 * never shows. Elapsed readings share one last-query value, so a second caller would shorten the
 * first one's intervals.
 */
#include "shell/app_timer.h"

#include "shell/process_state.h"

namespace {

BOOL g_bTimerSetUp = FALSE;
BOOL g_bHighResCounter = FALSE;
LONGLONG g_llCounterFrequency = 0;

// Counter mode: tick values; a frozen time of 0 means "not frozen".
LONGLONG g_llTicksAtStop = 0;
LONGLONG g_llTicksAtLastQuery = 0;
LONGLONG g_llTicksAtBase = 0;

// Millisecond mode: seconds; 0.0 means "not frozen".
double g_dSecondsAtStop = 0.0;
double g_dSecondsAtLastQuery = 0.0;
double g_dSecondsAtBase = 0.0;

// Kept apart from the frozen time because at the outset the clock is stopped while that time is
// still 0.
BOOL g_bTimerIsStopped = TRUE;

// Start needs the real time to measure how long the clock stood still. The other commands see the
// frozen time, so a second Stop keeps the first stopping point.
bool ReadsLive(TimerCommand command) {
  return command == TimerStart || command == TimerGetAbsoluteTime;
}

float CounterMode(TimerCommand command) {
  LONGLONG now;
  if (g_llTicksAtStop != 0 && !ReadsLive(command)) {
    now = g_llTicksAtStop;
  } else {
    LARGE_INTEGER ticks;
    QueryPerformanceCounter(&ticks);
    now = ticks.QuadPart;
  }
  const double frequency = static_cast<double>(g_llCounterFrequency);
  switch (command) {
    case TimerGetElapsedTime: {
      // The subtraction is done in whole ticks before the conversion, so a large counter value
      // costs no precision. While frozen, a repeated reading gives 0.
      double elapsed = static_cast<double>(now - g_llTicksAtLastQuery) / frequency;
      g_llTicksAtLastQuery = now;
      return static_cast<float>(elapsed);
    }
    case TimerGetAppTime:
      return static_cast<float>(static_cast<double>(now - g_llTicksAtBase) / frequency);
    case TimerReset:
      g_llTicksAtBase = now;
      g_llTicksAtLastQuery = now;
      g_llTicksAtStop = 0;
      g_bTimerIsStopped = FALSE;
      return 0.0f;
    case TimerStart:
      // Stopped at tick 5000 with origin 1000 and started at 8000, the origin becomes 4000, and
      // app time resumes at the same 4000 ticks. On the very first start both values are 0, so the
      // origin becomes now and app time begins at 0. Without the flag, starting a running clock
      // would add the whole counter value to the origin.
      if (g_bTimerIsStopped) g_llTicksAtBase += now - g_llTicksAtStop;
      g_llTicksAtStop = 0;
      g_llTicksAtLastQuery = now;
      g_bTimerIsStopped = FALSE;
      return 0.0f;
    case TimerStop:
      g_llTicksAtStop = now;
      g_llTicksAtLastQuery = now;
      g_bTimerIsStopped = TRUE;
      return 0.0f;
    // The last-query value is not moved, so the next elapsed reading includes the step: at
    // 10,000,000 ticks a second it adds 1,000,000 ticks, or 0.1 s.
    case TimerAdvance:
      // Only a frozen clock steps; a running one would otherwise freeze at a
      // tenth of a second after the counter's origin.
      if (g_llTicksAtStop != 0) g_llTicksAtStop += g_llCounterFrequency / 10;
      return 0.0f;
    case TimerGetAbsoluteTime:
      return static_cast<float>(static_cast<double>(now) / frequency);
  }
  return -1.0f;
}

float MillisecondMode(TimerCommand command) {
  double now;
  if (g_dSecondsAtStop != 0.0 && !ReadsLive(command))
    now = g_dSecondsAtStop;
  else
    now = timeGetTime() * 0.001;
  switch (command) {
    case TimerGetElapsedTime: {
      double elapsed = now - g_dSecondsAtLastQuery;
      g_dSecondsAtLastQuery = now;
      return static_cast<float>(elapsed);
    }
    case TimerGetAppTime:
      return static_cast<float>(now - g_dSecondsAtBase);
    case TimerReset:
      g_dSecondsAtBase = now;
      g_dSecondsAtLastQuery = now;
      g_dSecondsAtStop = 0.0;
      g_bTimerIsStopped = FALSE;
      return 0.0f;
    case TimerStart:
      // The origin skips the stopped interval as in CounterMode; the first start likewise puts it
      // at now.
      if (g_bTimerIsStopped) g_dSecondsAtBase += now - g_dSecondsAtStop;
      g_dSecondsAtStop = 0.0;
      g_dSecondsAtLastQuery = now;
      g_bTimerIsStopped = FALSE;
      return 0.0f;
    case TimerStop:
      g_dSecondsAtStop = now;
      g_dSecondsAtLastQuery = now;
      g_bTimerIsStopped = TRUE;
      return 0.0f;
    case TimerAdvance:
      if (g_dSecondsAtStop != 0.0) g_dSecondsAtStop += static_cast<double>(0.1f);
      return 0.0f;
    case TimerGetAbsoluteTime:
      return static_cast<float>(now);
  }
  return -1.0f;
}

}  // namespace

float AppTimer(TimerCommand command) {
  // The range test relies on TimerReset and TimerGetElapsedTime staying the lowest and highest
  // enum values; a command added outside them would be refused here.
  if (command < TimerReset || command > TimerGetElapsedTime) return -1.0f;
  if (!g_bTimerSetUp) {
    g_bTimerSetUp = TRUE;
    LARGE_INTEGER frequency;
    // The choice holds until ResetAppTimer, since the two modes do not share origins or frozen
    // times.
    g_bHighResCounter = QueryPerformanceFrequency(&frequency) ? TRUE : FALSE;
    if (g_bHighResCounter) g_llCounterFrequency = frequency.QuadPart;
  }
  return g_bHighResCounter ? CounterMode(command) : MillisecondMode(command);
}

namespace shell_state {

void ResetAppTimer() {
  g_bTimerSetUp = FALSE;
  g_bHighResCounter = FALSE;
  g_llCounterFrequency = 0;
  g_llTicksAtStop = g_llTicksAtLastQuery = g_llTicksAtBase = 0;
  g_dSecondsAtStop = g_dSecondsAtLastQuery = g_dSecondsAtBase = 0.0;
  g_bTimerIsStopped = TRUE;
}

}  // namespace shell_state
