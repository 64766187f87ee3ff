// One frame: the cooperative level, the zero-length frame, the hooks, the
// statistics and what reaches the frame clock.
#include "arena/frame_clock.h"
#include "shell_fixture.h"

namespace {

using Calls = std::vector<std::string>;

class FrameStepTest : public LaunchedShellTest {
 protected:
  void SetUp() override {
    LaunchedShellTest::SetUp();
    app.m_bWantDepth = TRUE;
    ASSERT_EQ(S_OK, Launch());
    platform::testing::UseManualClock(kStart);
    g_FrameClock.m_fFps = 300.0f;
    g_FrameClock.m_fSecondsPerFrame = 1.0f / 300.0f;
    app.calls.clear();
  }
  static constexpr int64_t kStart = 16000000000;  // 16 s
  static constexpr int64_t kTick = 15625000;      // 1/64 s

  DeviceRecord& Device() { return app.m_aAdapters[app.m_dwCurAdapter].aDevices[0]; }
  void Ticks(int n) { platform::testing::AdvanceClock(n * kTick); }
  uint64_t Presents() { return platform::testing::PresentedFrameCount(); }
};

TEST_F(FrameStepTest, ALostDeviceSkipsFramesUntilItIsReset) {
  ASSERT_EQ(S_OK, app.StepFrame());  // a drawn frame: the last elapsed reading
  Ticks(1);
  platform::testing::ForceDeviceLoss(app.m_pDevice);
  app.calls.clear();
  const uint64_t presents = Presents();
  for (int i = 0; i < 3; ++i) {
    platform::testing::AdvanceClockSeconds(1);
    EXPECT_EQ(S_OK, app.StepFrame());
  }
  EXPECT_TRUE(app.calls.empty());
  EXPECT_EQ(presents, Presents());

  // Needing a reset: in a window the desktop mode is read again first, and
  // the reset stands in for the frame.
  platform::testing::EndDeviceLoss(app.m_pDevice);
  app.m_aAdapters[app.m_dwCurAdapter].desktopMode.Width = 1;
  app.m_presentParams.BackBufferFormat = D3DFMT_UNKNOWN;
  EXPECT_EQ(S_OK, app.StepFrame());
  EXPECT_EQ((Calls{"ReleaseVolatileResources", "CreateVolatileResources"}), app.calls);
  EXPECT_EQ(presents, Presents());
  EXPECT_NE(1u, app.m_aAdapters[app.m_dwCurAdapter].desktopMode.Width);
  EXPECT_EQ(app.m_aAdapters[app.m_dwCurAdapter].desktopMode.Format, app.m_presentParams.BackBufferFormat);

  // The next frame is handed the whole time since the last drawn one.
  Ticks(1);
  EXPECT_EQ(S_OK, app.StepFrame());
  EXPECT_FLOAT_EQ(3.0f + 2.0f / 64, app.m_fFrameDelta);
  EXPECT_EQ(presents + 1, Presents());
}

TEST_F(FrameStepTest, InFullScreenTheDesktopModeIsNotReadBeforeAReset) {
  ASSERT_EQ(S_OK, app.ToggleFullScreen());
  platform::testing::ForceDeviceLoss(app.m_pDevice);
  platform::testing::EndDeviceLoss(app.m_pDevice);
  app.m_aAdapters[app.m_dwCurAdapter].desktopMode.Width = 1;
  app.calls.clear();
  EXPECT_EQ(S_OK, app.StepFrame());
  EXPECT_EQ((Calls{"ReleaseVolatileResources", "CreateVolatileResources"}), app.calls);
  EXPECT_EQ(1u, app.m_aAdapters[app.m_dwCurAdapter].desktopMode.Width);
}

TEST_F(FrameStepTest, ZeroLengthFramesAndStoppedTime) {
  ASSERT_EQ(S_OK, app.StepFrame());
  const uint64_t presents = Presents();
  app.calls.clear();
  EXPECT_EQ(S_OK, app.StepFrame());  // no time has passed
  EXPECT_TRUE(app.calls.empty());
  EXPECT_EQ(presents, Presents());

  // With time stopped frames are drawn, counted and presented, without
  // Advance, also when no time passes.
  app.m_bTimeRunning = FALSE;
  EXPECT_EQ(S_OK, app.StepFrame());
  Ticks(1);
  EXPECT_EQ(S_OK, app.StepFrame());
  EXPECT_EQ((Calls{"Draw", "Draw"}), app.calls);
  EXPECT_EQ(presents + 2, Presents());

  // A reset while time is stopped runs Advance once on the next frame.
  app.calls.clear();
  ASSERT_EQ(S_OK, app.ResetDevice());
  EXPECT_TRUE(app.m_bStepOnce);
  EXPECT_EQ(S_OK, app.StepFrame());
  EXPECT_EQ(S_OK, app.StepFrame());
  EXPECT_EQ((Calls{"ReleaseVolatileResources", "CreateVolatileResources", "Advance", "Draw", "Draw"}),
            app.calls);
  EXPECT_FALSE(app.m_bStepOnce);
}

TEST_F(FrameStepTest, FailingHooksEndTheFrame) {
  const uint64_t presents = Presents();
  app.FailOn(RecordingShell::kAdvance, 1, E_OUTOFMEMORY);
  Ticks(1);
  EXPECT_EQ(E_OUTOFMEMORY, app.StepFrame());
  app.FailOn(RecordingShell::kDraw, 1, E_FAIL);
  Ticks(1);
  EXPECT_EQ(E_FAIL, app.StepFrame());
  EXPECT_EQ((Calls{"Advance", "Advance", "Draw"}), app.calls);
  EXPECT_EQ(presents, Presents());
  EXPECT_EQ(0u, s_dwFramesSinceStats);
  EXPECT_STREQ("", app.m_szFrameText);
}

TEST_F(FrameStepTest, StatisticsAndTheFrameClock) {
  Device().msWindowed = D3DMULTISAMPLE_4_SAMPLES;  // the tag follows the record
  const std::string tags = " (D16) (4x Multisample)";

  // The first drawn frame updates at once, with a rate near 0 that does not
  // reach the frame clock.
  ASSERT_EQ(S_OK, app.StepFrame());
  EXPECT_EQ("0.06 fps (400x300x32)" + tags, std::string(app.m_szFrameText));
  EXPECT_FLOAT_EQ(1.0f / 17.0f, app.m_fFrameRate);
  EXPECT_EQ(300.0f, g_FrameClock.m_fFps);

  // Exactly 1.0 s later: no update yet; the next frame updates.
  for (int i = 0; i < 16; ++i) {
    Ticks(4);
    app.StepFrame();
  }
  EXPECT_EQ(16u, s_dwFramesSinceStats);
  Ticks(4);
  app.StepFrame();
  EXPECT_EQ(0u, s_dwFramesSinceStats);
  EXPECT_EQ(16.0f, app.m_fFrameRate);
  EXPECT_EQ(16.0f, g_FrameClock.m_fFps);
  EXPECT_EQ(0.0625f, g_FrameClock.m_fSecondsPerFrame);
  EXPECT_EQ("16.00 fps (400x300x32)" + tags, std::string(app.m_szFrameText));

  // 20 frames over 2 s: 10.0 stays out of the frame clock.
  for (int i = 0; i < 19; ++i) {
    Ticks(1);
    app.StepFrame();
  }
  Ticks(128 - 19);
  app.StepFrame();
  EXPECT_EQ(10.0f, app.m_fFrameRate);
  EXPECT_EQ(16.0f, g_FrameClock.m_fFps);

  // 21 frames over 2 s: 10.5 goes in.
  for (int i = 0; i < 20; ++i) {
    Ticks(1);
    app.StepFrame();
  }
  Ticks(128 - 20);
  app.StepFrame();
  EXPECT_EQ(10.5f, g_FrameClock.m_fFps);
  EXPECT_EQ(static_cast<float>(1.0 / 10.5), g_FrameClock.m_fSecondsPerFrame);
  EXPECT_EQ("10.50 fps (400x300x32)" + tags, std::string(app.m_szFrameText));
}

}  // namespace
