// The application timer, on the performance counter and on the millisecond
// clock of a machine without one, read through a manual clock.
#include <gtest/gtest.h>

#include "shell/app_timer.h"
#include "shell/process_state.h"
#include "testing/testing.h"

namespace {

// The parameter: the machine has no performance counter.
class TimerTest : public ::testing::TestWithParam<bool> {
 protected:
  // The parameter picks the clock, so each test body below runs against both time sources and must
  // give the same figures on either.
  void SetUp() override {
    shell_state::ResetAll();
    platform::testing::RemovePerformanceCounter(GetParam());
    platform::testing::UseManualClock(1000000000);  // the clock reads 1 s
  }
  // Both switches are undone whatever the parameter was; left in place, they would carry over into
  // the tests that run next in this process.
  void TearDown() override {
    platform::testing::UseRealClock();
    platform::testing::RemovePerformanceCounter(false);
  }
  static void Wait(double seconds) { platform::testing::AdvanceClockSeconds(seconds); }
};

TEST_P(TimerTest, BeforeTheFirstStartAppTimeIsAbsoluteTime) {
  EXPECT_FLOAT_EQ(1.0f, AppTimer(TimerGetAbsoluteTime));
  EXPECT_FLOAT_EQ(1.0f, AppTimer(TimerGetAppTime));
  Wait(0.5);
  EXPECT_FLOAT_EQ(1.5f, AppTimer(TimerGetAppTime));
}

TEST_P(TimerTest, PausesAreLeftOutOfAppTime) {
  EXPECT_EQ(0.0f, AppTimer(TimerStart));
  Wait(2);
  EXPECT_EQ(0.0f, AppTimer(TimerStop));
  Wait(3);
  EXPECT_FLOAT_EQ(2.0f, AppTimer(TimerGetAppTime));  // frozen
  AppTimer(TimerStart);
  Wait(1);
  // The clock began at 1 s and the waits add 2, 3 and 1, so absolute time is 7. App time leaves
  // out the 3 s stopped: 2 + 1 = 3.
  EXPECT_FLOAT_EQ(3.0f, AppTimer(TimerGetAppTime));
  EXPECT_FLOAT_EQ(7.0f, AppTimer(TimerGetAbsoluteTime));
}

TEST_P(TimerTest, ASecondStopKeepsTheFirst) {
  AppTimer(TimerStart);
  Wait(1);
  AppTimer(TimerStop);
  Wait(1);
  // The timer stops after 1 s of running. If this second stop replaced the first, the second
  // between them would count as running time and the last reading would be 2, not 1.
  AppTimer(TimerStop);
  Wait(1);
  AppTimer(TimerStart);
  EXPECT_FLOAT_EQ(1.0f, AppTimer(TimerGetAppTime));
}

TEST_P(TimerTest, ElapsedTime) {
  AppTimer(TimerStart);
  Wait(0.25);
  EXPECT_FLOAT_EQ(0.25f, AppTimer(TimerGetElapsedTime));
  EXPECT_EQ(0.0f, AppTimer(TimerGetElapsedTime));  // no time between
  Wait(0.5);
  AppTimer(TimerStop);  // the stop is the last reading
  Wait(1);
  EXPECT_EQ(0.0f, AppTimer(TimerGetElapsedTime));
  AppTimer(TimerStart);
  Wait(0.125);
  // Only the 0.125 s since the restart count. Neither the 0.5 s run before the stop nor the 1 s
  // spent stopped shows up in a later reading.
  EXPECT_FLOAT_EQ(0.125f, AppTimer(TimerGetElapsedTime));
}

TEST_P(TimerTest, AdvanceStepsOnlyAFrozenClock) {
  AppTimer(TimerStart);
  Wait(1);
  // Running: nothing changes (the clock does not freeze).
  EXPECT_EQ(0.0f, AppTimer(TimerAdvance));
  EXPECT_FLOAT_EQ(1.0f, AppTimer(TimerGetAppTime));
  Wait(1);
  EXPECT_FLOAT_EQ(2.0f, AppTimer(TimerGetAppTime));

  AppTimer(TimerStop);
  AppTimer(TimerAdvance);
  AppTimer(TimerAdvance);
  // Stopped at 2.0, each of the two advances adds 0.1 s, which gives 2.2.
  EXPECT_FLOAT_EQ(2.2f, AppTimer(TimerGetAppTime));
}

TEST_P(TimerTest, ResetAndUnknownCommands) {
  AppTimer(TimerStart);
  Wait(2);
  AppTimer(TimerReset);
  EXPECT_EQ(0.0f, AppTimer(TimerGetAppTime));
  Wait(1);
  EXPECT_EQ(-1.0f, AppTimer(static_cast<TimerCommand>(7)));
  EXPECT_EQ(-1.0f, AppTimer(static_cast<TimerCommand>(-1)));
  EXPECT_FLOAT_EQ(1.0f, AppTimer(TimerGetAppTime));
  // A full second since the reset: neither the rejected commands nor the app time readings in
  // between count as elapsed-time readings.
  EXPECT_FLOAT_EQ(1.0f, AppTimer(TimerGetElapsedTime));
}

INSTANTIATE_TEST_SUITE_P(Clocks, TimerTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Milliseconds" : "Counter"; });

}  // namespace
