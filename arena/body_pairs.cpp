#include "arena/body_pairs.h"

#include <utility>

#include "arena/float4.h"

void BodyPairs::Axis::SetPair(int a, int b, bool overlap) {
  const uint64_t bitB = uint64_t{1} << (b & 63), bitA = uint64_t{1} << (a & 63);
  if (overlap) {
    rows[a][b >> 6] |= bitB;
    rows[b][a >> 6] |= bitA;
  } else {
    rows[a][b >> 6] &= ~bitB;
    rows[b][a >> 6] &= ~bitA;
  }
}

// The ends at p and p + 1 trade places. A low end and a high end of two
// bodies that pass each other may start or stop the overlap.
void BodyPairs::Axis::Exchange(int p) {
  const int e = end[p], f = end[p + 1];
  const float v = value[p];
  end[p] = static_cast<uint16_t>(f);
  value[p] = value[p + 1];
  end[p + 1] = static_cast<uint16_t>(e);
  value[p + 1] = v;
  at[f] = static_cast<uint16_t>(p);
  at[e] = static_cast<uint16_t>(p + 1);
  const int a = e >> 1, b = f >> 1;
  if (a != b && ((e ^ f) & 1)) SetPair(a, b, Overlap(a, b));
}

// A new count of bodies: every end sorted and every pair set from the bounds.
void BodyPairs::Axis::Rebuild(int count) {
  const int ends = 2 * count;
  for (int p = 0; p < ends; ++p) {
    end[p] = static_cast<uint16_t>(p);
    value[p] = bound[p];
  }
  for (int p = 1; p < ends; ++p)
    for (int q = p; q > 0 && Before(q, q - 1); --q) {
      std::swap(end[q], end[q - 1]);
      std::swap(value[q], value[q - 1]);
    }
  for (int p = 0; p < ends; ++p) at[end[p]] = static_cast<uint16_t>(p);
  for (int a = 0; a < count; ++a) {
    for (uint64_t& word : rows[a]) word = 0;
    for (int b = 0; b < count; ++b)
      if (b != a && Overlap(a, b)) rows[a][b >> 6] |= uint64_t{1} << (b & 63);
  }
}

// The ends take their bodies' bounds again and are sorted by insertion.
// Four places at a time that rise strictly from the one before them are in
// order already.
void BodyPairs::Axis::Resort(int count) {
  const int ends = 2 * count;
  for (int p = 0; p < ends; ++p) value[p] = bound[end[p]];
  int p = 1;
  while (p < ends) {
    if (p + 4 <= ends && float4::All(float4::Load(&value[p - 1]) < float4::Load(&value[p]))) {
      p += 4;
      continue;
    }
    for (int q = p; q > 0 && Before(q, q - 1); --q) Exchange(q - 1);
    ++p;
  }
}

// End e, whose bound has changed, to its place among the others.
void BodyPairs::Axis::Sift(int e, int count) {
  int p = at[e];
  value[p] = bound[e];
  for (; p > 0 && Before(p, p - 1); --p) Exchange(p - 1);
  for (; p + 1 < 2 * count && Before(p + 1, p); ++p) Exchange(p);
}

void BodyPairs::Sort(int count) {
  if (count != count_) {
    count_ = count;
    x_.Rebuild(count);
    z_.Rebuild(count);
  } else {
    x_.Resort(count);
    z_.Resort(count);
  }
}

// Each of the body's ends in turn goes to its place among all the others
// (the second one's bound as it was, while the first moves).
void BodyPairs::Moved(int m) {
  if (m >= count_) return;  // a body the lists do not hold yet: the next pass sorts them anew
  x_.Sift(2 * m, count_);
  x_.Sift(2 * m + 1, count_);
  z_.Sift(2 * m, count_);
  z_.Sift(2 * m + 1, count_);
}
