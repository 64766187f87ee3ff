// The integrator over whole frames and partial steps, and the frame drivers.
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "arena/frame_drivers.h"
#include "arena/object_kinds.h"
#include "arena/transform_point.h"
#include "arena/yaw_rotation.h"
#include "arena_fixture.h"

namespace {

using MotionTest = ArenaTest;

// One whole frame in seconds, rounded from double like g_FrameClock's own default; the distances
// expected below rest on the two agreeing.
const float kDt = static_cast<float>(1.0 / 300.0);

// Damping comes before the move: 1.0 becomes 0.998, and the position advances by 0.998 / 300,
// about 0.00333.
TEST_F(MotionTest, CarriedVelocityIsDampedAndCarried) {
  ArenaObject o;
  o.m_vCarriedVelocity.x = 1.0f;
  o.m_wFlags = OBJF_NEW_FRAME;
  o.Move(FULL_FRAME_STEP);
  EXPECT_FLOAT_EQ(o.m_vCarriedVelocity.x, 0.998f);
  EXPECT_FLOAT_EQ(o.m_vPosition.x, 0.998f * kDt);
  EXPECT_EQ(o.m_vVelocity, D3DXVECTOR3(0, 0, 0));
  EXPECT_EQ(o.m_matWorld._41, o.m_vPosition.x);

  // The limit of 1000 is applied before the input is added, so the carried velocity can end a step
  // above it by that input.
  ArenaObject fast;
  fast.m_vCarriedVelocity.z = 5000.0f;
  fast.m_vVelocity.z = 2.0f;
  fast.m_wFlags = OBJF_NEW_FRAME;
  fast.Move(FULL_FRAME_STEP);
  EXPECT_FLOAT_EQ(fast.m_vCarriedVelocity.z, 1002.0f);  // 4990 clamped to 1000, plus the input
  EXPECT_TRUE(Prompts().empty());
}

TEST_F(MotionTest, CarriedSpinBrakesLinearlyAndIsClamped) {
  ArenaObject o;
  o.m_fInertia = 0.225f;
  o.m_vCarriedSpin.y = 1.0f;
  o.m_wFlags = OBJF_NEW_FRAME;
  o.Move(FULL_FRAME_STEP);
  // The brake subtracts friction / inertia, about 0.0044, whatever the speed, where velocity is
  // damped by a factor.
  const float spin = 1.0f - 0.001f / 0.225f;
  EXPECT_FLOAT_EQ(o.m_vCarriedSpin.y, spin);
  EXPECT_FLOAT_EQ(o.m_vAngles.y, spin * kDt);

  // A spin smaller than the brake, 0.003 against 0.0044, stops at zero instead of reversing.
  o.m_vCarriedSpin.y = 0.003f;
  o.m_vAngles.y = 0.0f;
  o.m_wFlags = OBJF_NEW_FRAME;
  o.Move(FULL_FRAME_STEP);
  EXPECT_EQ(o.m_vCarriedSpin.y, 0.0f);
  EXPECT_EQ(o.m_vAngles.y, 0.0f);

  // Spin, unlike velocity, is limited after the input is added: 199 - 0.0044 + 5 would be about
  // 203.996.
  o.m_vCarriedSpin.y = 199.0f;
  o.m_vSpin.y = 5.0f;
  o.m_wFlags = OBJF_NEW_FRAME;
  o.Move(FULL_FRAME_STEP);
  EXPECT_EQ(o.m_vCarriedSpin.y, 200.0f);
}

// Compared exactly, so the expected values repeat the float arithmetic turn by turn: 12.6 takes
// two subtractions and ends near 0.034.
TEST_F(MotionTest, YawWrapsIntoOneTurn) {
  struct Case {
    float yaw, wrapped;
  } cases[] = {{6.3f, 6.3f - 6.2831855f}, {-0.1f, -0.1f + 6.2831855f}, {12.6f, 12.6f - 6.2831855f - 6.2831855f}};
  for (const Case& c : cases) {
    ArenaObject o;
    o.m_vAngles.y = c.yaw;
    o.Move(FULL_FRAME_STEP);
    EXPECT_EQ(o.m_vAngles.y, c.wrapped) << c.yaw;
  }
  // Values the repeated subtraction could never bring down end the step too.
  const float wild[] = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                        std::numeric_limits<float>::quiet_NaN(), 3.0e9f, -7.5e12f};
  // Near 3.0e9 neighbouring floats are 256 apart, so subtracting one turn changes nothing. NaN
  // fails both comparisons below, so it must be replaced by a number in range.
  for (float yaw : wild) {
    ArenaObject o;
    o.m_vAngles.y = yaw;
    o.Move(FULL_FRAME_STEP);
    EXPECT_GE(o.m_vAngles.y, 0.0f) << yaw;
    EXPECT_LT(o.m_vAngles.y, 6.2831855f) << yaw;
  }
}

