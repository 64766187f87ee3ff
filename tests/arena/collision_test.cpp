// The swept tests, the pair pass and the response, on small fixtures.
#include <cmath>

#include "arena/frame_drivers.h"
#include "arena/object_kinds.h"
#include "arena_fixture.h"

namespace {

using CollisionTest = ArenaTest;

// The scene's +z wall: plane z = 6, x from -6.5 to 6.5, y from -2.5 to 2.5.
CollisionRecord PosZWall() {
  // The fields not set here, the link to an owner among them, keep their initial values, so this
  // wall suits the swept test but has no object behind it that a response could act on.
  CollisionRecord rec{};
  rec.m_cShape = WALL_POS_Z;
  rec.m_cLevel = TYPE_WALL;
  rec.m_vStart = D3DXVECTOR3(-6.5f, -2.5f, 6.0f);
  rec.m_vEnd = D3DXVECTOR3(6.5f, 2.5f, 6.0f);
  return rec;
}

CollisionCandidate Fresh(CollisionRecord* a, CollisionRecord* b) {
  // The values are positional and depend on the member order of CollisionCandidate. A score of 0
  // with both steps at -1 is also what a resting pair that stays apart must end with, so such a
  // miss looks just like an untouched candidate.
  return CollisionCandidate{0.0f, 0.0f, 0.0f, 0.0f, -1.0f, -1.0f, a, b};
}

TEST_F(CollisionTest, SphereAgainstSphere) {
  struct Case {
    const char* name;
    CollisionRecord a, b;
    int top;
    float score, t, distance, stepA, stepB;
  } cases[] = {
      {"closing, overlapping at the end", SphereRecord({0, 0, 0}, {1, 0, 0}), SphereRecord({2, 0, 0}, {2, 0, 0}), 0, 0.5f,
       1.0f, 1.0f, 1.0f, 0.0f},
      {"passing beside", SphereRecord({0, 0, 0}, {2, 0, 0}), SphereRecord({1, 0, 1.2f}, {1, 0, 1.2f}), 0, 1.6007f, 0.4996f,
       1.2f, 2.0f, 0.0f},
      {"resting, overlapping", SphereRecord({0, 0, 0}, {0, 0, 0}), SphereRecord({1, 0, 0}, {1, 0, 0}), 0, 0.5f, 0.0f, 0.0f,
       0.0f, 0.0f},
      {"resting, apart", SphereRecord({0, 0, 0}, {0, 0, 0}), SphereRecord({2, 0, 0}, {2, 0, 0}), 0, 0.0f, 0.0f, 0.0f, -1.0f,
       -1.0f},
      {"opening, body level", SphereRecord({1, 0, 0}, {2, 0, 0}), SphereRecord({0, 0, 0}, {0, 0, 0}), 1, 2.0f, 0.0f, 1.0f,
       1.0f, 0.0f},
      {"opening, primitive level", SphereRecord({1, 0, 0}, {2, 0, 0}), SphereRecord({0, 0, 0}, {0, 0, 0}), 0, -3.0f, 0.0f,
       0.0f, -1.0f, -1.0f},
  };
  for (Case& c : cases) {
    // The radii add up to 1.5. In the first row the centres end 1.0 apart, so the score is 1.5 -
    // 1.0 = 0.5 at t = 1, and step A is the 1.0 that a travelled. The two opening rows share one
    // motion: a top flag of 1 gives a positive score, while 0 gives a negative one and leaves the
    // steps at -1.
    CollisionCandidate cand = Fresh(&c.a, &c.b);
    g_CollisionWorld.TestSphereSphere(&cand, c.top, 0);
    EXPECT_NEAR(cand.m_fScore, c.score, 1e-4f) << c.name;
    // The passing row expects 0.4996 although the closest moment is exactly 0.5: the search is
    // approximate, and this tolerance holds it to the value it really yields.
    EXPECT_NEAR(cand.m_fT, c.t, 1e-4f) << c.name;
    EXPECT_NEAR(cand.m_fDistance, c.distance, 1e-4f) << c.name;
    EXPECT_NEAR(cand.m_fStepA, c.stepA, 1e-4f) << c.name;
    EXPECT_NEAR(cand.m_fStepB, c.stepB, 1e-4f) << c.name;
  }
}

TEST_F(CollisionTest, TheCubicFindsTheMomentOfClosestApproach) {
  // A passes B at a sideways offset; the closest moment s* is known exactly.
  for (float sStar = 0.5f; sStar <= 1.0f; sStar += 0.05f) {
    // A travels exactly one unit, so the x where it draws level with B is also the fraction of the
    // step. For 0.7 the centres are 1.0 apart at t = 0.7, well inside the summed radii of 1.5.
    CollisionRecord a = SphereRecord({0, 0, 0}, {1, 0, 0});
    CollisionRecord b = SphereRecord({sStar, 0, 1.0f}, {sStar, 0, 1.0f});
    CollisionCandidate cand = Fresh(&a, &b);
    g_CollisionWorld.TestSphereSphere(&cand, 0, 0);
    EXPECT_NEAR(cand.m_fT, sStar, 0.006f) << sStar;
  }
}

TEST_F(CollisionTest, SphereAgainstWall) {
  struct Case {
    const char* name;
    D3DXVECTOR3 start, end;
    int top;
    float score, t, distance;
  } cases[] = {
      {"approaching", {0, 0, 4.8f}, {0, 0, 5.5f}, 0, 0.25f, 1.0f, 0.5f},
      {"crossing the plane", {0, 0, 5.0f}, {0, 0, 6.5f}, 0, 1.25f, 1.0f / 1.5f, 0.0f},
      {"receding, body level", {0, 0, 5.6f}, {0, 0, 5.4f}, 1, 0.15f, 0.0f, 0.6f},
      {"receding, primitive level", {0, 0, 5.6f}, {0, 0, 5.4f}, 0, 0.0f, 0.0f, 0.0f},
      {"start more than 1.0 beyond", {0, 0, 7.2f}, {0, 0, 7.0f}, 1, 0.0f, 0.0f, 0.0f},
      {"0.7 past the wall's end", {7.2f, 0, 5.5f}, {7.2f, 0, 5.5f}, 1, 0.25f, 0.0f, 0.5f},
      {"0.8 past the wall's end", {7.3f, 0, 5.5f}, {7.3f, 0, 5.5f}, 1, 0.0f, 0.0f, 0.5f},
  };
  for (Case& c : cases) {
    CollisionRecord sphere = SphereRecord(c.start, c.end), wall = PosZWall();
    // The score is how far the sphere's front ends up past the plane: 5.5 + 0.75 - 6 = 0.25 when
    // approaching, 6.5 + 0.75 - 6 = 1.25 when crossing, where t is the moment the centre meets the
    // plane, 1.0 of 1.5 units. Past the wall's end the radius decides: 0.7 beyond the edge still
    // touches, 0.8 does not.
    CollisionCandidate cand = Fresh(&sphere, &wall);
    g_CollisionWorld.TestSphereWall(&cand, c.top);
    EXPECT_NEAR(cand.m_fScore, c.score, 1e-5f) << c.name;
    EXPECT_NEAR(cand.m_fT, c.t, 1e-5f) << c.name;
    // The distance has no meaning without a hit. The last row expects a score of 0, so its 0.5 is
    // never compared.
    if (c.score > 0) {
      EXPECT_NEAR(cand.m_fDistance, c.distance, 1e-5f) << c.name;
    }
    // The test marks the wall's side with a step of 0 and leaves step A as it was, on a miss as
    // well as on a hit.
    EXPECT_EQ(cand.m_fStepB, 0.0f);
    EXPECT_EQ(cand.m_fStepA, -1.0f);
  }
  EXPECT_TRUE(Prompts().empty());
}

// Places spheres and runs their first step, which puts their records in place.
std::vector<SphereObject*> Spheres(std::initializer_list<D3DXVECTOR3> at) {
  std::vector<SphereObject*> made;
  // The y of each point is dropped, as the constructor takes x and z. Spheres are built in list
  // order, so the indices of the returned vector follow the order of the collision tables.
  for (const D3DXVECTOR3& p : at) made.push_back(new SphereObject(p.x, p.z, 1));
  MoveAllObjects();
  return made;
}

TEST_F(CollisionTest, RestingOverlapIsPushedApartHalfThenTheRestPlusOnePercent) {
  auto s = Spheres({{0, 0, 0}, {1, 0, 0}});
  g_CollisionWorld.DetectAndResolve();
  // The overlap is 1.5 - 1.0 = 0.5. The first sphere takes half of it, 0.25; the second takes the
  // remaining 0.25 times 1.01, which is 0.2525, so the pair ends slightly apart and not just
  // touching.
  EXPECT_NEAR(s[0]->m_vPosition.x, -0.25f, 1e-5f);
  EXPECT_NEAR(s[1]->m_vPosition.x, 1.2525f, 1e-5f);
  EXPECT_EQ(g_CollisionWorld.m_nCollisions, 1u);
  EXPECT_EQ(g_CollisionWorld.GetMaxImpulse(), 0.0f);  // no exchange for a resting pair
  // The push carries nothing into the next frame.
  EXPECT_EQ(s[0]->m_vCarriedVelocity, D3DXVECTOR3(0, 0, 0));
  EXPECT_EQ(s[1]->m_vCarriedVelocity, D3DXVECTOR3(0, 0, 0));
  EXPECT_TRUE(Prompts().empty());
}

TEST_F(CollisionTest, CoincidentCentresSeparateAlongX) {
  auto s = Spheres({{2, 0, 1}, {2, 0, 1}});
  g_CollisionWorld.DetectAndResolve();
  // Equal centres give no direction to push along, so x is used. The overlap is the full 1.5 and
  // the first sphere's half of it is 0.75, hence 2 + 0.75.
  EXPECT_NEAR(s[0]->m_vPosition.x, 2.75f, 1e-5f);
  EXPECT_LT(s[1]->m_vPosition.x, 2.0f);
  EXPECT_EQ(s[0]->m_vPosition.z, 1.0f);
}

TEST_F(CollisionTest, PairsAreResolvedInTableOrderAndSeeEarlierMoves) {
  // 0-1 and 1-2 overlap; 0-2 does not. Object 0 meets only object 1, so its
  // move shows that (0, 1) was answered first, as a resting pair.
  auto s = Spheres({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
  g_CollisionWorld.DetectAndResolve();
  EXPECT_EQ(g_CollisionWorld.m_nCollisions, 2u);
  EXPECT_NEAR(s[0]->m_vPosition.x, -0.25f, 1e-5f);
  // Once the first answer has put object 1 at 1.2525, it is 0.7475 from object 2 instead of 1.0.
  // The check asks just for the direction of the push, not its size.
  EXPECT_GT(s[2]->m_vPosition.x, 2.0f);
  EXPECT_TRUE(Prompts().empty());
}

TEST_F(CollisionTest, ADescentThatFindsNothingStillReportsWhatItChecks) {
  // The teapot's bounding sphere reaches the sphere, its primitives do not:
  // the descent tests nothing, but its checks of the records are reported
  // all the same.
  struct Case {
    const char* name;
    void (*spoil)(ArenaObject* teapot, ArenaObject* sphere);
    std::vector<long> prompts;
  } cases[] = {
      {"records as built", [](ArenaObject*, ArenaObject*) {}, {}},
      {"a primitive level of 0", [](ArenaObject*, ArenaObject* sphere) { sphere->m_pPrimRec->m_cLevel = 0; }, {444}},
      {"a body without primitives", [](ArenaObject* teapot, ArenaObject*) { teapot->m_pBodyRec->m_nChildren = 0; },
       {74}},
  };
  for (const Case& c : cases) {
    // Each case needs fresh objects and an empty log, or a spoiled record or an earlier prompt
    // would leak into the next comparison.
    DestroyArena();
    platform::testing::ClearMessageBoxLog();
    auto* teapot = new TeapotObject(0.0f, 0.0f, 1);
    // The bounding radii are 2.0 and 0.75, so they reach 2.75, a little more than the 2.6 between
    // the centres. That small overlap is what starts the descent; a larger distance would skip the
    // checks this test is about.
    auto* sphere = new SphereObject(2.6f, 0.0f, 1);
    MoveAllObjects();
    // Spoiling comes after the move, so the records are refreshed while still intact and the
    // prompts come from the detection pass.
    c.spoil(teapot, sphere);
    g_CollisionWorld.DetectAndResolve();
    EXPECT_EQ(Prompts(), c.prompts) << c.name;
    EXPECT_EQ(g_CollisionWorld.m_nCollisions, 0u) << c.name;
    EXPECT_EQ(sphere->m_vPosition.x, 2.6f) << c.name;
  }
}

TEST_F(CollisionTest, APassingSphereThatSkipsOverAnotherIsNotSeen) {
  auto s = Spheres({{0, 0, 0}, {2, 0, 0}});
  // Both levels get the same sweep, from x = 0 to x = 4. The centres are 2.0 apart at its start
  // and again at its end, more than the 1.5 needed to touch, although the path runs straight
  // through the other sphere.
  s[0]->m_pPrimRec->m_vEnd = s[0]->m_pBodyRec->m_vEnd = D3DXVECTOR3(4, 0, 0);
  g_CollisionWorld.DetectAndResolve();
  EXPECT_EQ(g_CollisionWorld.m_nCollisions, 0u);
}

TEST_F(CollisionTest, HeadOnHitOfEqualMasses) {
  auto s = Spheres({{0, 0, 0}, {1.55f, 0, 0}});
  const float v = 30.0f;
  // The speed is set as carried velocity, which the following move takes up. The gap to close is
  // 1.55 - 1.5 = 0.05.
  s[0]->m_vCarriedVelocity.x = v;
  MoveAllObjects();
  ClearAllTorques();
  g_CollisionWorld.DetectAndResolve();
  // One move scales the speed by 0.998, so the ratios below are taken against 29.94, the speed at
  // impact, and not against 30. The hitter should leave at about -9.36 and the struck sphere at
  // about 26.2.
  const float moved = v * 0.998f;
  // The hitter keeps -e of its speed; the other takes (1 - e) k (1 + e) of it.
  EXPECT_NEAR(s[0]->m_vCarriedVelocity.x / moved, -0.3125f, 2e-3f);
  EXPECT_NEAR(s[1]->m_vCarriedVelocity.x / moved, 0.6875f * 0.97f * 1.3125f, 2e-3f);
  EXPECT_EQ(s[0]->m_vCarriedVelocity.z, 0.0f);
  // Straight ahead: no spin.
  EXPECT_EQ(s[0]->m_fTorque, 0.0f);
  EXPECT_EQ(s[1]->m_fTorque, 0.0f);
  EXPECT_EQ(s[1]->m_vCarriedSpin.y, 0.0f);
  // The recorded impulse is in units of the carried speed divided by 300, here 29.94 / 300 =
  // 0.0998.
  EXPECT_NEAR(g_CollisionWorld.GetMaxImpulse(), moved / 300.0f, 1e-4f);
  g_CollisionWorld.ResetMaxImpulse();
  EXPECT_EQ(g_CollisionWorld.GetMaxImpulse(), 0.0f);
  EXPECT_TRUE(Prompts().empty());
}

TEST_F(CollisionTest, AGlancingHitSpinsTheStruckSphereTheWayFrictionDragsIt) {
  // The hitter passes the struck sphere's -z side moving +x, dragging that
  // side along +x: seen from above (+x right, +z up) the struck sphere turns
  // counter-clockwise, a negative yaw (a positive yaw takes +x toward -z).
  auto s = Spheres({{0, 0, -1.2f}, {1.55f, 0, 0}});
  s[0]->m_vCarriedVelocity.x = 60.0f;
  // The offset of 1.2 leaves contact at an x distance of 0.9, so the hitter must first cover 1.55
  // - 0.9 = 0.65. The loop ends at the first contact, before later frames can blur the spin, and
  // the limit of 10 keeps a miss from running on.
  for (int i = 0; i < 10 && g_CollisionWorld.m_nCollisions == 0; ++i) {
    MoveAllObjects();
    ClearAllTorques();
    g_CollisionWorld.DetectAndResolve();
  }
  ASSERT_GT(g_CollisionWorld.m_nCollisions, 0u);
  EXPECT_GT(s[1]->m_vCarriedVelocity.x, 0.0f);
  EXPECT_LT(s[1]->m_vCarriedSpin.y, 0.0f);
  EXPECT_TRUE(Prompts().empty());
}

TEST_F(CollisionTest, AWallReflectsTheNormalSpeedAndIsNeverMoved) {
  BuildArena(&device);
  SphereObject* sphere = static_cast<SphereObject*>(Listed(3));  // at the origin
  ArenaObject* wall = Listed(11);                                // the +z wall
  const CollisionRecord wallRecord = *wall->m_pPrimRec;
  // Move the sphere next to the wall, heading straight for it.
  sphere->m_vPosition = D3DXVECTOR3(0, 0, 5.2f);
  sphere->m_wFlags |= OBJF_NEW_FRAME;
  // Without the snap, the jump from the origin to z = 5.2 would be recorded as a sweep. The
  // explicit step then places the records with the sphere's front at 5.95, just short of the
  // plane.
  sphere->m_bSnapRecords = 1;
  sphere->Move(FULL_FRAME_STEP);
  const float v = 30.0f;
  sphere->m_vCarriedVelocity.z = v;
  MoveAllObjects();
  ClearAllTorques();
  g_CollisionWorld.DetectAndResolve();
  EXPECT_NEAR(sphere->m_vCarriedVelocity.z / (v * 0.998f), -0.3125f, 2e-3f);
  EXPECT_LE(sphere->m_vPosition.z + 0.75f, 6.0f + 1e-4f);
  EXPECT_EQ(wall->m_pPrimRec->m_vStart, wallRecord.m_vStart);
  EXPECT_EQ(wall->m_pPrimRec->m_vEnd, wallRecord.m_vEnd);
  EXPECT_TRUE(Prompts().empty());
}

TEST_F(CollisionTest, PushOutOfAWallIsClampedToTwoUnitsPerCall) {
  struct Case {
    float penetration, pushed;
  } cases[] = {{0.1f, 0.1f}, {3.0f, 2.0f}};
  for (const Case& c : cases) {
    g_ObjectList.Clear();
    g_CollisionWorld.Clear();
    WallObject wall(-6.5f, -2.5f, 6.0f, 13.0f, 5.0f, 0.0f, 2);
    // The centre is placed so that the front lies past the plane by the given penetration. For 3.0
    // it starts at z = 8.25 and one call brings it to 6.25, still beyond the wall.
    SphereObject sphere(0, 6.0f + c.penetration - 0.75f, 1);
    sphere.m_wFlags |= OBJF_NEW_FRAME;
    sphere.Move(FULL_FRAME_STEP);
    const float z = sphere.m_vPosition.z;
    // The candidate is built by hand because the swept test gives no score to a sphere that starts
    // more than 1.0 beyond the plane, as the deep case does. Step B is then set to 0, as that test
    // does for a wall.
    CollisionCandidate cand = Fresh(sphere.m_pPrimRec, wall.m_pPrimRec);
    cand.m_fStepB = 0.0f;
    g_CollisionWorld.ResolveCollision(&cand, 0);
    EXPECT_NEAR(sphere.m_vPosition.z, z - c.pushed, 1e-4f) << c.penetration;
    EXPECT_EQ(sphere.m_vCarriedVelocity, D3DXVECTOR3(0, 0, 0));
    g_ObjectList.Clear();
  }
  EXPECT_TRUE(Prompts().empty());
}

TEST_F(CollisionTest, ResponseChecksStopBeforeAnyObjectChanges) {
  g_CollisionWorld.ResolveCollision(nullptr, 0);
  EXPECT_EQ(g_CollisionWorld.m_nCollisions, 1u);
  auto s = Spheres({{0, 0, 0}, {1, 0, 0}});
  // A body record links to its primitive records and not to an object, so the response must refuse
  // it. Refused calls are still counted: the total is 1 after the null candidate and 2 after this
  // one.
  CollisionCandidate bodies = Fresh(s[0]->m_pBodyRec, s[1]->m_pBodyRec);
  g_CollisionWorld.ResolveCollision(&bodies, 0);
  EXPECT_EQ(Prompts(), (std::vector<long>{333, 465}));
  EXPECT_EQ(g_CollisionWorld.m_nCollisions, 2u);
  EXPECT_EQ(s[0]->m_vPosition.x, 0.0f);
  EXPECT_EQ(s[1]->m_vPosition.x, 1.0f);
}

TEST_F(CollisionTest, AHugeTotalIsHalvedUntilItIsWithinTheLimit) {
  auto s = Spheres({{0, 0, 0}, {1.4f, 0, 0}});
  // The record claims a sweep of 2000 units in one step, which makes the exchange huge: 2000 times
  // 1.3125 gives the 2625 named below.
  s[0]->m_pPrimRec->m_vStart = D3DXVECTOR3(-2000.0f, 0, 0);
  CollisionCandidate cand = Fresh(s[0]->m_pPrimRec, s[1]->m_pPrimRec);
  cand.m_fT = 1.0f;
  cand.m_fDistance = 1.4f;
  g_CollisionWorld.ResolveCollision(&cand, 0);
  // The hitter's -2625 is halved twice, the struck sphere's 1750 once.
  EXPECT_EQ(Prompts(), (std::vector<long>{375, 375, 375}));
  // 2625 becomes 1312.5 and then 656.25, while 1750 stops at about 875, so the two totals are
  // halved independently, with one prompt per halving. The factor of 300 turns a total into
  // carried velocity.
  EXPECT_NEAR(s[0]->m_vCarriedVelocity.x / (-656.25f * 300.0f), 1.0f, 1e-3f);
  EXPECT_NEAR(s[1]->m_vCarriedVelocity.x / (875.25f * 300.0f), 1.0f, 1e-3f);
}

}  // namespace
