// The object list, the arena object's inputs and readers, and the prompt.
#include <cmath>

#include "arena/error_prompt.h"
#include "arena_fixture.h"

namespace {

using ObjectListTest = ArenaTest;
using ArenaObjectTest = ArenaTest;
using ErrorPromptTest = ArenaTest;

TEST_F(ErrorPromptTest, YesGoesOnAndNoThrowsTheNumberAsALong) {
  // Three answers are scripted but only two boxes appear: the throw on No opens no further one.
  platform::testing::ScriptMessageBoxAnswers({IDYES, IDNO, IDYES});
  EXPECT_NO_THROW(ErrorPrompt(4434));
  // catch (long) matches a long alone; a thrown int would pass it by and fail the test.
  try {
    ErrorPrompt(-71);
    FAIL() << "No must throw";
  } catch (long n) {
    EXPECT_EQ(n, -71);
  }
  const auto& log = platform::testing::MessageBoxLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].text, "Error 4434  Contine? (or NO to throw)");
  EXPECT_EQ(log[0].caption, "ERROR");
  EXPECT_EQ(log[0].type, 0x2014u);
  EXPECT_EQ(log[1].text, "Error -71  Contine? (or NO to throw)");
}

// The bound of 10 is inclusive: 10 raises no prompt, 9.99 raises 4434.
TEST_F(ErrorPromptTest, FrameClockRate) {
  FrameClock ten(10.0f);
  EXPECT_TRUE(Prompts().empty());
  EXPECT_EQ(ten.m_fSecondsPerFrame, static_cast<float>(1.0 / 10.0f));
  FrameClock slow(9.99f);
  EXPECT_EQ(Prompts(), std::vector<long>{4434});
  EXPECT_EQ(slow.m_fFps, 9.99f);  // kept all the same
  EXPECT_EQ(g_FrameClock.m_fSecondsPerFrame, static_cast<float>(1.0 / 300.0));
}

TEST_F(ObjectListTest, AddWalkClear) {
  ObjectList list;
  list.Rewind();
  EXPECT_EQ(list.Next(), nullptr);

  ArenaObject a, b;
  EXPECT_EQ(list.Add(&a), 0);
  EXPECT_EQ(list.Add(nullptr), 0);  // reported, stored, passed over
  EXPECT_EQ(list.Add(&b), 0);
  EXPECT_EQ(Prompts(), std::vector<long>{4443});
  list.Rewind();
  EXPECT_EQ(list.Next(), &a);
  EXPECT_EQ(list.Next(), &b);
  EXPECT_EQ(list.Next(), nullptr);
  EXPECT_EQ(list.Next(), nullptr);  // stays at the end until Rewind

  // Clear also sets the write position back, so the next object goes into slot 0 again.
  list.Clear();
  list.Rewind();
  EXPECT_EQ(list.Next(), nullptr);
  EXPECT_EQ(list.Add(&b), 0);
  EXPECT_EQ(list.m_Slots[0].m_pObject, &b);
}

TEST_F(ObjectListTest, HoldsFiftyAndRefusesTheFiftyFirst) {
  ObjectList list;
  ArenaObject object;
  // The same object may be added repeatedly; the list does not look for duplicates. The 51st Add
  // returns 1, reports 4442 and leaves the count at 50.
  for (int i = 0; i < 50; ++i) ASSERT_EQ(list.Add(&object), 0);
  EXPECT_EQ(list.Add(&object), 1);
  EXPECT_EQ(list.m_nCount, 50);
  EXPECT_EQ(Prompts(), std::vector<long>{4442});
}

TEST_F(ArenaObjectTest, DefaultsAndIds) {
  ArenaObject first, second;
  // Ids run on in order of construction, also across an arena rebuild, so 1 and 2 hold only when
  // the counter starts afresh for this test.
  EXPECT_EQ(first.m_wId, 1);
  EXPECT_EQ(second.m_wId, 2);
  EXPECT_EQ(first.GetType(), TYPE_UNSET);
  EXPECT_EQ(first.m_wFlags, 0);
  EXPECT_EQ(first.m_bSnapRecords, 1);
  EXPECT_TRUE(D3DXMatrixIsIdentity(&first.m_matWorld));
  EXPECT_EQ(first.GetRestitution(), 0.3125f);
  EXPECT_EQ(first.GetFriction(), 0.2f);
  EXPECT_EQ(first.GetMass(), 1.0f);
  EXPECT_EQ(first.m_fDamping, 0.998f);
  EXPECT_EQ(first.m_fInertia, 0.04f);
  EXPECT_EQ(first.m_fSpinFriction, 0.001f);
  EXPECT_TRUE(first.IsMovable());
}

