// The pair pass skips two records whose bounds are apart; that must never
// skip a pair the exact tests would find touching. Many random pairs are
// placed right at the edge, where the rounding of the bounds and of the
// tests decides, and far out, where the rounding is coarsest.
#include <cmath>
#include <random>

#include "arena/record_bounds.h"
#include "arena/spheres_apart.h"
#include "arena_fixture.h"

namespace {

using BoundsTest = ArenaTest;

class Random {
 public:
  explicit Random(unsigned seed) : rng_(seed) {}
  float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng_); }
  // A value a few units of the last place away from v.
  float Near(float v) {
    const int steps = static_cast<int>(rng_() % 9) - 4;
    for (int i = 0; i < (steps < 0 ? -steps : steps); ++i) v = std::nextafter(v, steps < 0 ? -1e30f : 1e30f);
    return v;
  }
  D3DXVECTOR3 Around(D3DXVECTOR3 c, float spread) {
    return D3DXVECTOR3(c.x + Uniform(-spread, spread), 0.0f, c.z + Uniform(-spread, spread));
  }
  unsigned Pick(unsigned n) { return rng_() % n; }

 private:
  std::mt19937 rng_;
};

TEST_F(BoundsTest, SpheresWhoseBoundsAreApartAreRejectedByTheQuickReject) {
  Random random(7);
  int skipped = 0;
  for (int i = 0; i < 200000; ++i) {
    const float scale = random.Pick(4) == 0 ? 29000.0f : 8.0f;  // far out, the rounding is coarsest
    const float ra = random.Uniform(0.0f, 2.5f), rb = random.Uniform(0.0f, 2.5f);
    const D3DXVECTOR3 c(random.Uniform(-scale, scale), 0.0f, random.Uniform(-scale, scale));
    CollisionRecord a = SphereRecord(random.Around(c, 0.5f), random.Around(c, 0.5f), ra);
    // B's nearest centre on one axis at the radius sum from A's farthest,
    // give or take a little.
    const bool onX = random.Pick(2) == 0;
    const float sign = random.Pick(2) == 0 ? 1.0f : -1.0f;
    auto farthest = [&](const D3DXVECTOR3& v) { return onX ? v.x : v.z; };
    const float edge = sign > 0 ? std::fmax(farthest(a.m_vStart), farthest(a.m_vEnd))
                                : std::fmin(farthest(a.m_vStart), farthest(a.m_vEnd));
    const float nearest = random.Near(edge + sign * (ra + rb + random.Uniform(-0.05f, 0.05f)));
    D3DXVECTOR3 bs = random.Around(c, 3.0f), be = random.Around(c, 3.0f);
    (onX ? bs.x : bs.z) = nearest + sign * (random.Pick(2) == 0 ? 0.0f : random.Uniform(0.0f, 0.3f));
    (onX ? be.x : be.z) = nearest + sign * (random.Pick(2) == 0 ? 0.0f : random.Uniform(0.0f, 0.3f));
    CollisionRecord b = SphereRecord(bs, be, rb);
    if (!Separated(BoundsOf(a), BoundsOf(b))) continue;
    ++skipped;
    ASSERT_TRUE(QuickReject(&a, &b)) << i;
    ASSERT_TRUE(QuickReject(&b, &a)) << i;
  }
  EXPECT_GT(skipped, 50000);  // the bounds do skip pairs, also near the edge
}

