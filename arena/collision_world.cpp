#include "arena/collision_world.h"

#include <functional>

#include "arena/arena_object.h"
#include "arena/error_prompt.h"
#include "arena/shape_node.h"
#include "arena/transform_point.h"

CollisionWorld::CollisionWorld()
    : m_nBodyRecs(0),
      m_nPrimRecs(0),
      m_Bodies{},
      m_Prims{},
      m_nCollisions(0),
      m_fMaxImpulse(0.0f),
      m_BodyBounds{},
      m_PrimBounds{},
      m_Pairs{},
      m_bPassRunning(false),
      m_nMoved(0),
      m_Moved{} {}

CollisionRecord* CollisionWorld::BeginEntry(ArenaObject* object, long bodiesFull, long primsFull) {
  bool fits = true;
  if (m_nBodyRecs + 1 > kMaxBodies) {
    ErrorPrompt(bodiesFull);
    fits = false;
  }
  if (m_nPrimRecs + object->m_nPrims > kMaxPrims) {
    ErrorPrompt(primsFull);
    fits = false;
  }
  if (!fits) {
    // Nothing is written past the tables: the object stays without records
    // and, unregistered, is never refreshed or tested.
    object->m_pBodyRec = nullptr;
    object->m_pPrimRec = nullptr;
    object->m_nPrims = 0;
    object->m_bRegistered = 0;
    return nullptr;
  }
  CollisionRecord* body = &m_Bodies[m_nBodyRecs];
  object->m_pBodyRec = body;
  body->m_pLink = &m_Prims[m_nPrimRecs];
  if (object->m_bRegistered) {
    body->m_cLevel = 0;
    object->m_bSnapRecords = 1;
  } else {
    body->m_cLevel = LEVEL_INACTIVE;
  }
  body->m_nChildren = 0;
  body->m_cOwnerType = object->m_cType;
  body->m_wOwnerId = object->m_wId;
  m_nBodyRecs += 1;
  object->m_pPrimRec = &m_Prims[m_nPrimRecs];
  return body;
}

CollisionRecord* CollisionWorld::AddPrimitive(ArenaObject* object, CollisionRecord* body) {
  CollisionRecord* prim = &m_Prims[m_nPrimRecs];
  prim->m_pLink = object;
  prim->m_cLevel = object->m_cType;
  prim->m_nChildren = 1;
  prim->m_cOwnerType = object->m_cType;
  prim->m_wOwnerId = object->m_wId;
  m_nPrimRecs += 1;
  body->m_nChildren += 1;
  return prim;
}

bool CollisionWorld::IsUsedBody(const CollisionRecord* record) const {
  std::less<const CollisionRecord*> before;
  return !before(record, m_Bodies) && before(record, m_Bodies + m_nBodyRecs);
}

bool CollisionWorld::IsUsedPrimRange(const CollisionRecord* first, int count) const {
  std::less<const CollisionRecord*> before;
  if (before(first, m_Prims) || !before(first, m_Prims + m_nPrimRecs)) return false;
  return count <= (m_Prims + m_nPrimRecs) - first;
}

namespace {

// Starts a new sweep: a sphere's start becomes its end.
void NewSweep(CollisionRecord* record, long unknownShape) {
  if (record->m_cShape == SHAPE_SPHERE)
    record->m_vStart = record->m_vEnd;
  else if (!IsWallCode(record->m_cShape))
    ErrorPrompt(unknownShape);
}

}  // namespace

