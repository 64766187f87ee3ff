// The motion integrator and the frame drivers.
#include <cmath>

#include "arena/arena_object.h"
#include "arena/collision_world.h"
#include "arena/error_prompt.h"
#include "arena/frame_clock.h"
#include "arena/frame_drivers.h"
#include "arena/object_list.h"

namespace {

constexpr float kTwoPi = 6.2831855f;

float& Axis(D3DXVECTOR3& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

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

}  // namespace

void ArenaObject::Move(float step) {
  const float dt = g_FrameClock.m_fSecondsPerFrame;
  const bool newFrame = (m_wFlags & OBJF_NEW_FRAME) != 0;
  const bool hit = (m_wFlags & OBJF_HIT) != 0;

  // 1. Checks; the step goes on after each.
  if (m_bStatic) ErrorPrompt(304);
  if (m_cType == 11) ErrorPrompt(229);
  if (!((step >= 0.0f && step <= 1.0f) || (step >= 9.99f && step <= 10.01f))) ErrorPrompt(355);
  if (step < 9.9f && newFrame) ErrorPrompt(457);
  if (m_fInertia <= 0.0f) ErrorPrompt(345);

  // 2. Spin friction.
  float f = 0.0f;
  if (hit || newFrame) {
    f = m_fSpinFriction;
    if (f == 0.0f) {
      ErrorPrompt(409);
      f = 0.001f;
    }
  }

  // 3. The carried spin decays toward 0 by d and stops there.
  if (newFrame) {
    float d = f / m_fInertia;
    if (!(d > 0.0f)) d = 0.01f;
    float& c = m_vCarriedSpin.y;
    if (c >= 0.0f)
      c = (c <= d) ? 0.0f : c - d;
    else
      c = (c >= -d) ? 0.0f : c + d;
  }

  // 4. After a hit the torque, braked by f, replaces the spin input. The
  //    torque itself is left as it is until the next frame clears it.
  if (hit) {
    m_vSpin.y = 0.0f;
    float tau = m_fTorque;
    if (tau >= 0.0f) {
      tau -= f;
      if (tau < 0.0f) tau = 0.0f;
    } else {
      tau += f;
      if (tau > 0.0f) tau = 0.0f;
    }
    if (tau != 0.0f) m_vSpin.y += tau / m_fInertia;
  }

  // 5. The carried spin joins the step.
  if (newFrame) {
    m_vSpin.y += m_vCarriedSpin.y;
    m_vCarriedSpin.y = 0.0f;
  }

  // 6. Yaw.
  if (step < 1.0f)
    m_vAngles.y += m_vSpin.y * dt * step;
  else
    m_vAngles.y += m_vSpin.y * dt;

  // 7. The spin is carried on, within [-200, 200].
  m_vCarriedSpin.y += m_vSpin.y;
  if (m_vCarriedSpin.y > 200.0f) m_vCarriedSpin.y = 200.0f;
  if (m_vCarriedSpin.y < -200.0f) m_vCarriedSpin.y = -200.0f;

  // 8. Angle wrap.
  WrapAngle(m_vAngles.y);
  if (m_cType == 10) WrapAngle(m_vAngles.z);

  // 9. Velocity and position, axis by axis.
  for (int axis = 0; axis < 3; ++axis) {
    float& v = Axis(m_vVelocity, axis);
    float& c = Axis(m_vCarriedVelocity, axis);
    float& p = Axis(m_vPosition, axis);
    if (newFrame && c != 0.0f) {
      if (step < 9.9f) ErrorPrompt(354);
      c = c * m_fDamping;
      if (c > 1000.0f) c = 1000.0f;
      if (c < -1000.0f) c = -1000.0f;
      v += c;
      c = 0.0f;
    }
    if (step < 1.0f)
      p += v * dt * step;
    else
      p += v * dt;
    if (!(m_wFlags & OBJF_NO_CARRY)) c += v;
  }

  // 10.
  if (m_wFlags & OBJF_RESET_MOTION) {
    m_vCarriedVelocity = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    m_vCarriedSpin = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  }

  // 11-13. The world rotation, turning about the pivot when there is one.
  const bool pivoted = m_vPivotCopy != D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  D3DXVECTOR3 before;
  if (pivoted) {
    m_matWorld._41 = 0.0f;
    m_matWorld._42 = 0.0f;
    m_matWorld._43 = 0.0f;
    D3DXVec3TransformCoord(&before, &m_vPivotCopy, &m_matWorld);
  }
  D3DXMatrixIdentity(&m_matWorld);
  if (m_cType == 10) {
    D3DXMATRIX yaw, roll;
    D3DXMatrixRotationY(&yaw, m_vAngles.y);
    D3DXMatrixRotationZ(&roll, m_vAngles.z);
    D3DXMatrixMultiply(&m_matWorld, &yaw, &roll);
  } else {
    D3DXMatrixRotationY(&m_matWorld, m_vAngles.y);
    m_vAngles.z = 0.0f;
  }
  if (pivoted) {
    D3DXVECTOR3 after;
    D3DXVec3TransformCoord(&after, &m_vPivotCopy, &m_matWorld);
    m_vPosition -= (after - before);
  }

  // 14.
  m_vAngles.x = 0.0f;
  m_matWorld._41 = m_vPosition.x;
  m_matWorld._42 = m_vPosition.y;
  m_matWorld._43 = m_vPosition.z;

  // 15-16.
  g_CollisionWorld.UpdateObjectRecords(this, m_pBodyRec, m_pPrimRec, m_pShapes, m_nPrims,
                                       m_bSnapRecords);
  m_bSnapRecords = 0;
  m_vVelocity = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  m_vSpin = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  m_wFlags &= static_cast<uint16_t>(~0x74u);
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
