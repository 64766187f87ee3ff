// The pair pass reaches only the body pairs whose bounds are not apart, as
// they are at that moment: after the sort at the start of the pass and after
// every body the response moves. Bounds on a coarse grid make many ends
// equal, where the order of a low and a high end decides.
#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

#include "arena/body_pairs.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

class RandomBounds {
 public:
  explicit RandomBounds(unsigned seed) : rng_(seed) {}

  // A low end below a high one on one axis: on a grid of halves, with zeros
  // of both signs and ends at infinity now and then.
  void Axis(float* lo, float* hi) {
    const int kind = static_cast<int>(rng_() % 16);
    const float a = Grid();
    const float width = 0.5f * static_cast<float>(1 + rng_() % 6);
    *lo = kind == 0 ? -kInf : a;
    *hi = kind == 1 ? kInf : (kind == 0 ? a : a + width);
    if (*lo == 0.0f && rng_() % 2) *lo = -0.0f;
    if (*hi == 0.0f && rng_() % 2) *hi = -0.0f;
    if (kind == 2) *lo = -kInf, *hi = kInf;
  }
  RecordBounds Next() {
    RecordBounds b;
    Axis(&b.minX, &b.maxX);
    Axis(&b.minZ, &b.maxZ);
    return b;
  }
  unsigned Pick(unsigned n) { return rng_() % n; }

 private:
  float Grid() { return 0.5f * static_cast<float>(static_cast<int>(rng_() % 25) - 12); }
  std::mt19937 rng_;
};

bool Near(const BodyPairs& pairs, int i, int j) { return (pairs.NearWord(i, j >> 6) >> (j & 63)) & 1; }

// Every pair, both ways, against the bounds; and no body near itself.
void ExpectPairs(const BodyPairs& pairs, const std::vector<RecordBounds>& bounds, const char* when) {
  const int count = static_cast<int>(bounds.size());
  for (int i = 0; i < count; ++i) {
    ASSERT_FALSE(Near(pairs, i, i)) << when << " body " << i;
    for (int j = i + 1; j < count; ++j) {
      const bool near = !Separated(bounds[i], bounds[j]);
      ASSERT_EQ(Near(pairs, i, j), near) << when << " pair " << i << ", " << j;
      ASSERT_EQ(Near(pairs, j, i), near) << when << " pair " << j << ", " << i;
    }
  }
}

TEST(BodyPairsTest, NearPairsAreThoseWhoseBoundsAreNotApart) {
  RandomBounds random(11);
  BodyPairs pairs;
  // Counts across the row words' edges; a count changes between passes.
  for (int count : {1, 2, 13, 64, 65, 150, 40}) {
    std::vector<RecordBounds> bounds(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) pairs.Take(i, bounds[i] = random.Next());
    pairs.Sort(count);
    ExpectPairs(pairs, bounds, "new count");
    for (int round = 0; round < 30; ++round) {
      // Some bodies move a little or jump; then either the next pass sorts
      // them all, or the response moves them one at a time.
      const bool duringThePass = round % 2 == 1;
      const int moves = 1 + static_cast<int>(random.Pick(static_cast<unsigned>(count)));
      for (int k = 0; k < moves; ++k) {
        const int m = static_cast<int>(random.Pick(static_cast<unsigned>(count)));
        RecordBounds b = random.Next();
        if (random.Pick(2) == 0 && bounds[m].minX > -kInf && bounds[m].maxX < kInf) {
          const float dx = 0.5f * static_cast<float>(static_cast<int>(random.Pick(5)) - 2);
          b = bounds[m];
          b.minX += dx;
          b.maxX += dx;
        }
        pairs.Take(m, bounds[m] = b);
        if (duringThePass) {
          pairs.Moved(m);
          ExpectPairs(pairs, bounds, "moved");
        }
      }
      if (!duringThePass) {
        pairs.Sort(count);
        ExpectPairs(pairs, bounds, "sorted");
      }
    }
  }
}

}  // namespace
