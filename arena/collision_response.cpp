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
#include "arena/vector_axis.h"

namespace {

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
  } else if (type != TYPE_YAW_ROLL && type != TYPE_SPARE_A && type != TYPE_SPARE_B) {
    ErrorPrompt(76);
    return false;
  }
  if (record->m_cShape == SHAPE_SPHERE) {
    side.m_vStep = record->m_vEnd - record->m_vStart;
    if (side.m_fStep < 0.0f) side.m_fStep = FastLength(side.m_vStep.x, side.m_vStep.y, side.m_vStep.z);
  }
  return true;
}

// Fills both sides from the candidate and links them; false means stop.
bool TakeSides(const CollisionCandidate& candidate, ContactRecord& A, ContactRecord& B) {
  A.m_fStep = candidate.m_fStepA;
  A.m_pRecord = candidate.m_pRecA;
  B.m_fStep = candidate.m_fStepB;
  B.m_pRecord = candidate.m_pRecB;
  if (!TakeSide(A) || !TakeSide(B)) return false;
  A.m_pOther = &B;
  B.m_pOther = &A;
  return true;
}

// The shapes of a moving contact: the sphere side S, the other side W (a
// sphere or a wall) and their radii (a wall's counts as 0).
struct ContactShapes {
  ContactRecord* S;
  ContactRecord* W;
  bool spherePair;
  float r;
  float rW;
};

// Picks the sphere side and checks that the pair can be answered; false
// means stop.
bool ChooseSphereSide(ContactRecord& A, ContactRecord& B, ContactShapes* shapes) {
  ContactRecord& S = A.m_pRecord->m_cShape == SHAPE_SPHERE ? A : B;
  ContactRecord& W = *S.m_pOther;
  if (A.m_pOwner->IsStatic() && B.m_pOwner->IsStatic()) {
    ErrorPrompt(79);
    return false;
  }
  if (S.m_pRecord->m_cShape & WALL_BITS) {
    ErrorPrompt(238);
    return false;
  }
  if (S.m_pRecord->m_cShape != SHAPE_SPHERE) {
    ErrorPrompt(492);
    return false;
  }
  const float r = S.m_pRecord->m_fRadius;
  if (r <= 0.000001f) ErrorPrompt(4131);
  const bool spherePair = W.m_pRecord->m_cShape == SHAPE_SPHERE;
  if (spherePair && W.m_pRecord->m_fRadius <= 0.000001f) {
    ErrorPrompt(482);
    return false;
  }
  *shapes = {&S, &W, spherePair, r, spherePair ? W.m_pRecord->m_fRadius : 0.0f};
  return true;
}

// When in the step the two first touched. Two spheres: scaled back from the
// detected moment by how much of the start distance the overlap takes up. A
// wall: the fraction of the travel toward the plane that closes the gap.
// False means stop.
bool FindContactMoment(const CollisionCandidate& candidate, const ContactShapes& c, float* moment) {
  const CollisionRecord* s = c.S->m_pRecord;
  const CollisionRecord* w = c.W->m_pRecord;
  float t;
  if (c.spherePair) {
    const float d0 = FastDistance(&s->m_vStart, &w->m_vStart) - candidate.m_fDistance;
    if (d0 <= 0.0f) {
      t = 0.0f;
    } else {
      if (c.r + c.rW + 0.000001f < candidate.m_fDistance) ErrorPrompt(86);
      float ov = c.r + c.rW - candidate.m_fDistance;
      if (ov < 0.0f) {
        ErrorPrompt(86);
        ov = 0.0f;
      }
      t = 1.0f - ov / d0;
      if (t < 0.0f) t = 0.0f;
      t = t * candidate.m_fT;
    }
  } else {
    const int axis = WallAxis(w->m_cShape);
    if (axis < 0) {
      ErrorPrompt(84);
      return false;
    }
    const float sigma = WallSide(w->m_cShape);
    const float plane = Axis(w->m_vStart, axis);
    const float p0 = Axis(s->m_vStart, axis);
    const float p1 = Axis(s->m_vEnd, axis);
    float gap = sigma > 0.0f ? plane - p0 - c.r : p0 - plane - c.r;
    const float travel = sigma > 0.0f ? p1 - p0 : p0 - p1;
    if (gap < 0.0f) gap = 0.0f;
    t = travel == 0.0f ? 0.0f : gap / travel;
  }
  if (t < -0.01f || t > 1.01f) ErrorPrompt(271);
  if (t < 0.0f) t = 0.0f;
  if (t > 1.0f) t = 1.0f;
  *moment = t;
  return true;
}

