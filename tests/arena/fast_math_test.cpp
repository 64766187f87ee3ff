/*
 * Checks the table-driven length and distance functions for accuracy, for exact agreement with a
 * second form and for their behaviour on values that are not finite. Both avoid a square root: the
 * largest magnitude is multiplied by a table entry picked by its ratio to the next one, and that
 * result is combined with the smallest in the same way. FastLength cuts the table index off while
 * FastDistance rounds it, so the two can differ on the same vector. Inputs that give no usable
 * ratio raise a numbered prompt, which the tests read back in call order.
 */
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "arena/fast_math.h"
#include "arena_fixture.h"

namespace {

using FastMath = ArenaTest;

TEST_F(FastMath, TableEntries) {
  // Entry i holds the root of 1 + (i / 1024) squared, kept to five decimals: 768 / 1024 = 0.75
  // gives 1.25.
  EXPECT_EQ(g_SqrtOnePlusSquare[0], 1.0f);
  EXPECT_EQ(g_SqrtOnePlusSquare[200], 1.01890f);  // the float's rounding, not the exact one
  EXPECT_EQ(g_SqrtOnePlusSquare[768], 1.25f);
  EXPECT_EQ(g_SqrtOnePlusSquare[816], 1.27867f);
  EXPECT_EQ(g_SqrtOnePlusSquare[1024], 1.41421f);
}

TEST_F(FastMath, WorkedValues) {
  struct Case {
    float x, y, z, length;
  } cases[] = {
      {0, 0, 0, 0.0f},         {3, 4, 0, 5.0f},          {1, 1, 1, 1.731983f},
      {-1, -1, -1, 1.731983f}, {2, 2, 0, 2.828420f},     {1, 3, 2, 3.740539f},
      {1, 0, 0.7f, 1.220210f}, {-1, 0, -0.7f, 1.220210f},
  };
  // For (1, 0, 0.7) the index is 716.8, cut to 716, which gives 1.22021; rounding to 717 gives the
  // 1.22077 expected of FastDistance below.
  for (const Case& c : cases) EXPECT_NEAR(FastLength(c.x, c.y, c.z), c.length, 1e-6f) << c.x << c.y << c.z;
  EXPECT_EQ(FastLength(3, 4, 0), 5.0f);

  D3DXVECTOR3 origin(0, 0, 0), p(1, 0, 0.7f), q(4, -2, 1);
  EXPECT_NEAR(FastDistance(&p, &origin), 1.220770f, 1e-6f);  // the index is rounded here
  EXPECT_EQ(FastDistance(&q, &q), 0.0f);
  EXPECT_EQ(FastDistance(&p, &q), FastDistance(&q, &p));
  EXPECT_TRUE(Prompts().empty());
}

TEST_F(FastMath, StaysWithinItsErrorBounds) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-100.0f, 100.0f);
  for (int i = 0; i < 20000; ++i) {
    float x = u(rng), y = u(rng), z = u(rng);
    double exact = std::sqrt(double(x) * x + double(y) * y + double(z) * z);
    double len = FastLength(x, y, z);
    // Cutting the index off can only lower the result, so the upper bound for the length merely
    // leaves room for the entries' own rounding. A rounded index may land above the true ratio,
    // hence the wider upper bound for the distance.
    EXPECT_GE(len, exact * (1 - 0.000787));
    EXPECT_LE(len, exact * (1 + 0.000007));
    D3DXVECTOR3 p(x, y, z), o(0, 0, 0);
    double dist = FastDistance(&p, &o);
    EXPECT_GE(dist, exact * (1 - 0.000787));
    EXPECT_LE(dist, exact * (1 + 0.00040));
  }
}

// The inline form sorts the magnitudes instead of trying the six orderings:
// bit for bit the same results, ties, zeros and tiny values included.
TEST_F(FastMath, TheSortedFormIsTheOrderedOne) {
  std::mt19937 rng(11);
  const float picks[] = {0.0f, -0.0f, 1e-7f, 1e-6f, 0.5f, 1.0f, 1.0f, -1.0f, 3.0f, 1e30f};
  auto component = [&]() {
    switch (rng() % 3) {
      case 0: return picks[rng() % 10];
      case 1: return std::uniform_real_distribution<float>(-2.0f, 2.0f)(rng);
      default: return std::uniform_real_distribution<float>(-1e4f, 1e4f)(rng);
    }
  };
  for (int i = 0; i < 300000; ++i) {
    const float x = component(), y = component(), z = component();
    const float length = FastLength(x, y, z), inOrder = FastLengthInOrder(x, y, z);
    // Comparing bytes tells -0.0 from 0.0, which a float comparison would treat as equal.
    ASSERT_EQ(std::memcmp(&length, &inOrder, sizeof length), 0) << x << " " << y << " " << z;
    const D3DXVECTOR3 p(x, y, z), q(component(), component(), component());
    const float distance = FastDistance(&p, &q), distanceInOrder = FastDistanceInOrder(&p, &q);
    ASSERT_EQ(std::memcmp(&distance, &distanceInOrder, sizeof distance), 0) << i;
  }
  EXPECT_TRUE(Prompts().empty());
}

TEST_F(FastMath, NonNumbersAndInfinities) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The NaN stops the combination: the result is |x| = 2, without the z of 1 that would have made
  // it about 2.236.
  EXPECT_EQ(FastLength(-2.0f, nan, 1.0f), 2.0f);
  D3DXVECTOR3 p(nan, 0, 0), o(0, 0, 0), q(-3, nan, 0);
  EXPECT_TRUE(std::isnan(FastDistance(&p, &o)));  // a = |NaN|
  EXPECT_EQ(FastDistance(&q, &o), 3.0f);
  EXPECT_EQ(Prompts(), (std::vector<long>{4138, 4435, 4435}));

  // Infinite components never reach the table outside its entries; an
  // infinite ratio is reported by its ordering's number.
  platform::testing::ClearMessageBoxLog();
  // 1 / infinity is 0, a valid index, so nothing is reported. Infinity over infinity is NaN, which
  // is why the next call prompts yet still returns infinity.
  EXPECT_EQ(FastLength(inf, 1.0f, 0.0f), inf);
  EXPECT_TRUE(Prompts().empty());
  EXPECT_EQ(FastLength(inf, inf, 0.0f), inf);
  EXPECT_EQ(Prompts(), (std::vector<long>{4129}));
  D3DXVECTOR3 big(inf, 0, inf);
  EXPECT_EQ(FastDistance(&big, &o), inf);
  EXPECT_EQ(Prompts(), (std::vector<long>{4129, 4139}));
  // Huge finite values do not overflow the ratio.
  EXPECT_NEAR(FastLength(1e38f, 1e38f, 0.0f) / 1e38f, 1.41421f, 1e-5f);
}

}  // namespace
