// Which pairs of body records have bounds that are not apart, so that the
// pair pass visits only those, still row by row in table order. Found by
// sorting the bodies on the low x bound and sweeping; kept exact while the
// pass runs by refreshing the pairs of each body the response moves.
#pragma once

#include <bit>
#include <cstdint>

#include "arena/record_bounds.h"

class BodyPairs {
 public:
  static constexpr int kMaxBodies = 150;

  // The pairs among bodies 0 to count - 1 with the given bounds.
  void Find(const RecordBounds* bounds, int count);
  // Body i's pairs again, after its bounds changed.
  void Refresh(const RecordBounds* bounds, int count, int i);
  // The first body j >= from, with i < j, whose pair with i is not apart, or
  // count when there is none.
  int Next(int i, int from, int count) const {
    for (int w = from / 64; w < kWords && w * 64 < count; ++w) {
      uint64_t bits = near_[i][w];
      if (w == from / 64) bits &= ~uint64_t{0} << (from % 64);
      if (bits) {
        const int j = w * 64 + std::countr_zero(bits);
        return j < count ? j : count;
      }
    }
    return count;
  }

 private:
  static constexpr int kWords = (kMaxBodies + 63) / 64;

  void Set(int i, int j, bool near) {
    const uint64_t bit = uint64_t{1} << (j % 64);
    if (near)
      near_[i][j / 64] |= bit;
    else
      near_[i][j / 64] &= ~bit;
  }

  // Row i holds the bodies j > i near it.
  uint64_t near_[kMaxBodies][kWords];
  // Body indices by low x bound, kept from frame to frame, when the order
  // hardly changes.
  uint8_t order_[kMaxBodies];
  int ordered_ = 0;
};