// Where the two touched, and each side's centre at that moment. Two spheres
// touch on their line of centres, at r / (r + rW) of the way from S; a
// sphere touches a wall on its plane, one radius from the centre. Returns the
// radius sum the step parts are scaled by (r alone for a wall).
float FindContactPoint(const ContactShapes& c, float t) {
  ContactRecord& S = *c.S;
  ContactRecord& W = *c.W;
  if (c.spherePair) {
    W.m_vCentreAtContact = Lerp(W.m_pRecord->m_vStart, W.m_pRecord->m_vEnd, t);
    S.m_vCentreAtContact = Lerp(S.m_pRecord->m_vStart, S.m_pRecord->m_vEnd, t);
    for (int axis = 0; axis < 3; ++axis)
      Axis(S.m_vContact, axis) =
          (Axis(W.m_vCentreAtContact, axis) * c.r + Axis(S.m_vCentreAtContact, axis) * c.rW) / (c.rW + c.r);
    W.m_vContact = S.m_vContact;
    return c.r + c.rW;
  }
  S.m_vCentreAtContact = Lerp(S.m_pRecord->m_vStart, S.m_pRecord->m_vEnd, t);
  S.m_vContact = S.m_vCentreAtContact;
  const int axis = WallAxis(W.m_pRecord->m_cShape);
  if (axis < 0) {
    ErrorPrompt(202);
  } else {
    const float p = Axis(W.m_pRecord->m_vEnd, axis);
    Axis(S.m_vContact, axis) = p;
    Axis(S.m_vCentreAtContact, axis) = p - WallSide(W.m_pRecord->m_cShape) * c.r;
  }
  W.m_vContact = S.m_vContact;
  W.m_vCentreAtContact = S.m_vContact;
  return c.r;
}

// Reports coefficients out of range and a step vector that does not fit the
// side's step length; every one goes on.
void CheckSide(const ContactRecord& side) {
  const float friction = side.m_pOwner->GetFriction();
  if (friction <= 0.001f || static_cast<double>(friction) > 0.99) ErrorPrompt(240);
  const float restitution = side.m_pOwner->GetRestitution();
  if (restitution <= 0.0f || static_cast<double>(restitution) > 0.99) ErrorPrompt(241);
  const bool stepless =
      side.m_pOwner->IsStatic() || (side.m_pRecord->m_cShape & WALL_BITS) || side.m_fStep == 0.0f;
  if (stepless) {
    if (!IsZero(side.m_vStep)) ErrorPrompt(268);
  } else {
    if (IsZero(side.m_vStep)) ErrorPrompt(269);
  }
}

// The pair's mean friction mu and restitution e, and the share k of the
// other's bounce that a side receives.
struct PairCoefficients {
  float mu;
  float e;
  float k;
};

// False means stop: a pair without restitution, friction or size cannot be
// answered.
bool MixCoefficients(const ContactRecord& A, const ContactRecord& B, float rsum, PairCoefficients* out) {
  const float mu = (A.m_pOwner->GetFriction() + B.m_pOwner->GetFriction()) / 2.0f;
  const float e = (A.m_pOwner->GetRestitution() + B.m_pOwner->GetRestitution()) / 2.0f;
  float k = 4.0f * e;
  if (k >= 0.97f) k = 0.97f;
  if (k < 0.39f) k = 0.39f;
  if (e <= 0.0f) {
    ErrorPrompt(225);
    return false;
  }
  if (mu <= 0.0f) {
    ErrorPrompt(224);
    return false;
  }
  if (rsum <= 0.0f) {
    ErrorPrompt(223);
    return false;
  }
  *out = {mu, e, k};
  return true;
}

