/*
 * Gives each arena object its default physics values and an id, draws it, and collects changes to
 * its motion. The Add methods and Push alter only velocity, spin and torque; the position stays as
 * it is until Move runs, so a caller wanting an immediate effect calls Move afterwards.
 */
#include "arena/arena_object.h"

#include <utility>

#include "arena/error_prompt.h"
#include "arena/frame_clock.h"

uint16_t g_wNextObjectId = 1;

ArenaObject::ArenaObject()
    : m_cType(TYPE_UNSET),
      m_bStatic(0),
      m_bRegistered(0),
      m_pBodyRec(nullptr),
      m_pPrimRec(nullptr),
      m_pShapes(nullptr),
      m_nPrims(0),
      m_bSnapRecords(1),
      m_wFlags(0),
      m_wId(0),
      m_pMesh(nullptr),
      m_cTag(0),
      m_fRestitution(0.3125f),
      m_fFriction(0.2f),
      m_fMass(1.0f),
      m_fDamping(0.998f),
      m_fInertia(0.04f),
      m_fSpinFriction(0.001f),
      m_fTorque(0.0f),
      m_fRotationYaw(0.0f),
      m_fRotationCos(1.0f),
      m_fRotationSin(0.0f) {
  D3DXMatrixIdentity(&m_matWorld);
  m_vPivotCopy = m_vPivot;
  m_wId = g_wNextObjectId;
  // The sum is an int, brought back to 16 bits: 65535 is followed by 0.
  g_wNextObjectId = static_cast<uint16_t>(g_wNextObjectId + 1);
}

ArenaObject::~ArenaObject() {
  if (m_pMesh) {
    m_pMesh->Release();
    m_pMesh = nullptr;
  }
}

void ArenaObject::Render(IDirect3DDevice8* device) {
  if (!m_pMesh) return;
  device->SetTransform(D3DTS_WORLD, &m_matWorld);
  m_pMesh->DrawSubset(0);
}

void ArenaObject::GetWorldMatrix(D3DXMATRIX* out) const {
  if (!out) {
    ErrorPrompt(4444);
    return;
  }
  *out = m_matWorld;
}

void ArenaObject::GetInverseWorldMatrix(D3DXMATRIX* out) const {
  if (!out) {
    ErrorPrompt(4444);
    return;
  }
  InvertRigidMatrix(&m_matWorld, out);
}

void InvertRigidMatrix(const D3DXMATRIX* src, D3DXMATRIX* dst) {
  *dst = *src;
  std::swap(dst->_12, dst->_21);
  std::swap(dst->_13, dst->_31);
  std::swap(dst->_23, dst->_32);
  // Add this row to a point before rotating it, as IntoObjectSpace does. A position of (3, 0, 5)
  // gives (-3, 0, -5).
  dst->_41 = -src->_41;
  dst->_42 = -src->_42;
  dst->_43 = -src->_43;
}

void ArenaObject::AddVelocity(float x, float y, float z) {
  m_vVelocity.x += x;
  m_vVelocity.y += y;
  m_vVelocity.z += z;
}

void ArenaObject::AddSpin(float x, float y, float z) {
  m_vSpin.x += x;
  // The limit is tested before the addition, so one accepted addition may
  // carry the sum past it; a change back toward zero is always taken.
  float s = m_vSpin.y + m_vCarriedSpin.y;
  // Carried spin counts toward the limit though only m_vSpin changes: 5.2 with 10 carried refuses
  // 0.05 but takes -0.05.
  if (y >= 0.0f) {
    if (s <= 15.0f) m_vSpin.y += y;
  } else {
    if (s >= -15.0f) m_vSpin.y += y;
  }
  m_vSpin.z += z;
}

void ArenaObject::AddTorque(float, float y, float) { m_fTorque += y; }

namespace {

// A carried component that the push opposes is reduced by it, never past 0.
void ReduceOpposed(float p, float fps, float& c) {
  if (p < 0.0f && c > 0.0f) {
    // With c = 3 and p = -0.1, 20 fps leaves 1, while 60 fps would give -3 and so stops at 0.
    c += p * fps;
    if (c < 0.0f) c = 0.0f;
  } else if (p > 0.0f && c < 0.0f) {
    c += p * fps;
    if (c > 0.0f) c = 0.0f;
  }
}

}  // namespace

void ArenaObject::Push(float x, float y, float z) {
  const float fps = g_FrameClock.m_fFps;
  // The arguments are a displacement for one frame; 0.5 at 60 fps becomes a velocity of 30 per
  // second.
  AddVelocity(x * fps, y * fps, z * fps);
  ReduceOpposed(x, fps, m_vCarriedVelocity.x);
  ReduceOpposed(y, fps, m_vCarriedVelocity.y);
  ReduceOpposed(z, fps, m_vCarriedVelocity.z);
}
