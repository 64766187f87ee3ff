// The collision response, second half: each movable side's total is split
// between spin and velocity and the rest of its step is run; then objects
// that still overlap are pushed apart.
#include <cmath>

#include "arena/arena_object.h"
#include "arena/collision_world.h"
#include "arena/error_prompt.h"
#include "arena/fast_math.h"
#include "arena/frame_clock.h"

namespace {

bool IsZero(const D3DXVECTOR3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

bool Finite(const D3DXVECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool BeyondLimit(const D3DXVECTOR3& v) {
  return v.x < -1000.0f || v.x > 1000.0f || v.y < -1000.0f || v.y > 1000.0f || v.z < -1000.0f ||
         v.z > 1000.0f;
}

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

void CollisionWorld::ApplyToSide(ContactRecord& side) {
  ArenaObject* object = side.m_pOwner;
  if (object->IsStatic() || IsZero(side.m_vTotal)) return;
  const float m = object->GetMass();
  const float fps = g_FrameClock.m_fFps;

  // 1. Halve while beyond +-1000. A total that is not finite cannot be
  //    brought within the limit: it is reported and this side is dropped.
  while (BeyondLimit(side.m_vTotal) || !Finite(side.m_vTotal)) {
    ErrorPrompt(375);
    if (!Finite(side.m_vTotal)) return;
    side.m_vTotal = side.m_vTotal * 0.5f;
    side.m_vOwnPart = side.m_vOwnPart * 0.5f;
    side.m_vReceivedPart = side.m_vReceivedPart * 0.5f;
  }

  // 2-4. Into object space.
  if (!ComputeLever(side)) ErrorPrompt(4136);
  D3DXMATRIX inverse;
  object->GetInverseWorldMatrix(&inverse);
  const D3DXVECTOR3 tr(inverse._41, inverse._42, inverse._43);
  inverse._41 = 0.0f;
  inverse._42 = 0.0f;
  inverse._43 = 0.0f;
  D3DXVECTOR3 L, O, R, St, Ot;
  const D3DXVECTOR3 lever = side.m_vLever + tr;
  D3DXVec3TransformCoord(&L, &lever, &inverse);
  D3DXVec3TransformCoord(&O, &side.m_vOwnPart, &inverse);
  D3DXVec3TransformCoord(&R, &side.m_vReceivedPart, &inverse);
  D3DXVec3TransformCoord(&St, &side.m_vStep, &inverse);
  D3DXVec3TransformCoord(&Ot, &side.m_pOther->m_vStep, &inverse);

  // 5. Torque about the vertical axis: the lever arm crossed with the total.
  const float px = object->GetPivotX();
  const float pz = object->GetPivotZ();
  float tau = 0.0f;
  const float arm1 = L.z - pz;
  const float force1 = m * R.x + m * O.x;
  if (arm1 != 0.0f && force1 != 0.0f) tau += force1 * arm1 * fps;
  const float arm2 = L.x - px;
  const float force2 = m * -R.z + m * -O.z;
  if (arm2 != 0.0f && force2 != 0.0f) tau += force2 * arm2 * fps;

  // 6. Spin share: 0 for a contact straight ahead of the motion, more the
  //    further the contact lies beside or behind it, at most 0.95.
  float s = 0.0f;
  D3DXVECTOR3 v(St.x, 0.0f, St.z);
  float len = FastLength(v.x, v.y, v.z);
  if (len <= 0.000001f) {
    v = D3DXVECTOR3(-Ot.x, 0.0f, -Ot.z);
    len = FastLength(v.x, v.y, v.z);
  }
  if (len > 0.000001f) {
    const D3DXVECTOR3 a(L.x - px, 0.0f, L.z - pz);
    const float la = FastLength(a.x, a.y, a.z);
    v = v * (la / len) - a;
    s = Clamp(FastLength(v.x, v.y, v.z) / 4.0f, 0.0f, 0.95f);
  }

  // 7-10.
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
  const D3DXVECTOR3& E = own->m_vEnd;
  const float r = own->m_fRadius;
  D3DXVECTOR3 P;

  if (own->m_cShape == SHAPE_SPHERE && other->m_cShape == SHAPE_SPHERE) {
    const D3DXVECTOR3 d = E - other->m_vEnd;
    const float rs = r + other->m_fRadius;
    const float dd = d.x * d.x + d.y * d.y + d.z * d.z;
    if (rs * rs - dd > 0.0f) {
      const float dist = static_cast<float>(std::sqrt(static_cast<double>(dd)));
      const float ov = rs - dist;
      if (dist <= 0.001f) {
        // Centres on top of each other: A moves +x, B back from it.
        P = isA ? D3DXVECTOR3(ov / 2.0f, 0.0f, 0.0f) : D3DXVECTOR3(-ov, 0.0f, 0.0f);
      } else {
        // A moves away by half the overlap; B, measuring again after A's
        // move, by what remains plus one per cent.
        float g = ov / dist;
        g = isA ? g * 0.5f : g * 1.01f;
        P = D3DXVECTOR3(d.x * g, 0.0f, d.z * g);
      }
    }
  } else if (own->m_cShape == SHAPE_SPHERE) {
    const D3DXVECTOR3& c2 = other->m_vEnd;
    float pen;
    switch (other->m_cShape) {
      case WALL_POS_Z: pen = E.z - c2.z + r; break;
      case WALL_POS_X: pen = E.x - c2.x + r; break;
      case WALL_NEG_Z: pen = c2.z - E.z + r; break;
      case WALL_NEG_X: pen = c2.x - E.x + r; break;
      case WALL_FLOOR: pen = c2.y - E.y + r; break;
      case WALL_CEILING: pen = E.y - c2.y + r; break;
      default:
        ErrorPrompt(343);
        return;
    }
    if (pen < 0.0f) pen = 0.0f;
    switch (other->m_cShape) {
      case WALL_POS_Z: P.z = -pen; break;
      case WALL_POS_X: P.x = -pen; break;
      case WALL_NEG_Z: P.z = pen; break;
      case WALL_NEG_X: P.x = pen; break;
      case WALL_FLOOR: P.y = pen; break;
      default: P.y = -pen; break;
    }
  }

  if (IsZero(P)) return;
  P = D3DXVECTOR3(Clamp(P.x, -2.0f, 2.0f), Clamp(P.y, -2.0f, 2.0f), Clamp(P.z, -2.0f, 2.0f));
  object->Push(P.x, P.y, P.z);
  object->m_wFlags |= OBJF_NO_CARRY;
  object->m_wFlags &= static_cast<uint16_t>(~OBJF_HIT);
  object->Move(FULL_FRAME_STEP);
}
