// The collision response, second half: each movable side's total is split
// between spin and velocity and the rest of its step is run; then objects
// that still overlap are pushed apart.
#include <cmath>

#include "arena/arena_object.h"
#include "arena/collision_world.h"
#include "arena/error_prompt.h"
#include "arena/fast_math.h"
#include "arena/frame_clock.h"
#include "arena/transform_point.h"
#include "arena/vector_axis.h"

namespace {

bool Finite(const D3DXVECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool BeyondLimit(const D3DXVECTOR3& v) {
  return v.x < -1000.0f || v.x > 1000.0f || v.y < -1000.0f || v.y > 1000.0f || v.z < -1000.0f ||
         v.z > 1000.0f;
}

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Halves the total and its two parts while it is beyond +-1000. A total that
// is not finite cannot be brought within the limit: it is reported and the
// side is dropped (false).
bool BringWithinLimit(ContactRecord& side) {
  while (BeyondLimit(side.m_vTotal) || !Finite(side.m_vTotal)) {
    ErrorPrompt(375);
    if (!Finite(side.m_vTotal)) return false;
    side.m_vTotal = side.m_vTotal * 0.5f;
    side.m_vOwnPart = side.m_vOwnPart * 0.5f;
    side.m_vReceivedPart = side.m_vReceivedPart * 0.5f;
  }
  return true;
}

// A side's lever, parts and steps in the object space of its object.
struct ObjectSpaceSide {
  D3DXVECTOR3 L;   // the lever point relative to the object's origin
  D3DXVECTOR3 O;   // own part
  D3DXVECTOR3 R;   // received part
  D3DXVECTOR3 St;  // this side's step
  D3DXVECTOR3 Ot;  // the other side's step
};

// The inverse world matrix is the transposed rotation with the negated
// position, not rotated, in its translation row: the position is taken out
// and applied to the lever point itself, which leaves a pure rotation.
ObjectSpaceSide IntoObjectSpace(const ContactRecord& side) {
  D3DXMATRIX inverse;
  side.m_pOwner->GetInverseWorldMatrix(&inverse);
  const D3DXVECTOR3 tr(inverse._41, inverse._42, inverse._43);
  inverse._41 = 0.0f;
  inverse._42 = 0.0f;
  inverse._43 = 0.0f;
  ObjectSpaceSide o;
  const D3DXVECTOR3 lever = side.m_vLever + tr;
  const MatrixRows rows(inverse);
  TransformPoint(&o.L, lever, rows);
  TransformPoint(&o.O, side.m_vOwnPart, rows);
  TransformPoint(&o.R, side.m_vReceivedPart, rows);
  TransformPoint(&o.St, side.m_vStep, rows);
  TransformPoint(&o.Ot, side.m_pOther->m_vStep, rows);
  return o;
}

// The torque about the vertical axis: the lever arm crossed with the total,
// as two terms, each only when both its arm and its force are non-zero.
float TorqueAboutVertical(const ObjectSpaceSide& o, float m, float px, float pz, float fps) {
  float tau = 0.0f;
  const float arm1 = o.L.z - pz;
  const float force1 = m * o.R.x + m * o.O.x;
  if (arm1 != 0.0f && force1 != 0.0f) tau += force1 * arm1 * fps;
  const float arm2 = o.L.x - px;
  const float force2 = m * -o.R.z + m * -o.O.z;
  if (arm2 != 0.0f && force2 != 0.0f) tau += force2 * arm2 * fps;
  return tau;
}

// The share of the total that becomes spin: 0 for a contact straight ahead
// of the motion, more the further the contact lies beside or behind it, at
// most 0.95. A side that did not move measures against the other's step
// reversed.
float SpinShare(const ObjectSpaceSide& o, float px, float pz) {
  D3DXVECTOR3 v(o.St.x, 0.0f, o.St.z);
  float len = FastLength(v.x, v.y, v.z);
  if (len <= 0.000001f) {
    v = D3DXVECTOR3(-o.Ot.x, 0.0f, -o.Ot.z);
    len = FastLength(v.x, v.y, v.z);
  }
  if (!(len > 0.000001f)) return 0.0f;
  const D3DXVECTOR3 a(o.L.x - px, 0.0f, o.L.z - pz);
  const float la = FastLength(a.x, a.y, a.z);
  v = v * (la / len) - a;
  return Clamp(FastLength(v.x, v.y, v.z) / 4.0f, 0.0f, 0.95f);
}

// The push that ends the overlap of two spheres. Side A moves away by half
// the overlap; side B, measuring again after A's move, by what remains plus
// one per cent, which leaves a small gap.
D3DXVECTOR3 SpherePushOut(const CollisionRecord& own, const CollisionRecord& other, bool isA) {
  const D3DXVECTOR3 d = own.m_vEnd - other.m_vEnd;
  const float rs = own.m_fRadius + other.m_fRadius;
  const float dd = d.x * d.x + d.y * d.y + d.z * d.z;
  if (!(rs * rs - dd > 0.0f)) return D3DXVECTOR3();
  const float dist = static_cast<float>(std::sqrt(static_cast<double>(dd)));
  const float ov = rs - dist;
  // Centres on top of each other: A moves +x, B back from it.
  if (dist <= 0.001f) return isA ? D3DXVECTOR3(ov / 2.0f, 0.0f, 0.0f) : D3DXVECTOR3(-ov, 0.0f, 0.0f);
  float g = ov / dist;
  g = isA ? g * 0.5f : g * 1.01f;
  return D3DXVECTOR3(d.x * g, 0.0f, d.z * g);
}

// The push back out of a wall by how far the sphere's surface lies beyond
// its plane. False for a wall code none of the six.
bool WallPushOut(const CollisionRecord& own, const CollisionRecord& wall, D3DXVECTOR3* P) {
  const D3DXVECTOR3& E = own.m_vEnd;
  const D3DXVECTOR3& c2 = wall.m_vEnd;
  const float r = own.m_fRadius;
  float pen;
  switch (wall.m_cShape) {
    case WALL_POS_Z: pen = E.z - c2.z + r; break;
    case WALL_POS_X: pen = E.x - c2.x + r; break;
    case WALL_NEG_Z: pen = c2.z - E.z + r; break;
    case WALL_NEG_X: pen = c2.x - E.x + r; break;
    case WALL_FLOOR: pen = c2.y - E.y + r; break;
    case WALL_CEILING: pen = E.y - c2.y + r; break;
    default:
      return false;
  }
  if (pen < 0.0f) pen = 0.0f;
  switch (wall.m_cShape) {
    case WALL_POS_Z: P->z = -pen; break;
    case WALL_POS_X: P->x = -pen; break;
    case WALL_NEG_Z: P->z = pen; break;
    case WALL_NEG_X: P->x = pen; break;
    case WALL_FLOOR: P->y = pen; break;
    default: P->y = -pen; break;
  }
  return true;
}

}  // namespace

void CollisionWorld::ApplyToSide(ContactRecord& side) {
  ArenaObject* object = side.m_pOwner;
  if (object->IsStatic() || IsZero(side.m_vTotal)) return;
  const float m = object->GetMass();
  const float fps = g_FrameClock.m_fFps;
  if (!BringWithinLimit(side)) return;
  if (!ComputeLever(side)) ErrorPrompt(4136);
  const ObjectSpaceSide o = IntoObjectSpace(side);
  const float px = object->GetPivotX();
  const float pz = object->GetPivotZ();
  const float tau = TorqueAboutVertical(o, m, px, pz, fps);
  const float s = SpinShare(o, px, pz);

  // The total is a displacement per frame: as velocity it is per second.
  // The integrator then runs the rest of the frame from the contact on, with
  // the torque turned into spin; the added velocity is carried on.
  object->AddTorque(0.0f, s * tau, 0.0f);
  const float share = (1.0f - s) * fps;
  object->AddVelocity(share * side.m_vTotal.x, share * side.m_vTotal.y, share * side.m_vTotal.z);
  object->m_wFlags |= OBJF_HIT;
  object->Move(side.m_fOneMinusT);
}

void CollisionWorld::PushOutSide(ContactRecord& side, bool isA) {
  ArenaObject* object = side.m_pOwner;
  if (object->IsStatic()) return;
  const CollisionRecord* own = side.m_pRecord;
  const CollisionRecord* other = side.m_pOther->m_pRecord;
  D3DXVECTOR3 P;
  if (own->m_cShape == SHAPE_SPHERE && other->m_cShape == SHAPE_SPHERE) {
    P = SpherePushOut(*own, *other, isA);
  } else if (own->m_cShape == SHAPE_SPHERE && !WallPushOut(*own, *other, &P)) {
    ErrorPrompt(343);
    return;
  }

  // The object moves by P at once; the push does not become lasting
  // velocity, and at most 2 a component is undone per call.
  if (IsZero(P)) return;
  P = D3DXVECTOR3(Clamp(P.x, -2.0f, 2.0f), Clamp(P.y, -2.0f, 2.0f), Clamp(P.z, -2.0f, 2.0f));
  object->Push(P.x, P.y, P.z);
  object->m_wFlags |= OBJF_NO_CARRY;
  object->m_wFlags &= static_cast<uint16_t>(~OBJF_HIT);
  object->Move(FULL_FRAME_STEP);
}