// A moving side's step split along the line of centres at contact: the
// normal part (less the more the step runs beside that line), the bounce
// that reverses it, and the tangent part that undoes the rest of the step.
void SplitStep(ContactRecord& side, float rsum, float e) {
  if (side.m_fStep == 0.0f) return;
  D3DXVECTOR3 n = (side.m_pOther->m_vCentreAtContact - side.m_vCentreAtContact) * (side.m_fStep / rsum);
  const D3DXVECTOR3 off = n - side.m_vStep;
  const float q = off.x * off.x + off.y * off.y + off.z * off.z;
  float f = 1.0f - (q / 2.0f) / (side.m_fStep * side.m_fStep);
  if (f < 0.0f) f = 0.0f;
  n = n * f;
  side.m_vNormalPart = n;
  side.m_vBouncePart = n * -(1.0f + e);
  side.m_vTangentPart = -(side.m_vStep - n);
}

// The normal exchange N of the pair, which also raises the frame's largest,
// and the tangent parts capped in the manner of Coulomb friction: together
// they may not exceed mu times N.
void CapFriction(ContactRecord& A, ContactRecord& B, float mu, float* maxImpulse) {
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
  if (N > *maxImpulse) *maxImpulse = N;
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
}

// Each side's own part, and between two movable objects what each receives
// from the other by their masses; then the totals. False means stop.
bool ExchangeByMass(ContactRecord& A, ContactRecord& B, const PairCoefficients& pair) {
  const float mA = A.m_pOwner->GetMass();
  const float mB = B.m_pOwner->GetMass();
  A.m_vOwnPart = A.m_vTangentPart + A.m_vBouncePart;
  B.m_vOwnPart = B.m_vTangentPart + B.m_vBouncePart;
  if (A.m_pOwner->IsMovable() && B.m_pOwner->IsMovable()) {
    if (mA <= 0.0f || mB <= 0.0f) {
      ErrorPrompt(422);
      return false;
    }
    const float toB = mA / mB;
    const float toA = mB / mA;
    const float e = pair.e, k = pair.k;
    for (int axis = 0; axis < 3; ++axis)
      Axis(B.m_vReceivedPart, axis) = -toB * Axis(A.m_vTangentPart, axis) -
                                      (1.0f - e) * k * toB * Axis(A.m_vBouncePart, axis);
    for (int axis = 0; axis < 3; ++axis)
      Axis(A.m_vReceivedPart, axis) = -toA * Axis(B.m_vTangentPart, axis) -
                                      (1.0f - e) * k * toA * Axis(B.m_vBouncePart, axis);
  }
  for (ContactRecord* side : {&A, &B})
    if (side->m_pOwner->IsMovable()) side->m_vTotal = side->m_vReceivedPart + side->m_vOwnPart;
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
  // Counted first: a call that stops at a check below counts too.
  m_nCollisions += 1;
  ContactRecord sides[2] = {};
  if (!candidate) {
    ErrorPrompt(333);
    return;
  }
  ContactRecord& A = sides[0];
  ContactRecord& B = sides[1];
  if (!TakeSides(*candidate, A, B)) return;

  if (A.m_fStep <= 0.0f && B.m_fStep <= 0.0f) {
    // A resting contact: nothing to exchange, only the overlap to undo.
    PushOutSide(A, true);
    PushOutSide(B, false);
    return;
  }

  ContactShapes shapes;
  if (!ChooseSphereSide(A, B, &shapes)) return;
  float t;
  if (!FindContactMoment(*candidate, shapes, &t)) return;
  A.m_fT = B.m_fT = t;
  A.m_fOneMinusT = B.m_fOneMinusT = 1.0f - t;
  const float rsum = FindContactPoint(shapes, t);
  CheckSide(A);
  CheckSide(B);
  for (ContactRecord* side : {&A, &B})
    if (!ComputeLever(*side)) ErrorPrompt(4134);

  PairCoefficients pair;
  if (!MixCoefficients(A, B, rsum, &pair)) return;
  SplitStep(A, rsum, pair.e);
  SplitStep(B, rsum, pair.e);
  CapFriction(A, B, pair.mu, &m_fMaxImpulse);
  if (!ExchangeByMass(A, B, pair)) return;

  // With nothing to hand over, only the push-out is left.
  if (!IsZero(A.m_vTotal) || !IsZero(B.m_vTotal)) {
    ApplyToSide(A);
    ApplyToSide(B);
  }
  PushOutSide(A, true);
  PushOutSide(B, false);
}
