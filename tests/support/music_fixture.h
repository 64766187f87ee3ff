// What the music tests share: the manual audio clock, captured debug output
// and boxes, a folder of their own, and a check that nothing of DirectMusic
// or DirectSound is left alive.
#pragma once

#include <gtest/gtest.h>

#include "music_files.h"
#include "testing/testing.h"

class MusicFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::testing::ResetMusicStandIns();
    platform::testing::UseManualAudioClock();
    platform::testing::ClearMixedAudio();
    platform::testing::CaptureDebugOutput();
    platform::testing::ClearDebugOutput();
    platform::testing::ClearMessageBoxLog();
  }
  void TearDown() override {
    platform::testing::StopCapturingDebugOutput();
    EXPECT_EQ(0, platform::testing::LiveMusicObjects().Total());
    EXPECT_EQ(0, platform::testing::LiveSoundBuffers());
    EXPECT_EQ(0, platform::testing::LiveDirectSoundObjects());
    platform::testing::ResetMusicStandIns();
    platform::testing::ClearCallFailures();
  }

  music_files::TempFolder folder;
};
