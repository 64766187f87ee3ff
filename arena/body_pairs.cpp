#include "arena/body_pairs.h"

void BodyPairs::Find(const RecordBounds* bounds, int count) {
  // The order of the last frame, extended by bodies entered since and cut
  // to the bodies there are now.
  bool listed[kMaxBodies] = {};
  int n = 0;
  for (int k = 0; k < ordered_; ++k) {
    const uint8_t b = order_[k];
    if (b < count && !listed[b]) {
      listed[b] = true;
      order_[n++] = b;
    }
  }
  for (int b = 0; b < count; ++b)
    if (!listed[b]) order_[n++] = static_cast<uint8_t>(b);
  ordered_ = n;
  // Insertion sort: a frame moves few bodies past another.
  for (int k = 1; k < n; ++k) {
    const uint8_t b = order_[k];
    int m = k;
    for (; m > 0 && bounds[order_[m - 1]].minX > bounds[b].minX; --m) order_[m] = order_[m - 1];
    order_[m] = b;
  }
  for (int i = 0; i < count; ++i)
    for (uint64_t& w : near_[i]) w = 0;
  // Every bound's low end lies at or below its high end, so a body after a
  // in the order is apart from it on x exactly when its low x lies beyond
  // a's high x, and so is every body after that one.
  for (int k = 0; k < n; ++k) {
    const RecordBounds& a = bounds[order_[k]];
    for (int m = k + 1; m < n && !(bounds[order_[m]].minX > a.maxX); ++m) {
      const RecordBounds& b = bounds[order_[m]];
      if (b.minZ > a.maxZ || a.minZ > b.maxZ) continue;
      const int i = order_[k] < order_[m] ? order_[k] : order_[m];
      const int j = order_[k] < order_[m] ? order_[m] : order_[k];
      Set(i, j, true);
    }
  }
}

void BodyPairs::Refresh(const RecordBounds* bounds, int count, int i) {
  for (int k = 0; k < count; ++k) {
    if (k == i) continue;
    const bool near = !Separated(bounds[i], bounds[k]);
    if (k < i)
      Set(k, i, near);
    else
      Set(i, k, near);
  }
}
