#include "arena/yaw_rotation.h"

#include <cmath>

namespace {

using Double2 = double __attribute__((vector_size(16)));

// pi/2 in three parts: the first with 33 significant bits, so that a small
// multiple of it is exact and so is its difference from a float angle.
constexpr double kHalfPiHigh = 0x1.921fb544p+0;
constexpr double kHalfPiLow = 0x1.0b4611a626331p-34;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;

// How far from the true value the evaluation, and the library's function,
// may lie, with a wide margin: the reduction and the polynomials stay within
// 2^-50 for |r| <= pi/4.
constexpr double kBound = 0x1p-44;

// The Taylor series of sin and cos to the terms r^15 and r^16: their
// remainders stay below 2^-53 for |r| <= pi/4.
constexpr double Inverse(double factorial) { return 1.0 / factorial; }
constexpr double kS3 = -Inverse(6.0), kS5 = Inverse(120.0), kS7 = -Inverse(5040.0), kS9 = Inverse(362880.0),
                 kS11 = -Inverse(39916800.0), kS13 = Inverse(6227020800.0), kS15 = -Inverse(1307674368000.0);
constexpr double kC2 = -Inverse(2.0), kC4 = Inverse(24.0), kC6 = -Inverse(720.0), kC8 = Inverse(40320.0),
                 kC10 = -Inverse(3628800.0), kC12 = Inverse(479001600.0), kC14 = -Inverse(87178291200.0),
                 kC16 = Inverse(20922789888000.0);

// The float that every value within kBound of v rounds to, if there is one.
bool RoundsSurely(double v, float* out) {
  const float f = static_cast<float>(v);
  if (static_cast<float>(v - kBound) != f || static_cast<float>(v + kBound) != f) return false;
  *out = f;
  return true;
}

bool Evaluate(float yaw, float* c, float* s) {
  const double x = yaw;
  if (!(x >= 0.0 && x < 6.5)) return false;
  const int q = static_cast<int>(x * kTwoOverPi + 0.5);
  const double r = (x - q * kHalfPiHigh) - q * kHalfPiLow;
  // Both polynomials at once, sine in lane 0 (its series one term shorter,
  // led by a 0) and cosine in lane 1, each in pairs of terms (Estrin's
  // scheme) so that the multiplications need not wait for one another.
  const double r2 = r * r;
  const Double2 z = {r2, r2};
  const Double2 z2 = z * z;
  const Double2 z4 = z2 * z2;
  const Double2 q0 = Double2{kS3, kC2} + z * Double2{kS5, kC4};
  const Double2 q1 = Double2{kS7, kC6} + z * Double2{kS9, kC8};
  const Double2 q2 = Double2{kS11, kC10} + z * Double2{kS13, kC12};
  const Double2 q3 = Double2{kS15, kC14} + z * Double2{0.0, kC16};
  const Double2 p = (q0 + z2 * q1) + z4 * (q2 + z2 * q3);
  const Double2 sc = Double2{r, 1.0} + Double2{r * r2, r2} * p;
  const double sinR = sc[0], cosR = sc[1];
  double cosX, sinX;
  switch (q & 3) {
    case 0: cosX = cosR; sinX = sinR; break;
    case 1: cosX = -sinR; sinX = cosR; break;
    case 2: cosX = -cosR; sinX = -sinR; break;
    default: cosX = sinR; sinX = -cosR; break;
  }
  return RoundsSurely(cosX, c) && RoundsSurely(sinX, s);
}

}  // namespace

void CosSinOfYaw(float yaw, float* c, float* s) {
  if (Evaluate(yaw, c, s)) return;
  *c = static_cast<float>(std::cos(static_cast<double>(yaw)));
  *s = static_cast<float>(std::sin(static_cast<double>(yaw)));
}
