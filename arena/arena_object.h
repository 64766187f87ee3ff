// The base of everything in the arena: walls, spheres, teapots and cubes.
// Apart from its destructor it has no virtual operations; the kinds are told
// apart by the type code, and what differs between them is settled once by
// each kind's constructor.
#pragma once

#include <cstdint>

#include "platform/d3dx8.h"

struct CollisionRecord;
struct ShapeNode;

// Type codes of m_cType. The wall's 236 reads as -20 in the signed byte.
constexpr int8_t TYPE_SPHERE = 1;
constexpr int8_t TYPE_TEAPOT = 2;
constexpr int8_t TYPE_CUBE = 4;
constexpr int8_t TYPE_WALL = static_cast<int8_t>(0xEC);
constexpr int8_t TYPE_UNSET = 100;
static_assert(TYPE_WALL == -20, "the wall's type code is 236 held in a signed byte");
// Codes that no kind builds, known only to the integrator and the response:
constexpr int8_t TYPE_YAW_ROLL = 10;  // turns about y and z (yaw and roll)
constexpr int8_t TYPE_REFUSED = 11;   // the integrator reports it and moves it all the same
constexpr int8_t TYPE_SPARE_A = 12;   // the response takes these two static or movable
constexpr int8_t TYPE_SPARE_B = 14;

// Flag bits of m_wFlags.
constexpr uint16_t OBJF_HIT = 0x04;
constexpr uint16_t OBJF_NEW_FRAME = 0x10;
constexpr uint16_t OBJF_NO_CARRY = 0x20;
constexpr uint16_t OBJF_RESET_MOTION = 0x40;
// The bits of one step, which every Move clears at its end.
constexpr uint16_t OBJF_STEP_BITS = OBJF_HIT | OBJF_NEW_FRAME | OBJF_NO_CARRY | OBJF_RESET_MOTION;
static_assert(OBJF_STEP_BITS == 0x74);

// The step that makes Move advance one whole frame (accepted from 9.99 to
// 10.01); a step in [0, 1] advances that fraction of a frame.
constexpr float FULL_FRAME_STEP = 10.0f;

// The next object's id: 1 at start, never reset.
extern uint16_t g_wNextObjectId;

class ArenaObject {
 public:
  ArenaObject();
  virtual ~ArenaObject();
  ArenaObject(const ArenaObject&) = delete;
  ArenaObject& operator=(const ArenaObject&) = delete;

  // Sets the world transform and draws the mesh's first subset; draws
  // nothing without a mesh.
  void Render(IDirect3DDevice8* device);

  BOOL IsRegistered() const { return m_bRegistered; }
  int8_t GetType() const { return m_cType; }
  BOOL IsStatic() const { return m_bStatic; }
  BOOL IsMovable() const { return m_bStatic == 0; }
  float GetRestitution() const { return m_fRestitution; }
  float GetFriction() const { return m_fFriction; }
  float GetMass() const { return m_fMass; }
  float GetPosX() const { return m_vPosition.x; }
  float GetPosY() const { return m_vPosition.y; }
  float GetPosZ() const { return m_vPosition.z; }
  float GetPivotX() const { return m_vPivotCopy.x; }
  float GetPivotY() const { return m_vPivotCopy.y; }
  float GetPivotZ() const { return m_vPivotCopy.z; }

  void GetWorldMatrix(D3DXMATRIX* out) const;
  void GetInverseWorldMatrix(D3DXMATRIX* out) const;

  void AddVelocity(float x, float y, float z);
  void AddSpin(float x, float y, float z);
  void AddTorque(float x, float y, float z);
  void ClearTorque() { m_fTorque = 0.0f; }
  void Push(float x, float y, float z);
  // The motion integrator: advances the object by one step.
  void Move(float step);

  int8_t m_cType;
  BYTE m_bStatic;
  BYTE m_bRegistered;
  CollisionRecord* m_pBodyRec;
  CollisionRecord* m_pPrimRec;
  ShapeNode* m_pShapes;
  BYTE m_nPrims;
  BYTE m_bSnapRecords;
  uint16_t m_wFlags;
  uint16_t m_wId;
  D3DXVECTOR3 m_vAngles;  // y: yaw in [0, 2pi); z: roll (TYPE_YAW_ROLL only); x: 0
  D3DXMATRIX m_matWorld;
  ID3DXMesh* m_pMesh;
  int8_t m_cTag;
  float m_fRestitution;
  float m_fFriction;
  float m_fMass;
  float m_fDamping;
  float m_fInertia;
  float m_fSpinFriction;
  float m_fTorque;
  D3DXVECTOR3 m_vVelocity;
  D3DXVECTOR3 m_vCarriedVelocity;
  D3DXVECTOR3 m_vPosition;
  D3DXVECTOR3 m_vSpin;
  D3DXVECTOR3 m_vCarriedSpin;
  D3DXVECTOR3 m_vPivot;
  D3DXVECTOR3 m_vPivotCopy;

  // The cosine and sine of m_fRotationYaw, kept for the next step: an
  // object that does not turn keeps its rotation frame after frame.
  float m_fRotationYaw;
  float m_fRotationCos;
  float m_fRotationSin;
};

// Copies src, transposes its upper-left 3x3 and negates the translation row
// without rotating it. The collision response relies on exactly this form:
// the 3x3 is the inverse rotation and the row the negated position.
void InvertRigidMatrix(const D3DXMATRIX* src, D3DXMATRIX* dst);
