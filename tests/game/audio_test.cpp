// The game's audio start-up and shut-down: "BOUNCE" becomes a downloaded
// segment that nothing plays and that goes again before the manager; on a
// machine without sound the game writes its one trace line and plays on.
#include <cstdlib>
#include <string>

#include "audio/music_manager.h"
#include "game_fixture.h"
#include "scoped_env.h"

namespace pt = platform::testing;

namespace {

class GameAudioTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    pt::ResetMusicStandIns();
    pt::UseManualAudioClock();
    pt::CaptureDebugOutput();
    pt::ClearDebugOutput();
  }
  void TearDown() override {
    pt::StopCapturingDebugOutput();
    EXPECT_EQ(0, pt::LiveMusicObjects().Total());
    EXPECT_EQ(0, pt::LiveSoundBuffers());
    pt::ResetMusicStandIns();
    GameTest::TearDown();
  }
};

TEST_F(GameAudioTest, TheBounceSegmentIsDownloadedAtStartAndReleasedInOrder) {
  TestGame game;
  bool checked = false;
  EXPECT_EQ(0, Run(game, 3, {{2, [&] {
                                ASSERT_NE(nullptr, game.m_pMusicManager);
                                ASSERT_NE(nullptr, game.m_pBounceSegment);
                                EXPECT_TRUE(game.m_pBounceSegment->m_bDownloaded);
                                EXPECT_FALSE(game.m_pBounceSegment->IsPlaying());
                                checked = true;
                              }}}));
  EXPECT_TRUE(checked);
  EXPECT_EQ(nullptr, game.m_pBounceSegment);
  EXPECT_EQ(nullptr, game.m_pMusicManager);
  // Downloaded to the performance at start, unloaded from it at the end,
  // before the performance closed (the unload succeeded).
  const auto& log = pt::MusicCallLog();
  ASSERT_EQ(2u, log.size());
  EXPECT_EQ("IDirectMusicSegment8::Download", log[0].call);
  EXPECT_EQ("IDirectMusicSegment8::Unload", log[1].call);
  EXPECT_EQ(log[0].target, log[1].target);
  EXPECT_EQ(S_OK, log[1].result);
  EXPECT_EQ(std::string::npos, pt::DebugOutput().find("Initialize"));
}

TEST_F(GameAudioTest, WithoutSoundTheGameTracesOnceAndPlaysOn) {
  pt::UseAudioDevice();
  ScopedEnv no_driver("SDL_AUDIODRIVER", "nosuch");
  TestGame game;
  EXPECT_EQ(0, Run(game, 5));
  EXPECT_EQ(5, game.frames);
  std::string out = pt::DebugOutput();
  EXPECT_NE(std::string::npos, out.find("Warning: No sound card found\n"));
  size_t trace = out.find("): m_pMusicManager->Initialize (hr=DSERR_NODRIVER (0x88780078))\n");
  ASSERT_NE(std::string::npos, trace);
  EXPECT_EQ(std::string::npos, out.find("m_pMusicManager->Initialize", out.find('\n', trace)));
  EXPECT_NE(std::string::npos, out.rfind("vantrell(", trace)) << out;
  EXPECT_TRUE(pt::MusicCallLog().empty());  // no segment was attempted
  EXPECT_TRUE(pt::MessageBoxLog().empty());
}

}  // namespace
