#include "arena/fast_math.h"

#include <cmath>

#include "arena/error_prompt.h"

namespace {

// The largest, middle and smallest of three magnitudes, with the check
// numbers of the ordering that produced them.
struct Ordering {
  float L, M, S;
  long firstCheck, secondCheck;
  bool roundable;  // orderings 1 and 2 round their index in FastDistance
};

// Tries the six orderings in their fixed order; ties go to the earlier one.
// False when none holds (a component is not a number).
bool Order(float a, float b, float c, Ordering* o) {
  if (a >= c && c >= b) *o = {a, c, b, 4139, 4140, true};
  else if (c >= a && a >= b) *o = {c, a, b, 4145, 4146, true};
  else if (a >= b && b >= c) *o = {a, b, c, 4129, 4130, false};
  else if (b >= a && a >= c) *o = {b, a, c, 4141, 4142, false};
  else if (b >= c && c >= a) *o = {b, c, a, 4143, 4144, false};
  else if (c >= b && b >= a) *o = {c, b, a, 4147, 4148, false};
  else return false;
  return true;
}

// One table step: folds `smaller` into `larger`. The ratio is range-checked
// as a float before it becomes an index, so an infinite or NaN ratio never
// reaches the conversion or the table; after the box the step is skipped
// and `larger` is the result.
float Fold(float larger, float smaller, bool round, long check) {
  float r = smaller / larger * 1024.0f;
  if (round) r += 0.5f;
  if (!(r >= 0.0f && r < 1025.0f)) {
    ErrorPrompt(check);
    return larger;
  }
  return larger * g_SqrtOnePlusSquare[static_cast<int>(r)];
}

}  // namespace

float FastLengthInOrder(float x, float y, float z) {
  float a = std::fabs(x), b = std::fabs(y), c = std::fabs(z);
  Ordering o;
  if (!Order(a, b, c, &o)) {
    ErrorPrompt(4138);
    return a;
  }
  if (o.L < 1e-6f || o.M < 1e-6f) return o.L;
  float l1 = Fold(o.L, o.M, false, o.firstCheck);
  if (o.S < 1e-6f) return l1;
  return Fold(l1, o.S, false, o.secondCheck);
}

float FastDistanceInOrder(const D3DXVECTOR3* p, const D3DXVECTOR3* q) {
  float a = std::fabs(p->x - q->x), b = std::fabs(p->y - q->y), c = std::fabs(p->z - q->z);
  Ordering o;
  if (!Order(a, b, c, &o)) {
    ErrorPrompt(4435);
    return a;
  }
  if (o.L < 1e-6f || o.M < 1e-6f) return o.L;
  float l1 = Fold(o.L, o.M, o.roundable, o.firstCheck);
  return Fold(l1, o.S, o.roundable, o.secondCheck);
}
