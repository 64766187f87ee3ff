/*
 * Builds the four kinds of arena object ready for the simulation. A movable kind lays out and
 * chains its spheres, computes its inertia, joins the object list, fills its collision records and
 * creates its mesh. A wall instead enters one rectangle, whose code follows from the signs of its
 * extent and decides where its rail is drawn. The records are filled from the shapes, so these
 * must be in place before AddToWorld runs.
 */
#include "arena/object_kinds.h"

#include "arena/collision_world.h"
#include "arena/error_prompt.h"
#include "arena/frame_clock.h"
#include "arena/object_list.h"

#include <cmath>

namespace {

// Enters the object in the list. Only an object that the list took counts as
// registered: one refused by a full list stays out of the collision pass.
void Register(ArenaObject* object) {
  if (g_ObjectList.Add(object) == 0) object->m_bRegistered = 1;
}

// Chains nodes [first, last] in order and makes the first the object's shapes.
void Chain(ArenaObject* object, SphereNode* nodes, int first, int last) {
  for (int i = first; i < last; ++i) nodes[i].m_pNext = &nodes[i + 1];
  nodes[last].m_pNext = nullptr;
  // The chain points into the object's own array, so it holds only while the object stays at its
  // address.
  object->m_pShapes = &nodes[first];
}

void SetSphere(SphereNode& node, float x, float z, float radius) {
  node.m_vCenter = D3DXVECTOR3(x, 0.0f, z);
  node.m_fRadius = radius;
}

// The records of a movable kind: a bounding sphere and one sphere primitive
// per chained node, in chain order.
void EnterSpheres(ArenaObject* object, const SphereNode& bounding, int8_t bodyIndex, bool indexPrims) {
  CollisionRecord* body = g_CollisionWorld.BeginEntry(object, 54, 55);
  if (!body) return;
  body->m_cIndex = bodyIndex;
  body->m_cShape = SHAPE_SPHERE;
  body->m_fRadius = bounding.m_fRadius;
  int8_t index = 0;
  // Both the chain and m_nPrims bound the loop, so m_nPrims must be set first. The teapot and cube
  // chains start at element 1, which keeps the bounding sphere out of the primitives.
  for (ShapeNode* node = object->m_pShapes; node && index < object->m_nPrims; node = node->m_pNext) {
    CollisionRecord* prim = g_CollisionWorld.AddPrimitive(object, body);
    prim->m_cIndex = indexPrims ? index : 0;
    prim->m_cShape = SHAPE_SPHERE;
    prim->m_fRadius = static_cast<SphereNode*>(node)->m_fRadius;
    ++index;
  }
}

void FinishMovable(ArenaObject* object, HRESULT meshResult, long meshCheck) {
  if (meshResult != S_OK) ErrorPrompt(meshCheck);
  // OBJF_NO_CARRY keeps only the velocity from being carried; a step still carries its spin, so
  // OBJF_RESET_MOTION is needed to clear that too.
  object->m_wFlags |= OBJF_NO_CARRY;
  object->m_wFlags |= OBJF_RESET_MOTION;
}

}  // namespace

// ---- sphere -------------------------------------------------------------------

SphereObject::SphereObject(float x, float z, int) {
  m_cType = TYPE_SPHERE;
  m_fMass = 1.0f;
  m_fRadius = 0.75f;
  SetSphere(m_Spheres[0], 0.0f, 0.0f, m_fRadius);
  Chain(this, m_Spheres, 0, 0);
  m_vPivotCopy = m_vPivot;
  ComputeInertia();
  Register(this);
  m_vPosition = D3DXVECTOR3(x, 0.0f, z);
  AddToWorld();
  FinishMovable(this, D3DXCreateSphere(g_FrameClock.m_pDevice, 0.75f, 8, 8, &m_pMesh, nullptr), 4436);
}

void SphereObject::AddToWorld() {
  if (m_cType != TYPE_SPHERE) ErrorPrompt(4117);
  m_nPrims = 1;
  EnterSpheres(this, m_Spheres[0], 0, false);
}

void SphereObject::ComputeInertia() {
  const float r = m_Spheres[0].m_fRadius;
  // Needs the mass and the sphere set beforehand: 0.4 * 1 * 0.75 * 0.75 = 0.225.
  m_fInertia = 0.4f * m_fMass * (r * r);
}

// ---- teapot -------------------------------------------------------------------

