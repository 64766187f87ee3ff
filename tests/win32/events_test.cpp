// Events and waits: auto and manual reset, waits on several, timeouts, a
// signal from another thread, and handles that are not events.
#include <gtest/gtest.h>

#include <thread>

#include "platform/win32.h"
#include "testing/testing.h"

namespace {

// Takes one auto-reset and one manual-reset event through single, any and all waits. The steps
// build on each other, since each successful wait on the auto-reset event uses up its signal.
TEST(EventsTest, ResetKindsAndWaits) {
  // The second argument selects manual reset and the third the initial state, so this event starts
  // signalled and the next one does not.
  HANDLE automatic = CreateEventA(nullptr, FALSE, TRUE, nullptr);
  HANDLE manual = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(automatic, 0));
  EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(automatic, 0));  // the wait took it
  SetEvent(manual);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(manual, 0));
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(manual, 0));  // stays until reset
  ResetEvent(manual);

  HANDLE both[] = {automatic, manual};
  EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForMultipleObjects(2, both, FALSE, 10));
  SetEvent(manual);
  // Only the manual event is set, so the result carries its index in the array, 1.
  EXPECT_EQ(WAIT_OBJECT_0 + 1, WaitForMultipleObjects(2, both, FALSE, 0));
  EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForMultipleObjects(2, both, TRUE, 0));
  SetEvent(automatic);
  // A successful wait for all resets the auto-reset event, as the timeout below confirms.
  EXPECT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(2, both, TRUE, 0));
  EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(automatic, 0));

  std::thread signaller([automatic] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    SetEvent(automatic);
  });
  // With no timeout, only the other thread's signal can end this wait.
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(automatic, INFINITE));
  // Joined before the handles are closed, so the thread cannot still be using one.
  signaller.join();

  EXPECT_TRUE(CloseHandle(automatic));
  EXPECT_TRUE(CloseHandle(manual));
  EXPECT_EQ(WAIT_FAILED, WaitForSingleObject(automatic, 0));
  EXPECT_FALSE(SetEvent(automatic));
  EXPECT_FALSE(CloseHandle(automatic));
  EXPECT_EQ(0, platform::testing::LiveEvents());
}

// Sleep must advance the manual clock by exactly the time asked for. The real clock is restored at
// the end so that later tests do not inherit this one.
TEST(EventsTest, SleepMovesTheManualClock) {
  platform::testing::UseManualClock(5'000'000'000);
  DWORD before = timeGetTime();
  Sleep(250);
  EXPECT_EQ(before + 250, timeGetTime());
  platform::testing::UseRealClock();
}

}  // namespace
