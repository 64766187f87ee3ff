#include "arena/collision_world.h"

#include <cstdint>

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
      m_Pairs{},
      m_PrimBounds{},
      m_bPassRunning(false),
      m_PrimRanges{},
      m_nPass(0),
      m_nEpoch(0) {}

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

// The tables' bounds compared as addresses: a pointer from elsewhere is
// neither before nor within them in any way the language defines.
bool CollisionWorld::IsUsedBody(const CollisionRecord* record) const {
  const uintptr_t offset = reinterpret_cast<uintptr_t>(record) - reinterpret_cast<uintptr_t>(m_Bodies);
  return offset < m_nBodyRecs * sizeof(CollisionRecord);
}

bool CollisionWorld::IsUsedPrimRange(const CollisionRecord* first, int count) const {
  const uintptr_t offset = reinterpret_cast<uintptr_t>(first) - reinterpret_cast<uintptr_t>(m_Prims);
  const uintptr_t used = m_nPrimRecs * sizeof(CollisionRecord);
  return offset < used && count >= 0 && static_cast<uintptr_t>(count) * sizeof(CollisionRecord) <= used - offset;
}

namespace {

// Starts a new sweep: a sphere's start becomes its end.
void NewSweep(CollisionRecord* record, long unknownShape) {
  if (record->m_cShape == SHAPE_SPHERE)
    record->m_vStart = record->m_vEnd;
  else if (!IsWallCode(record->m_cShape))
    ErrorPrompt(unknownShape);
}

// The refresh step by step over all records: every record's new sweep, then
// the ends, then the snap, each checking the shape codes in this order.
void RefreshInOrder(ArenaObject* object, CollisionRecord* body, CollisionRecord* prim, ShapeNode* shape,
                    int count, int snap) {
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

// The refresh proper, on records known to lie within the tables. Nearly
// every object's records are all spheres with a shape node each: for them
// one pass over the records starts each record's sweep and moves its end.
// From the first record that is not (a wall's, a shape no test knows, or one
// past the end of the chain) the rest goes step by step as RefreshInOrder
// would, which gives the same results and reports in the same order, since
// the records before it are spheres that report nothing.
void RefreshRecords(ArenaObject* object, CollisionRecord* body, CollisionRecord* prim, ShapeNode* shape,
                    int count, int snap) {
  if (body->m_cShape != SHAPE_SPHERE) {
    RefreshInOrder(object, body, prim, shape, count, snap);
    return;
  }
  const bool newFrame = (object->m_wFlags & OBJF_NEW_FRAME) != 0;
  if (newFrame) body->m_vStart = body->m_vEnd;
  body->m_vEnd = D3DXVECTOR3(object->GetPosX(), object->GetPosY(), object->GetPosZ());
  const MatrixRows world(object->m_matWorld);
  ShapeNode* node = shape;
  int i = 0;
  for (; i < count && node && prim[i].m_cShape == SHAPE_SPHERE; ++i) {
    if (newFrame) prim[i].m_vStart = prim[i].m_vEnd;
    TransformPoint(&prim[i].m_vEnd, node->m_vCenter, world);
    node = node->m_pNext;
  }
  if (i < count) {
    if (newFrame)
      for (int k = i; k < count; ++k) NewSweep(&prim[k], 4123);
    for (; i < count; ++i) {
      if (!node) {
        ErrorPrompt(302);
        return;
      }
      if (prim[i].m_cShape == SHAPE_SPHERE)
        TransformPoint(&prim[i].m_vEnd, node->m_vCenter, world);
      else if (!IsWallCode(prim[i].m_cShape))
        ErrorPrompt(4120);
      node = node->m_pNext;
    }
  }
  if (snap) {
    body->m_vStart = body->m_vEnd;
    for (int k = 0; k < count; ++k) NewSweep(&prim[k], 4125);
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
    m_nEpoch += 1;
    const int index = static_cast<int>(body - m_Bodies);
    m_Pairs.Take(index, BoundsOf(*body));
    m_Pairs.Moved(index);
    for (int i = 0; i < count; ++i) m_PrimBounds[prim + i - m_Prims] = BoundsOf(prim[i]);
  }
}

void CollisionWorld::TakeAllBounds() {
  for (int i = 0; i < m_nBodyRecs; ++i) m_Pairs.Take(i, BoundsOf(m_Bodies[i]));
  m_Pairs.Sort(m_nBodyRecs);
  m_nPass += 1;
  m_nEpoch += 1;
}

const CollisionWorld::PrimRange& CollisionWorld::TakeRange(const CollisionRecord* body) {
  PrimRange& range = m_PrimRanges[body - m_Bodies];
  range.epoch = m_nEpoch;
  auto* first = static_cast<const CollisionRecord*>(body->m_pLink);
  const int count = body->m_nChildren;
  range.usable = count >= 1 && IsUsedPrimRange(first, count);
  if (range.usable) {
    RecordBounds* bounds = &m_PrimBounds[first - m_Prims];
    if (range.pass != m_nPass) {
      range.pass = m_nPass;
      for (int i = 0; i < count; ++i) bounds[i] = BoundsOf(first[i]);
    }
    range.all = bounds[0];
    for (int i = 1; i < count; ++i) range.all = Union(range.all, bounds[i]);
  }
  return range;
}

void CollisionWorld::Clear() {
  m_nBodyRecs = 0;
  m_nPrimRecs = 0;
  for (CollisionRecord& r : m_Bodies) r = CollisionRecord{};
  for (CollisionRecord& r : m_Prims) r = CollisionRecord{};
}