TeapotObject::TeapotObject(float x, float z, int) {
  m_cType = TYPE_TEAPOT;
  m_fMass = 1.0f;
  m_fScale = 1.0f;
  const float s = m_fScale;
  // At scale 1 the bounding radius 2 covers the spout, reaching 1.5 + 0.2 = 1.7, and the handle,
  // reaching about 1.57.
  SetSphere(m_Spheres[0], 0.0f, 0.0f, 2.0f * s);
  SetSphere(m_Spheres[1], 0.0f, 0.0f, s);
  SetSphere(m_Spheres[2], 1.1f * s, 0.0f, s / 3.0f);
  SetSphere(m_Spheres[3], 1.5f * s, 0.0f, s / 5.0f);
  SetSphere(m_Spheres[4], -1.1f * s, 0.0f, s / 6.0f);
  SetSphere(m_Spheres[5], -1.4f * s, 0.0f, s / 6.0f);
  Chain(this, m_Spheres, 1, 5);
  m_vPivotCopy = m_vPivot;
  ComputeInertia();
  Register(this);
  m_vPosition = D3DXVECTOR3(x, 0.0f, z);
  AddToWorld();
  FinishMovable(this, D3DXCreateTeapot(g_FrameClock.m_pDevice, &m_pMesh, nullptr), 4433);
}

void TeapotObject::AddToWorld() {
  if (m_cType != TYPE_TEAPOT) ErrorPrompt(4430);
  m_nPrims = 5;
  EnterSpheres(this, m_Spheres[0], -1, true);
}

void TeapotObject::ComputeInertia() {
  m_fInertia = 0.4f * m_fMass * (m_fScale * m_fScale);
  // The 2.5 cancels the 0.4, leaving about mass times scale squared: 1.0 here.
  m_fInertia = m_fInertia * 2.5f;
}

// ---- cube ---------------------------------------------------------------------

CubeObject::CubeObject(float x, float z, int) {
  m_cType = TYPE_CUBE;
  m_fMass = 1.0f;
  m_fSide = 2.0f;
  const float s = m_fSide;
  SetSphere(m_Spheres[0], 0.0f, 0.0f, s);
  SetSphere(m_Spheres[1], 0.0f, 0.0f, 0.55f * s);
  // The diagonals (+x, +z), (+x, -z), (-x, -z), (-x, +z): a sphere reaching
  // toward the corner, then a small one in it.
  const float signs[4][2] = {{1.0f, 1.0f}, {1.0f, -1.0f}, {-1.0f, -1.0f}, {-1.0f, 1.0f}};
  for (int d = 0; d < 4; ++d) {
    // For side 2 this centre lies 0.672 out on both axes with radius 0.344, reaching about 1.29
    // along the diagonal; the small sphere reaches about 1.39 of the corner's 1.41.
    SetSphere(m_Spheres[2 + 2 * d], signs[d][0] * 0.336f * s, signs[d][1] * 0.336f * s, 0.172f * s);
    SetSphere(m_Spheres[3 + 2 * d], signs[d][0] * 0.464f * s, signs[d][1] * 0.464f * s, 0.04f * s);
  }
  Chain(this, m_Spheres, 1, 9);
  m_vPivotCopy = m_vPivot;
  ComputeInertia();
  Register(this);
  m_vPosition = D3DXVECTOR3(x, 0.0f, z);
  AddToWorld();
  FinishMovable(this, D3DXCreateBox(g_FrameClock.m_pDevice, s, s, s, &m_pMesh, nullptr), 4439);
}

void CubeObject::AddToWorld() {
  if (m_cType != TYPE_CUBE) ErrorPrompt(4430);
  m_nPrims = 9;
  EnterSpheres(this, m_Spheres[0], 0, false);
}

// With mass 1 and side 2 this gives 16 / 12, about 1.33.
void CubeObject::ComputeInertia() {
  // The fourth power of the side, not its square.
  m_fInertia = m_fMass * (m_fSide * m_fSide * m_fSide * m_fSide) / 12.0f;
}

// ---- wall ---------------------------------------------------------------------

