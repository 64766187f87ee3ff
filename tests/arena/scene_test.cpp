// Whole-arena runs through the frame function the game calls.
#include <cmath>
#include <random>

#include "arena_fixture.h"

namespace {

using SceneTest = ArenaTest;

// Starting places of the nine movable objects, in list order; index 0 is the player.
const D3DXVECTOR3 kStart[9] = {{3, 0, 3},      {-4, 0, -4},  {3, 0, -4},    {0, 0, 0},   {-1.9f, 0, 0.5f},
                               {-2.8f, 0, 3}, {3, 0, -0.5f}, {0, 0, -2.5f}, {-3, 0, -1.5f}};

void Idle(int frames) {
  for (int i = 0; i < frames; ++i) RunArenaFrame({});
}

// Everything that must hold after every frame of any run.
void ExpectSane(int frame) {
  for (int i = 0; i < 9; ++i) {
    const ArenaObject* o = Listed(i);
    // The assertions return from this helper only, so a caller that should stop must ask
    // HasFatalFailure itself.
    ASSERT_TRUE(std::isfinite(o->m_vPosition.x) && std::isfinite(o->m_vPosition.z) &&
                std::isfinite(o->m_vCarriedVelocity.x) && std::isfinite(o->m_vCarriedVelocity.z) &&
                std::isfinite(o->m_vAngles.y) && std::isfinite(o->m_vCarriedSpin.y))
        << "object " << i << " frame " << frame;
    ASSERT_LE(std::fabs(o->m_vPosition.x), 6.0f) << "object " << i << " frame " << frame;
    ASSERT_LE(std::fabs(o->m_vPosition.z), 6.0f) << "object " << i << " frame " << frame;
    ASSERT_EQ(o->m_vPosition.y, 0.0f);
    ASSERT_GE(o->m_vAngles.y, 0.0f);
    ASSERT_LT(o->m_vAngles.y, 6.2831855f);
    ASSERT_LE(std::fabs(o->m_vCarriedVelocity.x), 1000.0f);
    ASSERT_LE(std::fabs(o->m_vCarriedSpin.y), 200.0f);
  }
  ASSERT_TRUE(platform::testing::MessageBoxLog().empty()) << "a check failed in frame " << frame;
}

TEST_F(SceneTest, IdleUntilFrameTwoHundredThenThePlayerIsPushedOnce) {
  BuildArena(&device);
  // Frame 200 is the one that pushes, so 199 idle frames must leave the positions exactly as
  // built.
  Idle(199);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(Listed(i)->m_vPosition, kStart[i]) << i;
  EXPECT_EQ(g_CollisionWorld.m_nCollisions, 0u);

  RunArenaFrame({});
  ArenaObject* player = Listed(0);
  EXPECT_EQ(g_FrameClock.m_dwFrameCount, 200u);
  // The push arrives undamped in its first step, giving 3 - 4 / 300 = 2.98667 in x and 3 - 8 / 300
  // = 2.97333 in z.
  EXPECT_EQ(player->m_vCarriedVelocity, D3DXVECTOR3(-4, 0, -8));
  const float dt = g_FrameClock.m_fSecondsPerFrame;
  EXPECT_FLOAT_EQ(player->m_vPosition.x, 3.0f - 4.0f * dt);
  EXPECT_FLOAT_EQ(player->m_vPosition.z, 3.0f - 8.0f * dt);

  for (int frame = 201; frame <= 1500; ++frame) {
    RunArenaFrame({});
    ExpectSane(frame);
  }
  // The push sent the player into the others.
  EXPECT_GT(g_CollisionWorld.m_nCollisions, 0u);
}

TEST_F(SceneTest, SteeringAddsToTheCarriedVelocityLessTheDamping) {
  BuildArena(&device);
  ArenaObject* player = Listed(0);
  for (int i = 0; i < 40; ++i) RunArenaFrame({.right = true});
  // Each frame: c = 0.998 c + 0.2; the first step carries nothing.
  double expected = 0.0;
  // Thirty-nine additions of 0.2 come to 100 * (1 - 0.998^39), about 7.51.
  for (int i = 1; i < 40; ++i) expected = expected * 0.998 + 0.2;
  EXPECT_NEAR(player->m_vCarriedVelocity.x, expected, 1e-4);
  EXPECT_EQ(player->m_vCarriedVelocity.z, 0.0f);

  const float vx = player->m_vCarriedVelocity.x;
  for (int i = 0; i < 20; ++i) RunArenaFrame({.right = true, .left = true, .up = true});
  // Right and left cancel; up adds as right did.
  EXPECT_NEAR(player->m_vCarriedVelocity.x, vx * std::pow(0.998, 20), 1e-4);
  // Twenty additions reach about 3.92 and nineteen only 3.73, so the first frame of pressing up
  // counts here, unlike the first frame of the run.
  EXPECT_GT(player->m_vCarriedVelocity.z, 3.9f);
  EXPECT_TRUE(Prompts().empty());
}

TEST_F(SceneTest, SpinInputStopsAtTheLimit) {
  BuildArena(&device);
  g_FrameClock.m_dwFrameCount = 1000;  // past the one-off push: the player turns in place
  ArenaObject* player = Listed(0);
  for (int i = 0; i < 150; ++i) RunArenaFrame({.x = true});
  EXPECT_GT(player->m_vCarriedSpin.y, 6.0f);
  for (int i = 0; i < 600; ++i) RunArenaFrame({.z = true});
  // The limit is tested before the addition, so one input may carry the spin past -15; the brake
  // then draws it back a little, hence the window around -15.
  EXPECT_LE(player->m_vCarriedSpin.y, -14.9f);
  EXPECT_GE(player->m_vCarriedSpin.y, -15.06f);
  for (int i = 0; i < 20; ++i) RunArenaFrame({.z = true, .x = true});  // both: no net input
  EXPECT_GE(player->m_vCarriedSpin.y, -15.06f);
  EXPECT_TRUE(Prompts().empty());
}

TEST_F(SceneTest, AChangedFrameRateScalesEachStep) {
  BuildArena(&device);
  ArenaObject* player = Listed(0);
  for (int i = 0; i < 10; ++i) RunArenaFrame({.right = true});
  // The shell stores a measured rate and its reciprocal.
  g_FrameClock.m_fFps = 60.0f;
  // Assigning m_fFps does not update its reciprocal, so both are set by hand.
  g_FrameClock.m_fSecondsPerFrame = static_cast<float>(1.0 / 60.0);
  const float x = player->m_vPosition.x;
  const float carried = player->m_vCarriedVelocity.x;
  RunArenaFrame({});
  // The damping stays one factor of 0.998 per frame; only the distance grows with the longer
  // frame, from carried / 300 to carried / 60.
  EXPECT_NEAR(player->m_vPosition.x - x, carried * 0.998f / 60.0f, 1e-6f);
}

TEST_F(SceneTest, ARebuildRestoresTheStartAndThePushIsNotRepeated) {
  BuildArena(&device);
  Idle(500);
  DestroyArena();
  BuildArena(&device);
  // Thirteen body records match one arena's objects, so none are left from the first. Ids and the
  // frame count run on: the push belongs to frame 200 and the count stands at 500, so it does not
  // come again.
  EXPECT_EQ(g_CollisionWorld.m_nBodyRecs, 13);
  EXPECT_EQ(g_CollisionWorld.m_nPrimRecs, 49);
  EXPECT_EQ(Listed(0)->m_wId, 14);
  Idle(400);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(Listed(i)->m_vPosition, kStart[i]) << i;
  EXPECT_EQ(g_FrameClock.m_dwFrameCount, 900u);
  EXPECT_TRUE(Prompts().empty());
}

TEST_F(SceneTest, LongRandomPlayKeepsEveryObjectSaneAndInsideTheWalls) {
  BuildArena(&device);
  std::mt19937 rng(2026);
  std::bernoulli_distribution press(0.3);
  // Frames left for each of the six keys; a free key is pressed with a chance of 0.3 and held for
  // at most 119 frames.
  int held[6] = {};
  for (int frame = 1; frame <= 20000; ++frame) {
    // Keys are held for a while, as a person would.
    for (int& h : held)
      if (h > 0) --h; else if (press(rng)) h = static_cast<int>(rng() % 120);
    RunArenaFrame({held[0] > 0, held[1] > 0, held[2] > 0, held[3] > 0, held[4] > 0, held[5] > 0});
    ExpectSane(frame);
    // Ends the run at the first bad frame instead of repeating the failure through the rest of the
    // 20000.
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(g_CollisionWorld.m_nCollisions, 100u);
}

}  // namespace
