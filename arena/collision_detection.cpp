// The pair pass and the two swept tests.
#include <bit>
#include <cmath>

#include "arena/collision_world.h"
#include "arena/error_prompt.h"
#include "arena/fast_math.h"
#include "arena/float4.h"
#include "arena/spheres_apart.h"
#include "arena/vector_axis.h"

namespace {

float SquaredDistanceXZ(float ax, float az, float bx, float bz) {
  float dx = ax - bx;
  float dz = az - bz;
  return dx * dx + dz * dz;
}

}  // namespace

namespace {

// The bits of a word from bit `from` (0 to 63) on.
uint64_t AtAndAbove(int from) { return ~uint64_t{0} << from; }

}  // namespace

bool QuickReject(const CollisionRecord* a, const CollisionRecord* b) {
  // The three axes at once, in lanes x, y, z: strictly within +-rs is
  // |d| < rs, which a difference that is not a number fails as d > -rs &&
  // d < rs does. The order of the axes does not change the outcome.
  using float4::Splat;
  const float rs = a->m_fRadius + b->m_fRadius;
  const Float4 aEnd = float4::Load3(&a->m_vEnd.x), aStart = float4::Load3(&a->m_vStart.x);
  const Float4 bEnd = float4::Load3(&b->m_vEnd.x), bStart = float4::Load3(&b->m_vStart.x);
  const Float4 limit = Splat(rs);
  const Int4 within = (float4::Abs(bEnd - aEnd) < limit) | (float4::Abs(bStart - aStart) < limit) |
                      (float4::Abs(bEnd - aStart) < limit);
  return (float4::Mask(within) & 0x7) != 0x7;
}

namespace {

float Clamp01(float v) {
  if (v < 0.0f) return 0.0f;
  if (v > 1.0f) return 1.0f;
  return v;
}

}  // namespace