TEST_F(BoundsTest, ASphereWhoseBoundsAreApartFromAWallsFindsNoContact) {
  struct Wall {
    int8_t code;
    D3DXVECTOR3 c1, c2;
  } walls[] = {
      {WALL_POS_Z, {-6.5f, -2.5f, 6.0f}, {6.5f, 2.5f, 6.0f}},  {WALL_POS_X, {6.0f, -2.5f, 6.5f}, {6.0f, 2.5f, -6.5f}},
      {WALL_NEG_Z, {6.5f, -2.5f, -6.0f}, {-6.5f, 2.5f, -6.0f}}, {WALL_NEG_X, {-6.0f, -2.5f, -6.5f}, {-6.0f, 2.5f, 6.5f}},
      {WALL_FLOOR, {-6.0f, -0.5f, -6.0f}, {6.0f, -0.5f, 6.0f}}, {WALL_CEILING, {-6.0f, 0.5f, -6.0f}, {6.0f, 0.5f, 6.0f}},
  };
  Random random(11);
  int skipped = 0;
  for (int i = 0; i < 200000; ++i) {
    const Wall& w = walls[random.Pick(6)];
    CollisionRecord wall{};
    wall.m_cShape = w.code;
    wall.m_cLevel = TYPE_WALL;
    wall.m_vStart = w.c1;
    wall.m_vEnd = w.c2;
    const float r = random.Uniform(0.0f, 2.5f);
    // End centres about the wall's edges and plane, at distances near r.
    auto nearEdge = [&](float edge, float sign) { return random.Near(edge + sign * (r + random.Uniform(-0.05f, 0.05f))); };
    D3DXVECTOR3 e(random.Uniform(-9.0f, 9.0f), 0.0f, random.Uniform(-9.0f, 9.0f));
    switch (random.Pick(6)) {
      case 0: e.x = nearEdge(6.5f, 1.0f); break;
      case 1: e.x = nearEdge(-6.5f, -1.0f); break;
      case 2: e.z = nearEdge(6.5f, 1.0f); break;
      case 3: e.z = nearEdge(-6.5f, -1.0f); break;
      case 4:  // beyond the plane, where a sphere that started less than 1.0 beyond is still caught
        if (w.code == WALL_POS_Z) e.z = w.c2.z + random.Uniform(0.0f, 1.5f);
        if (w.code == WALL_NEG_Z) e.z = w.c2.z - random.Uniform(0.0f, 1.5f);
        if (w.code == WALL_POS_X) e.x = w.c2.x + random.Uniform(0.0f, 1.5f);
        if (w.code == WALL_NEG_X) e.x = w.c2.x - random.Uniform(0.0f, 1.5f);
        break;
      default:
        if (w.code == WALL_POS_Z || w.code == WALL_NEG_Z) e.z = nearEdge(w.c2.z, w.code == WALL_POS_Z ? -1.0f : 1.0f);
        if (w.code == WALL_POS_X || w.code == WALL_NEG_X) e.x = nearEdge(w.c2.x, w.code == WALL_POS_X ? -1.0f : 1.0f);
        break;
    }
    CollisionRecord sphere = SphereRecord(random.Around(e, 0.6f), e, r);
    if (!Separated(BoundsOf(sphere), BoundsOf(wall))) continue;
    ++skipped;
    for (int top = 0; top < 2; ++top) {
      CollisionCandidate c{0.0f, 0.0f, 0.0f, 0.0f, -1.0f, -1.0f, &sphere, &wall};
      g_CollisionWorld.TestSphereWall(&c, top);
      ASSERT_LE(c.m_fScore, 0.0f) << i;
    }
  }
  EXPECT_GT(skipped, 50000);
  EXPECT_TRUE(Prompts().empty());
}

