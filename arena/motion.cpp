// The motion integrator and the frame drivers.
#include <bit>
#include <cmath>
#include <cstdint>

#include "arena/arena_object.h"
#include "arena/collision_world.h"
#include "arena/error_prompt.h"
#include "arena/float4.h"
#include "arena/frame_clock.h"
#include "arena/frame_drivers.h"
#include "arena/object_list.h"
#include "arena/vector_axis.h"
#include "arena/yaw_rotation.h"

namespace {

constexpr float kTwoPi = 6.2831855f;

// The consistency checks of a step; the step goes on after each.
void CheckStep(const ArenaObject& o, float step, bool newFrame) {
  if (o.m_bStatic) ErrorPrompt(304);
  if (o.m_cType == TYPE_REFUSED) ErrorPrompt(229);
  if (!((step >= 0.0f && step <= 1.0f) || (step >= 9.99f && step <= 10.01f))) ErrorPrompt(355);
  if (step < 9.9f && newFrame) ErrorPrompt(457);
  if (o.m_fInertia <= 0.0f) ErrorPrompt(345);
}

// The friction that brakes the spin, needed only by a hit or a new frame; a
// friction of exactly 0 would never brake, so it is reported and replaced.
float SpinFriction(const ArenaObject& o, bool hit, bool newFrame) {
  if (!hit && !newFrame) return 0.0f;
  float f = o.m_fSpinFriction;
  if (f == 0.0f) {
    ErrorPrompt(409);
    f = 0.001f;
  }
  return f;
}

// The spin carried from the last frame loses f / inertia and stops at 0:
// linear braking, so a slow spin comes to a real standstill.
void BrakeCarriedSpin(ArenaObject& o, float f) {
  float d = f / o.m_fInertia;
  if (!(d > 0.0f)) d = 0.01f;
  float& c = o.m_vCarriedSpin.y;
  if (c >= 0.0f)
    c = (c <= d) ? 0.0f : c - d;
  else
    c = (c >= -d) ? 0.0f : c + d;
}

// After a hit the frame's torque, braked by f, replaces the spin input. The
// torque itself is left as it is until the next frame clears it, so a second
// hit in the same frame turns it into spin again.
void TurnTorqueIntoSpin(ArenaObject& o, float f) {
  o.m_vSpin.y = 0.0f;
  float tau = o.m_fTorque;
  if (tau >= 0.0f) {
    tau -= f;
    if (tau < 0.0f) tau = 0.0f;
  } else {
    tau += f;
    if (tau > 0.0f) tau = 0.0f;
  }
  if (tau != 0.0f) o.m_vSpin.y += tau / o.m_fInertia;
}

// The yaw turns by the step's spin, and the spin is carried on to the next
// frame within [-200, 200].
void TurnAndCarrySpin(ArenaObject& o, float step, float dt) {
  if (step < 1.0f)
    o.m_vAngles.y += o.m_vSpin.y * dt * step;
  else
    o.m_vAngles.y += o.m_vSpin.y * dt;
  o.m_vCarriedSpin.y += o.m_vSpin.y;
  if (o.m_vCarriedSpin.y > 200.0f) o.m_vCarriedSpin.y = 200.0f;
  if (o.m_vCarriedSpin.y < -200.0f) o.m_vCarriedSpin.y = -200.0f;
}

// Wraps an angle into [0, 2pi) by repeated subtraction or addition. A value
// that is not finite becomes 0, and one so large that subtracting 2pi would
// no longer change it is first reduced, so the loops always end.
void WrapAngle(float& angle) {
  if (!std::isfinite(angle)) {
    angle = 0.0f;
    return;
  }
  if (std::fabs(angle) > 1.0e6f) angle = std::fmod(angle, kTwoPi);
  while (angle >= kTwoPi) angle -= kTwoPi;
  while (angle < 0.0f) angle += kTwoPi;
}

// Velocity and position, axis by axis. A new frame damps the velocity
// carried from the last one and adds it to the step's input; the sum moves
// the object and, unless the step is a push, is carried on as a whole.
void MoveAlongAxesInOrder(ArenaObject& o, float step, float dt, bool newFrame) {
  for (int axis = 0; axis < 3; ++axis) {
    float& v = Axis(o.m_vVelocity, axis);
    float& c = Axis(o.m_vCarriedVelocity, axis);
    float& p = Axis(o.m_vPosition, axis);
    if (newFrame && c != 0.0f) {
      if (step < 9.9f) ErrorPrompt(354);
      c = c * o.m_fDamping;
      if (c > 1000.0f) c = 1000.0f;
      if (c < -1000.0f) c = -1000.0f;
      v += c;
      c = 0.0f;
    }
    if (step < 1.0f)
      p += v * dt * step;
    else
      p += v * dt;
    if (!(o.m_wFlags & OBJF_NO_CARRY)) c += v;
  }
}

// The same with the three axes in the lanes of one Float4, each lane doing
// what its axis does, operation for operation. A new frame's step below a
// whole frame reports each carried axis, so it goes axis by axis.
void MoveAlongAxes(ArenaObject& o, float step, float dt, bool newFrame) {
  if (newFrame && step < 9.9f) {
    MoveAlongAxesInOrder(o, step, dt, newFrame);
    return;
  }
  using float4::Select;
  using float4::Splat;
  Float4 v = float4::Load3(&o.m_vVelocity.x);
  Float4 c = float4::Load3(&o.m_vCarriedVelocity.x);
  Float4 p = float4::Load3(&o.m_vPosition.x);
  if (newFrame) {
    const Int4 carried = c != Splat(0.0f);
    Float4 damped = c * Splat(o.m_fDamping);
    damped = Select(damped > Splat(1000.0f), Splat(1000.0f), damped);
    damped = Select(damped < Splat(-1000.0f), Splat(-1000.0f), damped);
    v = Select(carried, v + damped, v);
    c = Select(carried, Splat(0.0f), c);
  }
  Float4 move = v * Splat(dt);
  if (step < 1.0f) move = move * Splat(step);
  p = p + move;
  if (!(o.m_wFlags & OBJF_NO_CARRY)) c = c + v;
  float4::Store3(&o.m_vVelocity.x, v);
  float4::Store3(&o.m_vCarriedVelocity.x, c);
  float4::Store3(&o.m_vPosition.x, p);
}

// A new object's first step carries nothing into the next frame.
void DropCarriedMotion(ArenaObject& o) {
  o.m_vCarriedVelocity = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  o.m_vCarriedSpin = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

// The world matrix: the rotation (yaw, and roll for TYPE_YAW_ROLL), then the
// position in the translation row. An object with a pivot turns about it
// rather than about its origin: its position makes up for the pivot's move.
void BuildWorldMatrix(ArenaObject& o) {
  const bool pivoted = o.m_vPivotCopy != D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  D3DXVECTOR3 before;
  if (pivoted) {
    o.m_matWorld._41 = 0.0f;
    o.m_matWorld._42 = 0.0f;
    o.m_matWorld._43 = 0.0f;
    D3DXVec3TransformCoord(&before, &o.m_vPivotCopy, &o.m_matWorld);
  }
  if (o.m_cType == TYPE_YAW_ROLL) {
    D3DXMATRIX yaw, roll;
    D3DXMatrixRotationY(&yaw, o.m_vAngles.y);
    D3DXMatrixRotationZ(&roll, o.m_vAngles.z);
    D3DXMatrixMultiply(&o.m_matWorld, &yaw, &roll);
  } else {
    // The rotation depends on the yaw alone: the same bits, the same cosine
    // and sine. The rows are written whole, as D3DXMatrixRotationY would
    // leave them, and the last one once more below with the position.
    if (std::bit_cast<uint32_t>(o.m_vAngles.y) != std::bit_cast<uint32_t>(o.m_fRotationYaw)) {
      o.m_fRotationYaw = o.m_vAngles.y;
      CosSinOfYaw(o.m_fRotationYaw, &o.m_fRotationCos, &o.m_fRotationSin);
    }
    const float c = o.m_fRotationCos, s = o.m_fRotationSin;
    float4::Store(o.m_matWorld.m[0], Float4{c, 0.0f, -s, 0.0f});
    float4::Store(o.m_matWorld.m[1], Float4{0.0f, 1.0f, 0.0f, 0.0f});
    float4::Store(o.m_matWorld.m[2], Float4{s, 0.0f, c, 0.0f});
    if (pivoted) float4::Store(o.m_matWorld.m[3], Float4{0.0f, 0.0f, 0.0f, 1.0f});
    o.m_vAngles.z = 0.0f;
  }
  if (pivoted) {
    D3DXVECTOR3 after;
    D3DXVec3TransformCoord(&after, &o.m_vPivotCopy, &o.m_matWorld);
    o.m_vPosition -= (after - before);
  }
  o.m_vAngles.x = 0.0f;
  const float w = o.m_cType == TYPE_YAW_ROLL ? o.m_matWorld._44 : 1.0f;
  float4::Store(o.m_matWorld.m[3], Float4{o.m_vPosition.x, o.m_vPosition.y, o.m_vPosition.z, w});
}

// The step's inputs are used up, and only an object's first step snaps its
// records.
void EndStep(ArenaObject& o) {
  o.m_bSnapRecords = 0;
  o.m_vVelocity = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  o.m_vSpin = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  o.m_wFlags &= static_cast<uint16_t>(~OBJF_STEP_BITS);
}

}  // namespace

void ArenaObject::Move(float step) {
  const float dt = g_FrameClock.m_fSecondsPerFrame;
  const bool newFrame = (m_wFlags & OBJF_NEW_FRAME) != 0;
  const bool hit = (m_wFlags & OBJF_HIT) != 0;

  CheckStep(*this, step, newFrame);
  const float f = SpinFriction(*this, hit, newFrame);
  if (newFrame) BrakeCarriedSpin(*this, f);
  if (hit) TurnTorqueIntoSpin(*this, f);
  if (newFrame) {
    // The carried spin joins the step's spin.
    m_vSpin.y += m_vCarriedSpin.y;
    m_vCarriedSpin.y = 0.0f;
  }
  TurnAndCarrySpin(*this, step, dt);
  WrapAngle(m_vAngles.y);
  if (m_cType == TYPE_YAW_ROLL) WrapAngle(m_vAngles.z);
  MoveAlongAxes(*this, step, dt, newFrame);
  if (m_wFlags & OBJF_RESET_MOTION) DropCarriedMotion(*this);
  BuildWorldMatrix(*this);
  g_CollisionWorld.UpdateObjectRecords(this, m_pBodyRec, m_pPrimRec, m_pShapes, m_nPrims,
                                       m_bSnapRecords);
  EndStep(*this);
}

void MoveAllObjects() {
  g_ObjectList.Rewind();
  while (ArenaObject* object = g_ObjectList.Next()) {
    if (object->IsStatic()) continue;
    object->m_wFlags |= OBJF_NEW_FRAME;
    object->m_wFlags &= static_cast<uint16_t>(~OBJF_HIT);
    object->Move(FULL_FRAME_STEP);
  }
}

void ClearAllTorques() {
  g_ObjectList.Rewind();
  while (ArenaObject* object = g_ObjectList.Next()) {
    if (!object->IsStatic()) object->ClearTorque();
  }
}

void PostCollisionStep() {}
