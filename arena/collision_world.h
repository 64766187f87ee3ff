// What the collision pass knows about every object: one body record per
// object and, under it, the object's primitive records, each holding where
// its shape was at the start of the frame and where it is now.
#pragma once

#include <cstdint>

#include "arena/body_pairs.h"
#include "arena/collision_candidate.h"
#include "arena/collision_record.h"
#include "arena/record_bounds.h"

class ArenaObject;
struct ShapeNode;

class CollisionWorld {
 public:
  static constexpr int kMaxBodies = 150;
  static constexpr int kMaxPrims = 200;

  CollisionWorld();

  // Entering an object (the kinds' AddToWorld). BeginEntry runs the capacity
  // checks for the object's m_nPrims primitives and, when they fit, opens its
  // body record; when they do not, it enters nothing, leaves the object
  // without records and returns null. AddPrimitive then appends one primitive
  // record under the body.
  CollisionRecord* BeginEntry(ArenaObject* object, long bodiesFull, long primsFull);
  CollisionRecord* AddPrimitive(ArenaObject* object, CollisionRecord* body);

  // Refreshes an object's records after a step of the integrator.
  void UpdateObjectRecords(ArenaObject* object, CollisionRecord* body, CollisionRecord* prim,
                           ShapeNode* shape, int count, int snap);
  void Clear();
  float GetMaxImpulse() const { return m_fMaxImpulse; }
  void ResetMaxImpulse() { m_fMaxImpulse = 0.0f; }

  // The pair pass: every touching pair of objects gets its deepest contact
  // answered at once, pair by pair in the order the objects were built.
  void DetectAndResolve();
  void TestSphereSphere(CollisionCandidate* candidate, int topLevel, int unused);
  void TestSphereWall(CollisionCandidate* candidate, int topLevel);
  // The collision response for one contact between two primitive records.
  void ResolveCollision(CollisionCandidate* candidate, int resolvedSoFar);

  uint16_t m_nBodyRecs;
  uint16_t m_nPrimRecs;
  CollisionRecord m_Bodies[kMaxBodies];
  CollisionRecord m_Prims[kMaxPrims];
  uint32_t m_nCollisions;
  float m_fMaxImpulse;

 private:
  // The records' bounds, by table index: taken afresh when the pair pass
  // starts and kept up to date while it runs, as the response moves objects.
  BodyPairs m_Pairs;
  RecordBounds m_PrimBounds[kMaxPrims];
  bool m_bPassRunning;
  // What the pass knows of a body's primitive records: whether they lie
  // within the used records, their bounds (in m_PrimBounds) and their bounds
  // together. Taken when a descent first needs them in a pass: the records'
  // bounds once (the refresh takes them again for the records it moves), the
  // rest again after anything has moved, since every refresh while the pass
  // runs starts a new epoch.
  struct PrimRange {
    uint64_t pass;
    uint64_t epoch;
    bool usable;
    RecordBounds all;
  };
  PrimRange m_PrimRanges[kMaxBodies];
  uint64_t m_nPass;
  uint64_t m_nEpoch;

  void TakeAllBounds();
  bool IsUsedBody(const CollisionRecord* record) const;
  bool IsUsedPrimRange(const CollisionRecord* first, int count) const;
  const PrimRange& RangeOf(const CollisionRecord* body) {
    const PrimRange& range = m_PrimRanges[body - m_Bodies];
    return range.epoch == m_nEpoch ? range : TakeRange(body);
  }
  const PrimRange& TakeRange(const CollisionRecord* body);
  void TestPair(CollisionCandidate* work, CollisionRecord* a, CollisionRecord* b, int topLevel);
  bool DescentFindsNothing(const CollisionRecord* bodyA, const CollisionRecord* bodyB);
  void Descend(CollisionRecord* bodyA, CollisionRecord* bodyB, CollisionCandidate* work,
               CollisionCandidate* kept);
  void ApplyToSide(ContactRecord& side);
  void PushOutSide(ContactRecord& side, bool sideA);
};

extern CollisionWorld g_CollisionWorld;

// The quick reject of two sphere records, before the swept test: on each
// axis in turn (x, z, y), one of the differences end-end, start-start and
// end(B)-start(A) must lie strictly within the radius sum, else the pair is
// rejected (true).
bool QuickReject(const CollisionRecord* a, const CollisionRecord* b);
