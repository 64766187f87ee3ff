// Which pairs of body records have bounds that are not apart, so that the
// pair pass reaches only those pairs. Each axis keeps the bodies' low and
// high bounds in one sorted list and, for every pair, whether the two
// bodies' bounds overlap on it; a pair is near when they overlap on both.
//
// Two bodies' bounds overlap on an axis exactly when each one's low end
// stands before the other's high end in the sorted list (of equal bounds,
// the low end first), so only a pair whose low and high ends trade places
// can start or stop overlapping: its bit is set anew from the bounds when
// they do. The bodies barely move between passes, so the lists are sorted
// again by insertion; a body that the response moves during the pass has
// its bounds taken again and its ends moved to their places the same way.
// A pair's bits therefore always tell whether the two bodies' bounds, as
// they are at that moment, are apart: the test the pass makes before each
// pair.
#pragma once

#include <bit>
#include <cstdint>

#include "arena/record_bounds.h"

class BodyPairs {
 public:
  static constexpr int kMaxBodies = 150;

  void Take(int i, const RecordBounds& b) {
    x_.bound[2 * i] = b.minX;
    x_.bound[2 * i + 1] = b.maxX;
    z_.bound[2 * i] = b.minZ;
    z_.bound[2 * i + 1] = b.maxZ;
  }

  // At the start of the pass, with the bounds of bodies [0, count) taken.
  void Sort(int count);
  // Body m's bounds were taken again while the pass runs.
  void Moved(int m);

  static constexpr int kWords = (kMaxBodies + 63) / 64;
  // Word w of body i's row: a bit for each body whose pair with i is near.
  uint64_t NearWord(int i, int w) const { return x_.rows[i][w] & z_.rows[i][w]; }

 private:
  // One axis. An end is a body's number times two, plus one for its high
  // bound; the ends stand in order of their bounds, of equal bounds a low
  // one first, with where each end stands. rows hold, for each pair, whether
  // the bounds overlap.
  struct Axis {
    float bound[2 * kMaxBodies];
    // Three places past the last end are read, and left out, four at a time.
    float value[2 * kMaxBodies + 3];
    uint16_t end[2 * kMaxBodies];
    uint16_t at[2 * kMaxBodies];
    uint64_t rows[kMaxBodies][kWords];

    bool Overlap(int a, int b) const {
      return !(bound[2 * a] > bound[2 * b + 1]) && !(bound[2 * b] > bound[2 * a + 1]);
    }
    // The end at place p belongs before the end at place q.
    bool Before(int p, int q) const {
      return value[p] < value[q] || (value[p] == value[q] && (end[p] & 1) < (end[q] & 1));
    }
    void SetPair(int a, int b, bool overlap);
    void Exchange(int p);
    void Rebuild(int count);
    void Resort(int count);
    void Sift(int e, int count);
  };

  Axis x_ = {};
  Axis z_ = {};
  int count_ = 0;
};