// Steps up to 1 scale the frame, so 0.5 moves 3 / 300 * 0.5 = 0.005. Both larger steps here move a
// whole frame, but 5 also reports 355 and 10 reports nothing.
TEST_F(MotionTest, StepFractions) {
  struct Case {
    float step, fraction;
    std::vector<long> prompts;
  } cases[] = {{0.5f, 0.5f, {}}, {1.0f, 1.0f, {}}, {5.0f, 1.0f, {355}}, {10.0f, 1.0f, {}}};
  for (const Case& c : cases) {
    platform::testing::ClearMessageBoxLog();
    ArenaObject o;
    o.m_vVelocity.x = 3.0f;
    o.m_vSpin.y = 2.0f;
    o.Move(c.step);
    EXPECT_FLOAT_EQ(o.m_vPosition.x, 3.0f * kDt * c.fraction) << c.step;
    EXPECT_FLOAT_EQ(o.m_vAngles.y, 2.0f * kDt * c.fraction) << c.step;
    EXPECT_EQ(Prompts(), c.prompts) << c.step;
  }
}

// The hit adds 0.5 / 1.0 to the carried spin, and the full brake of 0.001 follows although the
// step is half a frame; only the turn is halved.
TEST_F(MotionTest, HitTurnsTorqueIntoSpinAndDropsTheSpinInput) {
  ArenaObject o;
  o.m_fInertia = 1.0f;
  o.m_fTorque = 0.5f;
  o.m_vSpin.y = 7.0f;
  o.m_wFlags = OBJF_HIT;
  o.Move(0.5f);
  EXPECT_FLOAT_EQ(o.m_vCarriedSpin.y, 0.499f);
  EXPECT_FLOAT_EQ(o.m_vAngles.y, 0.499f * kDt * 0.5f);
  EXPECT_EQ(o.m_fTorque, 0.5f);  // kept until the next frame clears it
}

TEST_F(MotionTest, FlagsSteerCarryingAndAreClearedAfterTheStep) {
  // The input moves the object for this step, 3 / 300 = 0.01, but is not added to the carried
  // velocity.
  ArenaObject noCarry;
  noCarry.m_vVelocity.x = 3.0f;
  noCarry.m_wFlags = OBJF_NO_CARRY | 0x01;
  noCarry.Move(FULL_FRAME_STEP);
  EXPECT_FLOAT_EQ(noCarry.m_vPosition.x, 3.0f * kDt);
  EXPECT_EQ(noCarry.m_vCarriedVelocity.x, 0.0f);
  EXPECT_EQ(noCarry.m_wFlags, 0x01);  // only the four step bits are cleared

  // The reset comes after the move, so the damped velocity still carries the object once before it
  // is zeroed.
  ArenaObject reset;
  reset.m_vCarriedVelocity.z = 2.0f;
  reset.m_vCarriedSpin.y = 1.0f;
  reset.m_wFlags = OBJF_NEW_FRAME | OBJF_RESET_MOTION;
  reset.Move(FULL_FRAME_STEP);
  EXPECT_FLOAT_EQ(reset.m_vPosition.z, 2.0f * 0.998f * kDt);
  EXPECT_EQ(reset.m_vCarriedVelocity, D3DXVECTOR3(0, 0, 0));
  EXPECT_EQ(reset.m_vCarriedSpin, D3DXVECTOR3(0, 0, 0));
}

// The list is in the order Move reaches its checks. The boxes must be answered with Yes, since a
// No makes ErrorPrompt throw and would end the step early.
TEST_F(MotionTest, ChecksReportAndTheStepGoesOn) {
  ArenaObject o;
  o.m_bStatic = 1;
  o.m_cType = 11;
  o.m_fInertia = 0.0f;
  o.m_fSpinFriction = 0.0f;
  o.m_vCarriedVelocity.x = 1.0f;
  o.m_wFlags = OBJF_NEW_FRAME;
  o.Move(0.5f);
  EXPECT_EQ(Prompts(), (std::vector<long>{304, 229, 457, 345, 409, 354}));
  EXPECT_GT(o.m_vPosition.x, 0.0f);
}