namespace {

// The wall code from the extent; later matches override earlier ones, and
// each inconsistency is reported while the code stands.
int8_t WallCode(const D3DXVECTOR3& e) {
  // For an upright wall z is tested after x, so it wins: (4, 3, -4) first gets WALL_POS_Z with
  // report 4153, then WALL_POS_X with report 4156.
  int8_t code = 0;
  if (e.y != 0.0f) {
    if (e.y < 0.0f) ErrorPrompt(4152);
    if (e.x > 0.0f) {
      code = WALL_POS_Z;
      if (e.z != 0.0f) ErrorPrompt(4153);
    }
    if (e.x < 0.0f) {
      code = WALL_NEG_Z;
      if (e.z != 0.0f) ErrorPrompt(4154);
    }
    if (e.z > 0.0f) {
      code = WALL_NEG_X;
      if (e.x != 0.0f) ErrorPrompt(4155);
    }
    if (e.z < 0.0f) {
      code = WALL_POS_X;
      if (e.x != 0.0f) ErrorPrompt(4156);
    }
  } else {
    // A flat extent takes its code from the sign of z alone; with z also 0 the code stays 0.
    if (e.z > 0.0f) {
      code = WALL_CEILING;
      if (e.x < 0.0f) ErrorPrompt(4157);
    }
    if (e.z < 0.0f) {
      code = WALL_FLOOR;
      if (e.x < 0.0f) ErrorPrompt(4158);
    }
  }
  return code;
}

}  // namespace

WallObject::WallObject(float x, float y, float z, float dx, float dy, float dz, int tag) {
  m_cType = TYPE_WALL;
  m_bStatic = 1;
  m_fMass = 100000.0f;
  Register(this);
  m_vPosition = D3DXVECTOR3(x, y, z);
  m_WallNode.m_vCenter = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  m_WallNode.m_vExtent = D3DXVECTOR3(dx, dy, dz);
  if (tag < -128 || tag > 127) ErrorPrompt(4162);
  // Keeps the low eight bits, so after the report a tag of 200 is stored as -56.
  m_cTag = static_cast<int8_t>(static_cast<uint8_t>(tag & 0xFF));
  // Needs m_vPosition and the extent, from which it computes the record's two corners.
  AddToWorld();

  // MoveAllObjects skips static objects, so the matrix is filled here and not left to a step.
  D3DXMatrixIdentity(&m_matWorld);
  m_matWorld._41 = x;
  m_matWorld._42 = y;
  m_matWorld._43 = z;
  // Without a body record the code is 0, which leads to the default case and no mesh.
  const int8_t code = m_pBodyRec ? m_pBodyRec->m_cShape : 0;
  float w, h = 0.5f, d;
  switch (code) {
    case WALL_POS_Z:
      // The box mesh is centred on its origin, so it goes to the middle of the extent: x = 5 with
      // dx = -10 gives centre 0 and width 10.
      m_matWorld._41 = x + dx / 2.0f;
      m_matWorld._43 = z + 0.9f;
      w = std::fabs(dx);
      d = 0.5f;
      break;
    case WALL_POS_X:
      m_matWorld._41 = x + 0.9f;
      m_matWorld._43 = z + dz / 2.0f;
      w = 0.5f;
      d = std::fabs(dz);
      break;
    case WALL_NEG_Z:
      m_matWorld._41 = x + dx / 2.0f;
      m_matWorld._43 = z - 0.9f;
      w = std::fabs(dx);
      d = 0.5f;
      break;
    case WALL_NEG_X:
      m_matWorld._41 = x - 0.9f;
      m_matWorld._43 = z + dz / 2.0f;
      w = 0.5f;
      d = std::fabs(dz);
      break;
    default:
      ErrorPrompt(4441);  // no rail for a floor, a ceiling or no code
      w = d = 0.0f;
      break;
  }
  if (w > 0.0f && D3DXCreateBox(g_FrameClock.m_pDevice, w, h, d, &m_pMesh, nullptr) != S_OK)
    ErrorPrompt(4440);
  m_wFlags |= OBJF_NO_CARRY;
  m_wFlags |= OBJF_RESET_MOTION;
}

void WallObject::AddToWorld() {
  if (m_cType != TYPE_WALL) ErrorPrompt(4149);
  m_nPrims = 1;
  CollisionRecord* body = g_CollisionWorld.BeginEntry(this, 4150, 4151);
  if (!body) return;
  body->m_cIndex = 0;
  body->m_cShape = WallCode(m_WallNode.m_vExtent);
  body->m_vStart = m_vPosition + m_WallNode.m_vCenter;
  body->m_vEnd = body->m_vStart + m_WallNode.m_vExtent;
  body->m_fRadius = 0.0f;
  CollisionRecord* prim = g_CollisionWorld.AddPrimitive(this, body);
  // The primitive shares the body's geometry but keeps its own link, level, child count and owner.
  // They are saved first because the whole-record copy overwrites them.
  const CollisionRecord common = *prim;
  *prim = *body;
  prim->m_pLink = common.m_pLink;
  prim->m_cLevel = common.m_cLevel;
  prim->m_nChildren = common.m_nChildren;
  prim->m_cOwnerType = common.m_cOwnerType;
  prim->m_wOwnerId = common.m_wOwnerId;
}
