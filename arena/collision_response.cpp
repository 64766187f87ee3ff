// The collision response, first half: validation, the contact moment and
// point, each side's normal, tangential and bounce parts, and the exchange
// by mass with friction capped. The second half (collision_application.cpp)
// hands the totals to the objects and pushes overlapping objects apart.
//
// Known properties, kept on purpose: the received part is scaled by
// (1 - e) * k, so momentum is not conserved; T sums the two sides' tangent
// momenta rather than their slip; an N of 0 or less counts as 1.
#include <cmath>
#include <initializer_list>

#include "arena/arena_object.h"
#include "arena/collision_world.h"
#include "arena/error_prompt.h"
#include "arena/fast_math.h"

namespace {

float& Axis(D3DXVECTOR3& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

bool IsZero(const D3DXVECTOR3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

D3DXVECTOR3 Lerp(const D3DXVECTOR3& start, const D3DXVECTOR3& end, float t) {
  return D3DXVECTOR3((1.0f - t) * start.x + t * end.x, (1.0f - t) * start.y + t * end.y,
                     (1.0f - t) * start.z + t * end.z);
}

// The plane axis of a wall code (0 x, 1 y, 2 z), or -1 for none of the six.
int WallAxis(int8_t shape) {
  switch (shape) {
    case WALL_POS_Z:
    case WALL_NEG_Z:
      return 2;
    case WALL_POS_X:
    case WALL_NEG_X:
      return 0;
    case WALL_FLOOR:
    case WALL_CEILING:
      return 1;
    default:
      return -1;
  }
}

// +1 for the walls that stop motion toward the positive axis, -1 otherwise.
float WallSide(int8_t shape) {
  return (shape == WALL_POS_Z || shape == WALL_POS_X || shape == WALL_CEILING) ? 1.0f : -1.0f;
}

// Validates one side and takes its owner and step; false means stop.
bool TakeSide(ContactRecord& side) {
  CollisionRecord* record = side.m_pRecord;
  if (!record) {
    ErrorPrompt(334);
    return false;
  }
  if (record->m_cLevel == 0) {
    ErrorPrompt(465);
    return false;
  }
  if (!record->m_pLink) {
    ErrorPrompt(466);
    return false;
  }
  if (record->m_cIndex < 0) {
    ErrorPrompt(467);
    return false;
  }
  side.m_pOwner = static_cast<ArenaObject*>(record->m_pLink);
  const int8_t type = side.m_pOwner->GetType();
  if (type == TYPE_WALL) {
    if (side.m_pOwner->IsMovable()) {
      ErrorPrompt(279);
      return false;
    }
  } else if (type == TYPE_SPHERE || type == TYPE_TEAPOT || type == TYPE_CUBE) {
    if (side.m_pOwner->IsStatic()) {
      ErrorPrompt(280);
      return false;
    }
  } else if (type != 10 && type != 12 && type != 14) {
    ErrorPrompt(76);
    return false;
  }
  if (record->m_cShape == SHAPE_SPHERE) {
    side.m_vStep = record->m_vEnd - record->m_vStart;
    if (side.m_fStep < 0.0f) side.m_fStep = FastLength(side.m_vStep.x, side.m_vStep.y, side.m_vStep.z);
  }
  return true;
}

}  // namespace

// The lever: the contact point carried along with a sphere to its end of
// step; for a wall, the contact point. False for a shape no rule knows.
bool ComputeLever(ContactRecord& side) {
  const CollisionRecord* record = side.m_pRecord;
  if (record->m_cShape == SHAPE_SPHERE) {
    side.m_vLever = record->m_vEnd - side.m_vCentreAtContact + side.m_vContact;
    return true;
  }
  if (IsWallCode(record->m_cShape)) {
    side.m_vLever = side.m_vContact;
    return true;
  }
  return false;
}

void CollisionWorld::ResolveCollision(CollisionCandidate* candidate, int) {
  // 1. Set-up.
  m_nCollisions += 1;
  ContactRecord sides[2] = {};
  if (!candidate) {
    ErrorPrompt(333);
    return;
  }
  ContactRecord& A = sides[0];
  ContactRecord& B = sides[1];
  A.m_fStep = candidate->m_fStepA;
  A.m_pRecord = candidate->m_pRecA;
  B.m_fStep = candidate->m_fStepB;
  B.m_pRecord = candidate->m_pRecB;
  if (!TakeSide(A) || !TakeSide(B)) return;
  A.m_pOther = &B;
  B.m_pOther = &A;

  if (A.m_fStep <= 0.0f && B.m_fStep <= 0.0f) {
    // A resting contact: no exchange, only the push-out.
    PushOutSide(A, true);
    PushOutSide(B, false);
    return;
  }

  ContactRecord& S = A.m_pRecord->m_cShape == SHAPE_SPHERE ? A : B;
  ContactRecord& W = *S.m_pOther;
  if (A.m_pOwner->IsStatic() && B.m_pOwner->IsStatic()) {
    ErrorPrompt(79);
    return;
  }
  if (S.m_pRecord->m_cShape & WALL_BITS) {
    ErrorPrompt(238);
    return;
  }
  if (S.m_pRecord->m_cShape != SHAPE_SPHERE) {
    ErrorPrompt(492);
    return;
  }
  const float r = S.m_pRecord->m_fRadius;
  if (r <= 0.000001f) ErrorPrompt(4131);
  const bool spherePair = W.m_pRecord->m_cShape == SHAPE_SPHERE;
  if (spherePair && W.m_pRecord->m_fRadius <= 0.000001f) {
    ErrorPrompt(482);
    return;
  }
  const float rW = spherePair ? W.m_pRecord->m_fRadius : 0.0f;

  // 2. Contact moment.
  float t;
  if (spherePair) {
    const float d0 = FastDistance(&S.m_pRecord->m_vStart, &W.m_pRecord->m_vStart) - candidate->m_fDistance;
    if (d0 <= 0.0f) {
      t = 0.0f;
    } else {
      if (r + rW + 0.000001f < candidate->m_fDistance) ErrorPrompt(86);
      float ov = r + rW - candidate->m_fDistance;
      if (ov < 0.0f) {
        ErrorPrompt(86);
        ov = 0.0f;
      }
      t = 1.0f - ov / d0;
      if (t < 0.0f) t = 0.0f;
      t = t * candidate->m_fT;
    }
  } else {
    const int axis = WallAxis(W.m_pRecord->m_cShape);
    if (axis < 0) {
      ErrorPrompt(84);
      return;
    }
    const float sigma = WallSide(W.m_pRecord->m_cShape);
    const float w = Axis(W.m_pRecord->m_vStart, axis);
    const float p0 = Axis(S.m_pRecord->m_vStart, axis);
    const float p1 = Axis(S.m_pRecord->m_vEnd, axis);
    float gap = sigma > 0.0f ? w - p0 - r : p0 - w - r;
    const float travel = sigma > 0.0f ? p1 - p0 : p0 - p1;
    if (gap < 0.0f) gap = 0.0f;
    t = travel == 0.0f ? 0.0f : gap / travel;
  }
  if (t < -0.01f || t > 1.01f) ErrorPrompt(271);
  if (t < 0.0f) t = 0.0f;
  if (t > 1.0f) t = 1.0f;
  A.m_fT = B.m_fT = t;
  A.m_fOneMinusT = B.m_fOneMinusT = 1.0f - t;

  // 3. Contact point.
  float rsum;
  if (spherePair) {
    W.m_vCentreAtContact = Lerp(W.m_pRecord->m_vStart, W.m_pRecord->m_vEnd, t);
    S.m_vCentreAtContact = Lerp(S.m_pRecord->m_vStart, S.m_pRecord->m_vEnd, t);
    for (int axis = 0; axis < 3; ++axis)
      Axis(S.m_vContact, axis) =
          (Axis(W.m_vCentreAtContact, axis) * r + Axis(S.m_vCentreAtContact, axis) * rW) / (rW + r);
    W.m_vContact = S.m_vContact;
    rsum = r + rW;
  } else {
    S.m_vCentreAtContact = Lerp(S.m_pRecord->m_vStart, S.m_pRecord->m_vEnd, t);
    S.m_vContact = S.m_vCentreAtContact;
    const int axis = WallAxis(W.m_pRecord->m_cShape);
    if (axis < 0) {
      ErrorPrompt(202);
    } else {
      const float p = Axis(W.m_pRecord->m_vEnd, axis);
      Axis(S.m_vContact, axis) = p;
      Axis(S.m_vCentreAtContact, axis) = p - WallSide(W.m_pRecord->m_cShape) * r;
    }
    W.m_vContact = S.m_vContact;
    W.m_vCentreAtContact = S.m_vContact;
    rsum = r;
  }

  // 4. Per-side checks; every one goes on.
  for (ContactRecord* side : {&A, &B}) {
    const float friction = side->m_pOwner->GetFriction();
    if (friction <= 0.001f || static_cast<double>(friction) > 0.99) ErrorPrompt(240);
    const float restitution = side->m_pOwner->GetRestitution();
    if (restitution <= 0.0f || static_cast<double>(restitution) > 0.99) ErrorPrompt(241);
    const bool stepless = side->m_pOwner->IsStatic() || (side->m_pRecord->m_cShape & WALL_BITS) ||
                          side->m_fStep == 0.0f;
    if (stepless) {
      if (!IsZero(side->m_vStep)) ErrorPrompt(268);
    } else {
      if (IsZero(side->m_vStep)) ErrorPrompt(269);
    }
  }

  // 5. Levers.
  for (ContactRecord* side : {&A, &B})
    if (!ComputeLever(*side)) ErrorPrompt(4134);

  // 6. Pair constants and per-side parts.
  const float mu = (A.m_pOwner->GetFriction() + B.m_pOwner->GetFriction()) / 2.0f;
  const float e = (A.m_pOwner->GetRestitution() + B.m_pOwner->GetRestitution()) / 2.0f;
  float k = 4.0f * e;
  if (k >= 0.97f) k = 0.97f;
  if (k < 0.39f) k = 0.39f;
  if (e <= 0.0f) {
    ErrorPrompt(225);
    return;
  }
  if (mu <= 0.0f) {
    ErrorPrompt(224);
    return;
  }
  if (rsum <= 0.0f) {
    ErrorPrompt(223);
    return;
  }
  for (ContactRecord* side : {&A, &B}) {
    if (side->m_fStep == 0.0f) continue;
    D3DXVECTOR3 n = (side->m_pOther->m_vCentreAtContact - side->m_vCentreAtContact) * (side->m_fStep / rsum);
    const D3DXVECTOR3 off = n - side->m_vStep;
    const float q = off.x * off.x + off.y * off.y + off.z * off.z;
    float f = 1.0f - (q / 2.0f) / (side->m_fStep * side->m_fStep);
    if (f < 0.0f) f = 0.0f;
    n = n * f;
    side->m_vNormalPart = n;
    side->m_vBouncePart = n * -(1.0f + e);
    side->m_vTangentPart = -(side->m_vStep - n);
  }

  // 7. Exchange.
  const float mA = A.m_pOwner->GetMass();
  const float mB = B.m_pOwner->GetMass();
  float N = 0.0f;
  float T = 0.0f;
  for (int axis = 0; axis < 3; ++axis) {
    const float a = A.m_pOwner->IsStatic() ? 0.0f : mA * Axis(A.m_vNormalPart, axis);
    const float b = B.m_pOwner->IsStatic() ? 0.0f : mB * Axis(B.m_vNormalPart, axis);
    N += std::fabs(a - b);
  }
  if (N <= 0.0f) N = 1.0f;
  A.m_fNormalImpulse = B.m_fNormalImpulse = N;
  for (int axis = 0; axis < 3; ++axis)
    T += std::fabs(mA * Axis(A.m_vTangentPart, axis) + mB * Axis(B.m_vTangentPart, axis));
  if (N > m_fMaxImpulse) m_fMaxImpulse = N;
  if (T != 0.0f) {
    float ratio = N * mu / T;
    if (ratio < 0.0f) {
      ratio = -ratio;
      ErrorPrompt(372);
    }
    if (ratio < 1.0f) {
      A.m_vTangentPart = A.m_vTangentPart * ratio;
      B.m_vTangentPart = B.m_vTangentPart * ratio;
    }
  }
  A.m_vOwnPart = A.m_vTangentPart + A.m_vBouncePart;
  B.m_vOwnPart = B.m_vTangentPart + B.m_vBouncePart;
  if (A.m_pOwner->IsMovable() && B.m_pOwner->IsMovable()) {
    if (mA <= 0.0f || mB <= 0.0f) {
      ErrorPrompt(422);
      return;
    }
    const float toB = mA / mB;
    const float toA = mB / mA;
    for (int axis = 0; axis < 3; ++axis)
      Axis(B.m_vReceivedPart, axis) = -toB * Axis(A.m_vTangentPart, axis) -
                                      (1.0f - e) * k * toB * Axis(A.m_vBouncePart, axis);
    for (int axis = 0; axis < 3; ++axis)
      Axis(A.m_vReceivedPart, axis) = -toA * Axis(B.m_vTangentPart, axis) -
                                      (1.0f - e) * k * toA * Axis(B.m_vBouncePart, axis);
  }
  for (ContactRecord* side : {&A, &B})
    if (side->m_pOwner->IsMovable()) side->m_vTotal = side->m_vReceivedPart + side->m_vOwnPart;

  if (!IsZero(A.m_vTotal) || !IsZero(B.m_vTotal)) {
    ApplyToSide(A);
    ApplyToSide(B);
  }
  PushOutSide(A, true);
  PushOutSide(B, false);
}