TEST_F(MotionTest, DriversMoveAndClearOnlyMovableObjects) {
  BuildArena(&device);
  // Objects 0 to 8 can move and 9 to 12 cannot; a torque on all thirteen shows which ones
  // ClearAllTorques passes over.
  for (int i = 0; i < 13; ++i) Listed(i)->m_fTorque = 1.0f;
  const D3DXVECTOR3 wall = Listed(9)->m_vPosition;
  MoveAllObjects();
  ClearAllTorques();
  for (int i = 0; i < 9; ++i) EXPECT_EQ(Listed(i)->m_fTorque, 0.0f);
  for (int i = 9; i < 13; ++i) EXPECT_EQ(Listed(i)->m_fTorque, 1.0f);
  EXPECT_EQ(Listed(9)->m_vPosition, wall);
  EXPECT_TRUE(Prompts().empty());
}

TEST_F(MotionTest, TheWorldMatrixIsTheYawsRotationWhateverTheYawWasBefore) {
  // Each step rebuilds the rotation from the yaw it ends with, also when the
  // yaw is set from outside or comes back to an earlier value.
  ArenaObject o;
  o.m_vPosition = D3DXVECTOR3(1, 0, 2);
  // Repeats and returns to an earlier yaw would expose a rotation kept from the wrong step; -0.0f
  // compares equal to 0.0f yet has other bits.
  for (float yaw : {0.0f, 1.0f, 1.0f, -0.0f, 2.5f, 0.0f, 1.0f}) {
    o.m_vAngles.y = yaw;
    o.Move(0.0f);
    D3DXMATRIX expected;
    D3DXMatrixRotationY(&expected, yaw + 0.0f);  // the step adds its turn of +0
    expected._41 = 1;
    expected._43 = 2;
    EXPECT_EQ(std::memcmp(&o.m_matWorld, &expected, sizeof expected), 0) << yaw;
  }
}

TEST_F(MotionTest, TheRecordRefreshTransformsExactlyAsD3DXVec3TransformCoord) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> value(-10.0f, 10.0f);
  for (int i = 0; i < 20000; ++i) {
    D3DXMATRIX m;
    for (auto& row : m.m)
      for (float& f : row) f = value(rng);
    // The other half keep a general fourth column, so the division by w is tested as well.
    if (i % 2 == 0) {  // a rigid matrix, as the arena's are: w is 1
      m._14 = m._24 = m._34 = 0.0f;
      m._44 = 1.0f;
    }
    D3DXVECTOR3 v(value(rng), i % 3 == 0 ? -0.0f : value(rng), value(rng));
    D3DXVECTOR3 expected, actual;
    D3DXVec3TransformCoord(&expected, &v, &m);
    TransformPoint(&actual, v, m);
    ASSERT_EQ(std::memcmp(&expected, &actual, sizeof expected), 0) << i;
  }
}

// The rotation's cosine and sine are the library's, rounded to float, bit for
// bit: over evenly spread yaws, around every multiple of pi/2 (where the
// fast evaluation gives way to the library) and outside the yaw's range.
TEST_F(MotionTest, TheYawsCosineAndSineAreTheLibrarysRounded) {
  // Comparing bytes makes the sign of zero count and lets a NaN match itself, which == would not.
  auto expectLibrarys = [](float yaw) {
    float c, s;
    CosSinOfYaw(yaw, &c, &s);
    const float libraryC = static_cast<float>(std::cos(static_cast<double>(yaw)));
    const float libraryS = static_cast<float>(std::sin(static_cast<double>(yaw)));
    return std::memcmp(&c, &libraryC, sizeof c) == 0 && std::memcmp(&s, &libraryS, sizeof s) == 0;
  };
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> yaw(0.0f, 6.2831855f);
  for (int i = 0; i < 2000000; ++i) {
    const float y = yaw(rng);
    ASSERT_TRUE(expectLibrarys(y)) << y;
  }
  for (int q = 0; q <= 4; ++q) {
    float y = static_cast<float>(q * 1.5707963267948966);
    // Starts 20000 floats below the multiple and then walks 40000 up, so both sides of it are
    // covered.
    for (int i = 0; i < 20000; ++i) y = std::nextafter(y, -1.0f);
    for (int i = 0; i < 40000; ++i, y = std::nextafter(y, 10.0f)) ASSERT_TRUE(expectLibrarys(y)) << y;
  }
  const float odd[] = {0.0f,   -0.0f,  1e-30f, 1e-45f, -1e-7f, -0.5f, 6.4999995f, 6.5f, 7.0f, 1e30f,
                       -1e30f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
  for (float y : odd) EXPECT_TRUE(expectLibrarys(y)) << y;
}

}  // namespace