namespace {

// Coordinates and radii within +-1e18: step lengths of such records are
// finite (the fast distances of differences up to 2e18).
constexpr float kStepsBounded = 1.0e18f;

bool StepsBounded(const CollisionRecord& a, const CollisionRecord& b) {
  using float4::Abs;
  const Float4 limit = float4::Splat(kStepsBounded);
  const Int4 within = (Abs(float4::Load(&a.m_vEnd.x)) <= limit) & (Abs(float4::Load(&a.m_vStart.x)) <= limit) &
                      (Abs(float4::Load(&b.m_vEnd.x)) <= limit) & (Abs(float4::Load(&b.m_vStart.x)) <= limit);
  return float4::All(within);
}

// What the swept test of two spheres is asked for: everything (the
// primitive level, and the test's callers); at the pass's body level, which
// asks only whether the score is above 0, that sign; and the moment alone,
// for a body pair whose descent is known to find nothing, since the pass
// checks the moment of every body pair it tests.
//
// A pair that touches gets rs - d for its score when only the sign is
// asked: at the end of the step the full score is rs - d itself; before it,
// it adds (stepA + stepB) * omt to 2 (rs - d), and with coordinates within
// kStepsBounded the steps are finite and not negative, and omt lies in
// [0, 1] unless it is not a number.
enum class Asked { kAll, kScoreSign, kMoment };

template <Asked kAsked>
void SweptSpheres(CollisionCandidate* c, int topLevel) {
  const CollisionRecord* a = c->m_pRecA;
  const CollisionRecord* b = c->m_pRecB;
  const float rs = a->m_fRadius + b->m_fRadius;
  if (rs > 5000.0f) {
    ErrorPrompt(132);
    return;
  }

  // A resting pair: neither moved in x and z.
  if (a->m_vStart.x == a->m_vEnd.x && a->m_vStart.z == a->m_vEnd.z && b->m_vStart.x == b->m_vEnd.x &&
      b->m_vStart.z == b->m_vEnd.z) {
    if constexpr (kAsked == Asked::kMoment) return;
    float score = rs - FastDistance(&a->m_vEnd, &b->m_vEnd);
    if (score < 0.0f) {
      c->m_fScore = 0.0f;
    } else {
      c->m_fScore = score;
      c->m_fStepA = 0.0f;
      c->m_fStepB = 0.0f;
    }
    return;
  }

  const float dS = SquaredDistanceXZ(a->m_vStart.x, a->m_vStart.z, b->m_vStart.x, b->m_vStart.z);
  const float dE = SquaredDistanceXZ(a->m_vEnd.x, a->m_vEnd.z, b->m_vEnd.x, b->m_vEnd.z);
  const float dM = SquaredDistanceXZ((a->m_vStart.x + a->m_vEnd.x) / 2.0f, (a->m_vStart.z + a->m_vEnd.z) / 2.0f,
                                     (b->m_vStart.x + b->m_vEnd.x) / 2.0f, (b->m_vStart.z + b->m_vEnd.z) / 2.0f);
  const bool closing = dE - dS <= 0.0f;
  // The quarter point lies a quarter of the way from the start for a closing
  // pair, from the end for an opening one.
  const D3DXVECTOR3& aNear = closing ? a->m_vStart : a->m_vEnd;
  const D3DXVECTOR3& aFar = closing ? a->m_vEnd : a->m_vStart;
  const D3DXVECTOR3& bNear = closing ? b->m_vStart : b->m_vEnd;
  const D3DXVECTOR3& bFar = closing ? b->m_vEnd : b->m_vStart;
  const float dQ = SquaredDistanceXZ((3.0f * aNear.x + aFar.x) / 4.0f, (3.0f * aNear.z + aFar.z) / 4.0f,
                                     (3.0f * bNear.x + bFar.x) / 4.0f, (3.0f * bNear.z + bFar.z) / 4.0f);
  const float den = (closing ? dS : dE) - dQ;
  const float ratio = den == 0.0f ? 999999.0f : (dQ - dM) / den;

  // The cubic maps the ratio back to the moment of closest approach.
  const float y = (ratio - 0.333958f) * 1.31466f;
  const float u = (y * y * y - y / 4.0f) * 2.2f + y + 0.5f;
  if (closing) {
    c->m_fT = u;
    c->m_fOneMinusT = 1.0f - u;
  } else {
    if (!topLevel && u > 0.99f) {
      c->m_fScore = -3.0f;  // moving apart, closest at the very start
      return;
    }
    c->m_fT = 1.0f - u;
    c->m_fOneMinusT = u;
  }
  c->m_fT = Clamp01(c->m_fT);
  c->m_fOneMinusT = Clamp01(c->m_fOneMinusT);
  if constexpr (kAsked == Asked::kMoment) return;

  const float t = c->m_fT, omt = c->m_fOneMinusT;
  const float offX = (a->m_vStart.x * omt + a->m_vEnd.x * t) - (b->m_vStart.x * omt + b->m_vEnd.x * t);
  const float offZ = (a->m_vStart.z * omt + a->m_vEnd.z * t) - (b->m_vStart.z * omt + b->m_vEnd.z * t);
  const float d = FastLength(offX, offZ, 0.0f);
  if (d >= rs) {
    c->m_fScore = -4.0f;
    return;
  }
  c->m_fDistance = d;
  if constexpr (kAsked == Asked::kScoreSign) {
    if (t >= 1.0f || (omt == omt && StepsBounded(*a, *b))) {
      c->m_fScore = rs - d;
      return;
    }
  }
  c->m_fStepA = FastDistance(&a->m_vEnd, &a->m_vStart);
  c->m_fStepB = FastDistance(&b->m_vEnd, &b->m_vStart);
  if (t >= 1.0f)
    c->m_fScore = rs - d;
  else
    c->m_fScore = 2.0f * (rs - d) + (c->m_fStepA + c->m_fStepB) * omt;
}

}  // namespace

void CollisionWorld::TestSphereSphere(CollisionCandidate* c, int topLevel, int) { SweptSpheres<Asked::kAll>(c, topLevel); }

void CollisionWorld::TestPair(CollisionCandidate* work, CollisionRecord* a, CollisionRecord* b,
                              int topLevel) {
  work->m_fScore = 0.0f;
  work->m_fT = 0.0f;
  work->m_fOneMinusT = 0.0f;
  work->m_fDistance = 0.0f;
  work->m_fStepA = -1.0f;
  work->m_fStepB = -1.0f;
  work->m_pRecA = a;
  work->m_pRecB = b;

  if (a->m_cShape == SHAPE_SPHERE && b->m_cShape == SHAPE_SPHERE) {
    if (!QuickReject(a, b) && !SpheresApartThroughTheStep(a, b)) {
      if (!topLevel)
        SweptSpheres<Asked::kAll>(work, topLevel);
      else if ((a->m_nChildren > 1 || b->m_nChildren > 1) && DescentFindsNothing(a, b))
        SweptSpheres<Asked::kMoment>(work, topLevel);
      else
        SweptSpheres<Asked::kScoreSign>(work, topLevel);
    }
  } else if ((a->m_cShape == SHAPE_SPHERE && (b->m_cShape & WALL_BITS)) ||
             (b->m_cShape == SHAPE_SPHERE && (a->m_cShape & WALL_BITS))) {
    TestSphereWall(work, topLevel);
  } else {
    return;  // two walls, or a shape no test knows
  }
  if (!(work->m_fT >= 0.0f && work->m_fT <= 1.01f)) ErrorPrompt(71);
}

