// Table-driven vector length and point distance without a square root: the
// largest component is folded together with the middle one, then the result
// with the smallest, each time through one table of sqrt(1 + r^2).
#pragma once

#include <cmath>

#include "platform/d3dx8.h"

extern const float g_SqrtOnePlusSquare[1025];

// The two functions step by step through the six orderings of the three
// magnitudes, with their checks; for components that are not finite.
float FastLengthInOrder(float x, float y, float z);
float FastDistanceInOrder(const D3DXVECTOR3* p, const D3DXVECTOR3* q);

namespace fast_math {

// For finite magnitudes the ordering that wins gives the largest, middle and
// smallest of the three as values, whichever it is; what else it decides is
// whether FastDistance rounds its indices (orderings 1 and 2: exactly when b
// is the smallest) and which check a table step would report, which cannot
// happen for finite values.
struct Sorted {
  float L, M, S;
};

inline float Lo(float p, float q) { return p < q ? p : q; }
inline float Hi(float p, float q) { return p < q ? q : p; }

inline Sorted Sort(float a, float b, float c) {
  return {Hi(Hi(a, c), b), Hi(Lo(a, c), Lo(Hi(a, c), b)), Lo(Lo(a, c), b)};
}

inline bool Finite(float a, float b, float c) { return a <= 3.4028235e38f && b <= 3.4028235e38f && c <= 3.4028235e38f; }

// One table step: `smaller` folded into `larger`, with the index rounded
// by `half` (0.5 or 0).
inline float Fold(float larger, float smaller, float half) {
  return larger * g_SqrtOnePlusSquare[static_cast<int>(smaller / larger * 1024.0f + half)];
}

}  // namespace fast_math

// About sqrt(x^2 + y^2 + z^2): at most about 0.08 % below the true length.
inline float FastLength(float x, float y, float z) {
  using namespace fast_math;
  const float a = std::fabs(x), b = std::fabs(y), c = std::fabs(z);
  if (!Finite(a, b, c)) return FastLengthInOrder(x, y, z);
  const Sorted o = Sort(a, b, c);
  if (o.L < 1e-6f || o.M < 1e-6f) return o.L;
  const float l1 = Fold(o.L, o.M, 0.0f);
  if (o.S < 1e-6f) return l1;
  return Fold(l1, o.S, 0.0f);
}

// About the length of p - q: from about 0.08 % below to 0.04 % above.
inline float FastDistance(const D3DXVECTOR3* p, const D3DXVECTOR3* q) {
  using namespace fast_math;
  const float a = std::fabs(p->x - q->x), b = std::fabs(p->y - q->y), c = std::fabs(p->z - q->z);
  if (!Finite(a, b, c)) return FastDistanceInOrder(p, q);
  const Sorted o = Sort(a, b, c);
  if (o.L < 1e-6f || o.M < 1e-6f) return o.L;
  const float half = (b <= a && b <= c) ? 0.5f : 0.0f;
  return Fold(Fold(o.L, o.M, half), o.S, half);
}