TEST_F(ArenaObjectTest, SpinLimitIsTestedBeforeTheAddition) {
  ArenaObject o;
  o.m_vCarriedSpin.y = 15.0f;
  // The sum of input and carried spin is compared with 15 before adding: 15.0 is not beyond the
  // limit, so 0.05 is taken and the sum overshoots to 15.05. From there the next 0.05 is refused.
  o.AddSpin(1.0f, 0.05f, 2.0f);
  EXPECT_FLOAT_EQ(o.m_vSpin.y + o.m_vCarriedSpin.y, 15.05f);
  EXPECT_EQ(o.m_vSpin.x, 1.0f);
  EXPECT_EQ(o.m_vSpin.z, 2.0f);
  o.AddSpin(0, 0.05f, 0);
  EXPECT_FLOAT_EQ(o.m_vSpin.y, 0.05f);  // refused
  o.m_vCarriedSpin.y = 100.0f;
  o.AddSpin(0, -0.05f, 0);              // back toward zero: taken
  EXPECT_FLOAT_EQ(o.m_vSpin.y, 0.0f);
  o.m_vCarriedSpin.y = -15.5f;
  o.AddSpin(0, -0.05f, 0);              // beyond -15: refused
  EXPECT_FLOAT_EQ(o.m_vSpin.y, 0.0f);
}

TEST_F(ArenaObjectTest, TorqueTakesOnlyY) {
  ArenaObject o;
  // m_fTorque is a single number about the vertical axis; the x and z arguments are dropped.
  o.AddTorque(1, 2, 3);
  EXPECT_EQ(o.m_fTorque, 2.0f);
  o.ClearTorque();
  EXPECT_EQ(o.m_fTorque, 0.0f);
}

TEST_F(ArenaObjectTest, PushReducesAnOpposedCarriedVelocityNeverPastZero) {
  struct Case {
    float carried, after;
  } cases[] = {{-20.0f, 0.0f}, {-40.0f, -10.0f}, {5.0f, 5.0f}, {0.0f, 0.0f}};
  for (const Case& c : cases) {
    ArenaObject o;
    o.m_vCarriedVelocity.x = c.carried;
    o.m_vCarriedVelocity.z = -7.0f;  // a zero push component leaves it alone
    // A push is a distance per frame, so 0.1 becomes a velocity of 0.1 * 300 = 30. That much is
    // taken from an opposed carried velocity: -40 becomes -10, while -20 stops at 0 rather than
    // turning to 10.
    o.Push(0.1f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(o.m_vVelocity.x, 30.0f);
    EXPECT_FLOAT_EQ(o.m_vCarriedVelocity.x, c.after) << c.carried;
    EXPECT_EQ(o.m_vCarriedVelocity.z, -7.0f);
  }
}

TEST_F(ArenaObjectTest, WorldMatrixReadersAndRigidInverse) {
  ArenaObject o;
  // A yaw puts the sine into _13 and _31 with opposite signs, so a rotation copied without
  // transposing would fail the checks below.
  D3DXMatrixRotationY(&o.m_matWorld, 0.7f);
  o.m_matWorld._41 = 3;
  o.m_matWorld._42 = 0;
  o.m_matWorld._43 = -2;
  D3DXMATRIX w, inv;
  o.GetWorldMatrix(&w);
  EXPECT_TRUE(w == o.m_matWorld);
  o.GetInverseWorldMatrix(&inv);
  // Transposed rotation, negated but unrotated translation, column 4 as is.
  EXPECT_EQ(inv._12, w._21);
  EXPECT_EQ(inv._13, w._31);
  EXPECT_EQ(inv._31, w._13);
  EXPECT_EQ(inv._23, w._32);
  EXPECT_EQ(inv._41, -3.0f);
  EXPECT_EQ(inv._43, 2.0f);
  EXPECT_EQ(inv._14, 0.0f);
  EXPECT_EQ(inv._44, 1.0f);

  // A null target is reported with 4444 and the call returns normally.
  o.GetWorldMatrix(nullptr);
  o.GetInverseWorldMatrix(nullptr);
  EXPECT_EQ(Prompts(), (std::vector<long>{4444, 4444}));
}

TEST_F(ArenaObjectTest, RenderWithoutAMeshDrawsNothing) {
  ArenaObject o;
  o.Render(&device);
  EXPECT_TRUE(device.Calls().empty());
}

}  // namespace