// Whether a descent into two bodies would return before any test and
// without reporting anything: both have primitive records within the used
// ones, their levels agree and the records' bounds together are apart. The
// pass asks it only where a body has more than one primitive record: the
// one record of a sphere's body lies where the body does.
bool CollisionWorld::DescentFindsNothing(const CollisionRecord* bodyA, const CollisionRecord* bodyB) {
  if (bodyA->m_nChildren < 1 || bodyB->m_nChildren < 1) return false;
  const PrimRange& rangeA = RangeOf(bodyA);
  if (!rangeA.usable) return false;
  const PrimRange& rangeB = RangeOf(bodyB);
  if (!rangeB.usable) return false;
  const auto* primsA = static_cast<const CollisionRecord*>(bodyA->m_pLink);
  const auto* primsB = static_cast<const CollisionRecord*>(bodyB->m_pLink);
  if ((primsA->m_cLevel == 0) != (primsB->m_cLevel == 0)) return false;
  return Separated(rangeA.all, rangeB.all);
}

void CollisionWorld::Descend(CollisionRecord* bodyA, CollisionRecord* bodyB, CollisionCandidate* work,
                             CollisionCandidate* kept) {
  bool usable = true;
  if (bodyB->m_nChildren < 1) {
    ErrorPrompt(73);
    usable = false;
  }
  if (bodyA->m_nChildren < 1) {
    ErrorPrompt(74);
    usable = false;
  }
  auto* primsA = static_cast<CollisionRecord*>(bodyA->m_pLink);
  auto* primsB = static_cast<CollisionRecord*>(bodyB->m_pLink);
  // A body whose primitive range is empty or leaves the used records is
  // tested no further.
  if (!usable) return;
  const PrimRange& rangeA = RangeOf(bodyA);
  if (!rangeA.usable) return;
  const PrimRange& rangeB = RangeOf(bodyB);
  if (!rangeB.usable) return;
  if (primsA->m_cLevel == 0 && primsB->m_cLevel != 0) ErrorPrompt(443);
  if (primsA->m_cLevel != 0 && primsB->m_cLevel == 0) ErrorPrompt(444);

  // Records apart from all of the other body's are apart from each of them:
  // the tests would find no contact.
  if (Separated(rangeA.all, rangeB.all)) return;
  const RecordBounds* boundsA = &m_PrimBounds[primsA - m_Prims];
  const RecordBounds* boundsB = &m_PrimBounds[primsB - m_Prims];
  for (int i = 0; i < bodyA->m_nChildren; ++i) {
    CollisionRecord* a = &primsA[i];
    if (Separated(boundsA[i], rangeB.all)) continue;
    for (int j = 0; j < bodyB->m_nChildren; ++j) {
      CollisionRecord* b = &primsB[j];
      if (b->m_wOwnerId == a->m_wOwnerId || b->m_cLevel == LEVEL_INACTIVE) continue;
      if (a->m_cLevel == LEVEL_INACTIVE) break;
      if (Separated(boundsA[i], boundsB[j])) continue;
      TestPair(work, a, b, 0);
      if (work->m_fScore > 0.0f && work->m_fScore > kept->m_fScore) *kept = *work;
    }
  }
}

void CollisionWorld::DetectAndResolve() {
  CollisionCandidate work{};
  CollisionCandidate kept{};
  kept.m_fScore = -1.0f;
  int resolved = 0;
  const int n = m_nBodyRecs;
  TakeAllBounds();
  m_bPassRunning = true;
  for (int i = 0; i < n; ++i) {
    CollisionRecord* a = &m_Bodies[i];
    // An inactive A, or B the same body as A, would be passed over; of the
    // later bodies only those whose bounds are near A's can touch it. The
    // pairs are read as the pass reaches them, after every earlier response.
    if (a->m_cLevel == LEVEL_INACTIVE) continue;
    // The row's words as the pass reaches them; after a response, which may
    // have changed them, read again from the next body on.
    for (int w = (i + 1) >> 6; w * 64 < n; ++w) {
      uint64_t near = m_Pairs.NearWord(i, w) & AtAndAbove(w == (i + 1) >> 6 ? (i + 1) & 63 : 0);
      while (near != 0) {
        const int j = w * 64 + std::countr_zero(near);
        near &= near - 1;
        CollisionRecord* b = &m_Bodies[j];
        if (b->m_wOwnerId == a->m_wOwnerId || b->m_cLevel == LEVEL_INACTIVE) continue;
        TestPair(&work, a, b, 1);
        if (!(work.m_fScore > 0.0f)) continue;
        Descend(a, b, &work, &kept);
        if (kept.m_fScore > 0.0f) {
          if (a->m_cLevel != 0 || b->m_cLevel != 0) {
            ErrorPrompt(397);
            m_bPassRunning = false;
            return;
          }
          ResolveCollision(&kept, resolved);
          resolved += 1;
          kept.m_fScore = -1.0f;
          near = (j & 63) == 63 ? 0 : m_Pairs.NearWord(i, w) & AtAndAbove((j & 63) + 1);
        }
      }
    }
  }
  m_bPassRunning = false;
}