// Pairs that the cheap test finds apart through the whole step must be
// rejected by the swept test at both levels. They are placed where the cheap
// test just decides: their nearest offset at the threshold, give or take a
// little, resting, jiggling or moving, near the arena and far out.
TEST_F(BoundsTest, SpheresFoundApartAreRejectedByTheSweptTest) {
  Random random(13);
  int apart = 0;
  for (int i = 0; i < 400000; ++i) {
    const float scale = random.Pick(4) == 0 ? 30000.0f : 8.0f;
    const float ra = random.Uniform(0.01f, 2.5f), rb = random.Uniform(0.01f, 2.5f);
    const D3DXVECTOR3 as(random.Uniform(-scale, scale), random.Uniform(-1.0f, 1.0f), random.Uniform(-scale, scale));
    // A's step and B's: none, a jiggle, or a real move.
    auto step = [&]() {
      switch (random.Pick(3)) {
        case 0: return D3DXVECTOR3(0, 0, 0);
        case 1: return D3DXVECTOR3(random.Uniform(-1e-4f, 1e-4f), 0, random.Uniform(-1e-4f, 1e-4f));
        default: return D3DXVECTOR3(random.Uniform(-0.5f, 0.5f), 0, random.Uniform(-0.5f, 0.5f));
      }
    };
    const D3DXVECTOR3 ae = as + step();
    // B's start at a distance from A's start where the cheap test's
    // threshold lies, in any direction.
    const float angle = random.Uniform(0.0f, 6.2831855f);
    const float reach = (ra + rb) * random.Uniform(1.0f, 1.006f) + random.Uniform(0.0f, 0.05f);
    D3DXVECTOR3 bs = as + D3DXVECTOR3(reach * std::cos(angle), random.Uniform(-1.0f, 1.0f), reach * std::sin(angle));
    bs.x = random.Near(bs.x);
    bs.z = random.Near(bs.z);
    const D3DXVECTOR3 be = random.Pick(2) == 0 ? bs + (ae - as) : bs + step();
    CollisionRecord a = SphereRecord(as, ae, ra), b = SphereRecord(bs, be, rb);
    if (!SpheresApartThroughTheStep(&a, &b)) continue;
    ++apart;
    for (int top = 0; top < 2; ++top) {
      CollisionCandidate c{0.0f, 0.0f, 0.0f, 0.0f, -1.0f, -1.0f, &a, &b};
      g_CollisionWorld.TestSphereSphere(&c, top, 0);
      ASSERT_LE(c.m_fScore, 0.0f) << i;
      ASSERT_TRUE(c.m_fT >= 0.0f && c.m_fT <= 1.0f) << i;
    }
  }
  EXPECT_GT(apart, 100000);  // the test does pass over pairs, also near its threshold
  EXPECT_TRUE(Prompts().empty());
}

TEST_F(BoundsTest, TheApartTestLeavesOutWhatItCannotJudge) {
  const float nan = std::nanf("");
  const CollisionRecord near = SphereRecord({0, 0, 0}, {0, 0, 0}, 0.75f);
  const CollisionRecord cases[] = {
      SphereRecord({40000, 0, 0}, {40000, 0, 0}, 0.75f),  // beyond reach
      SphereRecord({nan, 0, 5}, {5, 0, 5}, 0.75f),
      SphereRecord({5, 0, 5}, {5, 0, 5}, nan),
      SphereRecord({5, 0, 5}, {5, 0, 5}, -1.0f),  // a radius sum below zero
      SphereRecord({50, 0, 0}, {50, 0, 0}, 5000.0f),  // beyond the swept test's limit
  };
  for (const CollisionRecord& far : cases) {
    EXPECT_FALSE(SpheresApartThroughTheStep(&near, &far));
    EXPECT_FALSE(SpheresApartThroughTheStep(&far, &near));
  }
  const CollisionRecord apart = SphereRecord({5, 0, 0}, {5, 0, 0}, 0.75f);
  EXPECT_TRUE(SpheresApartThroughTheStep(&near, &apart));
}

TEST_F(BoundsTest, RecordsBeyondReachOrNotANumberAreNeverSkipped) {
  const float nan = std::nanf("");
  const CollisionRecord near = SphereRecord({0, 0, 0}, {0, 0, 0}, 0.75f);
  const CollisionRecord cases[] = {
      SphereRecord({40000, 0, 0}, {40000, 0, 0}, 0.75f),
      SphereRecord({nan, 0, 5}, {nan, 0, 5}, 0.75f),
      SphereRecord({5, 0, 5}, {5, 0, 5}, nan),
      SphereRecord({5, 0, 5}, {5, 0, 5}, -1.0f),
  };
  for (const CollisionRecord& far : cases) EXPECT_FALSE(Separated(BoundsOf(near), BoundsOf(far)));
  CollisionRecord unknown = near;
  unknown.m_cShape = 6;  // two wall bits at once
  unknown.m_vStart = unknown.m_vEnd = D3DXVECTOR3(100, 0, 100);
  EXPECT_FALSE(Separated(BoundsOf(near), BoundsOf(unknown)));
}

}  // namespace