namespace {

// The refresh of an object whose records are all spheres, as nearly every
// object's are: in one pass over the records, each record's new sweep, its
// end and its snap. A shape chain shorter than the records is reported as in
// the general refresh, after every record has started its sweep.
void RefreshSpheres(ArenaObject* object, CollisionRecord* body, CollisionRecord* prim, ShapeNode* shape,
                    int count, int snap) {
  const bool newFrame = (object->m_wFlags & OBJF_NEW_FRAME) != 0;
  if (newFrame) body->m_vStart = body->m_vEnd;
  body->m_vEnd = D3DXVECTOR3(object->GetPosX(), object->GetPosY(), object->GetPosZ());
  const MatrixRows world(object->m_matWorld);
  ShapeNode* node = shape;
  for (int i = 0; i < count; ++i) {
    CollisionRecord* record = &prim[i];
    if (!node) {
      if (newFrame)
        for (int k = i; k < count; ++k) prim[k].m_vStart = prim[k].m_vEnd;
      ErrorPrompt(302);
      return;
    }
    if (newFrame) record->m_vStart = record->m_vEnd;
    TransformPoint(&record->m_vEnd, node->m_vCenter, world);
    if (snap) record->m_vStart = record->m_vEnd;
    node = node->m_pNext;
  }
  if (snap) body->m_vStart = body->m_vEnd;
}

bool AllSpheres(const CollisionRecord* body, const CollisionRecord* prim, int count) {
  bool all = body->m_cShape == SHAPE_SPHERE;
  for (int i = 0; i < count; ++i) all &= prim[i].m_cShape == SHAPE_SPHERE;
  return all;
}

// The refresh proper, on records known to lie within the tables.
void RefreshRecords(ArenaObject* object, CollisionRecord* body, CollisionRecord* prim, ShapeNode* shape,
                    int count, int snap) {
  if (AllSpheres(body, prim, count)) {
    RefreshSpheres(object, body, prim, shape, count, snap);
    return;
  }
  if (object->m_wFlags & OBJF_NEW_FRAME) {
    NewSweep(body, 4122);
    for (int i = 0; i < count; ++i) NewSweep(&prim[i], 4123);
  }

  if (body->m_cShape == SHAPE_SPHERE)
    body->m_vEnd = D3DXVECTOR3(object->GetPosX(), object->GetPosY(), object->GetPosZ());
  else if (!IsWallCode(body->m_cShape))
    ErrorPrompt(4119);

  const MatrixRows world(object->m_matWorld);
  ShapeNode* node = shape;
  for (int i = 0; i < count; ++i) {
    if (!node) {
      ErrorPrompt(302);
      return;
    }
    CollisionRecord* record = &prim[i];
    if (record->m_cShape == SHAPE_SPHERE)
      TransformPoint(&record->m_vEnd, node->m_vCenter, world);
    else if (!IsWallCode(record->m_cShape))
      ErrorPrompt(4120);
    node = node->m_pNext;
  }

  if (snap) {
    NewSweep(body, 4124);
    for (int i = 0; i < count; ++i) NewSweep(&prim[i], 4125);
  }
}

}  // namespace

void CollisionWorld::UpdateObjectRecords(ArenaObject* object, CollisionRecord* body,
                                         CollisionRecord* prim, ShapeNode* shape, int count,
                                         int snap) {
  if (!object->IsRegistered()) return;
  // A record pointer outside the used records is reported and nothing is
  // written through it.
  if (!IsUsedBody(body)) {
    ErrorPrompt(4445);
    return;
  }
  if (count > 0 && !IsUsedPrimRange(prim, count)) {
    ErrorPrompt(4446);
    return;
  }
  RefreshRecords(object, body, prim, shape, count, snap);
  if (m_bPassRunning) {
    const int index = static_cast<int>(body - m_Bodies);
    m_BodyBounds[index] = BoundsOf(*body);
    for (int i = 0; i < count; ++i) m_PrimBounds[prim + i - m_Prims] = BoundsOf(prim[i]);
    bool noted = false;
    for (int k = 0; k < m_nMoved; ++k) noted |= m_Moved[k] == index;
    if (!noted && m_nMoved < 4) {
      m_Moved[m_nMoved++] = index;
    } else if (!noted) {
      // More bodies moved than one contact moves: find every pair again.
      m_Pairs.Find(m_BodyBounds, m_nBodyRecs);
    }
  }
}

void CollisionWorld::RefreshMovedPairs() {
  for (int k = 0; k < m_nMoved; ++k) m_Pairs.Refresh(m_BodyBounds, m_nBodyRecs, m_Moved[k]);
  m_nMoved = 0;
}

void CollisionWorld::TakeAllBounds() {
  for (int i = 0; i < m_nBodyRecs; ++i) m_BodyBounds[i] = BoundsOf(m_Bodies[i]);
  for (int i = 0; i < m_nPrimRecs; ++i) m_PrimBounds[i] = BoundsOf(m_Prims[i]);
}

void CollisionWorld::Clear() {
  m_nBodyRecs = 0;
  m_nPrimRecs = 0;
  for (CollisionRecord& r : m_Bodies) r = CollisionRecord{};
  for (CollisionRecord& r : m_Prims) r = CollisionRecord{};
}