namespace {

float Lo(float a, float b) { return a < b ? a : b; }
float Hi(float a, float b) { return a < b ? b : a; }

bool InRange(float v, float lo, float hi) { return v >= lo && v <= hi; }

}  // namespace

void CollisionWorld::TestSphereWall(CollisionCandidate* c, int topLevel) {
  const CollisionRecord* sphere;
  const CollisionRecord* wall;
  if (c->m_pRecA->m_cShape == SHAPE_SPHERE) {
    sphere = c->m_pRecA;
    wall = c->m_pRecB;
    if (!(wall->m_cShape & WALL_BITS)) {
      ErrorPrompt(331);
      return;
    }
    c->m_fStepB = 0.0f;
  } else {
    sphere = c->m_pRecB;
    wall = c->m_pRecA;
    c->m_fStepA = 0.0f;
  }

  int axis;
  float sigma;
  switch (wall->m_cShape) {
    case WALL_POS_Z: axis = 2; sigma = 1.0f; break;
    case WALL_POS_X: axis = 0; sigma = 1.0f; break;
    case WALL_NEG_Z: axis = 2; sigma = -1.0f; break;
    case WALL_NEG_X: axis = 0; sigma = -1.0f; break;
    case WALL_FLOOR: axis = 1; sigma = -1.0f; break;
    case WALL_CEILING: axis = 1; sigma = 1.0f; break;
    default:
      ErrorPrompt(133);
      return;
  }

  const D3DXVECTOR3& s = sphere->m_vStart;
  const D3DXVECTOR3& e = sphere->m_vEnd;
  const D3DXVECTOR3& c1 = wall->m_vStart;
  const D3DXVECTOR3& c2 = wall->m_vEnd;
  const float r = sphere->m_fRadius;
  const float plane = Axis(c2, axis);
  const float along = sigma * (Axis(e, axis) - Axis(s, axis));

  if (!topLevel && along < 0.0f) return;  // moving away from the wall
  const float f = sigma * (Axis(e, axis) - plane);
  if (f < 0.0f) c->m_fDistance = -f;
  const float p = f + r;
  if (p <= 0.0f) return;
  if (sigma * (Axis(s, axis) - plane) > 1.0f) return;

  // The end centre must lie in the wall's rectangle grown by r.
  bool inside;
  switch (wall->m_cShape) {
    case WALL_POS_Z:
      inside = InRange(e.x, c1.x - r, c2.x + r) && InRange(e.y, c1.y - r, c2.y + r);
      break;
    case WALL_POS_X:
      inside = InRange(e.z, c2.z - r, c1.z + r) && InRange(e.y, c1.y - r, c2.y + r);
      break;
    case WALL_NEG_Z:
      inside = InRange(e.x, c2.x - r, c1.x + r) && InRange(e.y, c1.y - r, c2.y + r);
      break;
    case WALL_NEG_X:
      inside = InRange(e.z, c1.z - r, c2.z + r) && InRange(e.y, c1.y - r, c2.y + r);
      break;
    default:
      // Floor and ceiling: the rectangle between the two corners, whichever
      // way its extent runs.
      inside = InRange(e.x, Lo(c1.x, c2.x) - r, Hi(c1.x, c2.x) + r) &&
               InRange(e.z, Lo(c1.z, c2.z) - r, Hi(c1.z, c2.z) + r);
      break;
  }
  if (!inside) return;

  c->m_fScore = p;
  if (!topLevel) {
    c->m_fT = along > 0.0f ? Clamp01(sigma * (plane - Axis(s, axis)) / along) : 0.0f;
  }
}
