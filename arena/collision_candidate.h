// The result of one collision test, and one side of a contact being answered.
#pragma once

#include "arena/collision_record.h"

class ArenaObject;

struct CollisionCandidate {
  float m_fScore;       // > 0: the pair touches; a larger score is deeper or earlier
  float m_fT;           // the moment of contact as a fraction of the step
  float m_fOneMinusT;   // 1 - m_fT; written only by the swept sphere test
  float m_fDistance;    // spheres: centre distance at m_fT; wall: end centre in front of the plane
  float m_fStepA;       // length of m_pRecA's step, -1 when not measured
  float m_fStepB;       // length of m_pRecB's step, -1 when not measured
  CollisionRecord* m_pRecA;
  CollisionRecord* m_pRecB;
};

struct ContactRecord {
  float m_fStep;
  ContactRecord* m_pOther;
  float m_fT;
  float m_fOneMinusT;
  float m_fNormalImpulse;
  D3DXVECTOR3 m_vStep;
  D3DXVECTOR3 m_vContact;
  D3DXVECTOR3 m_vCentreAtContact;
  D3DXVECTOR3 m_vLever;
  D3DXVECTOR3 m_vNormalPart;
  D3DXVECTOR3 m_vTangentPart;
  D3DXVECTOR3 m_vBouncePart;
  D3DXVECTOR3 m_vTotal;
  D3DXVECTOR3 m_vOwnPart;
  D3DXVECTOR3 m_vReceivedPart;
  CollisionRecord* m_pRecord;
  ArenaObject* m_pOwner;
};

// Sets a side's lever: a sphere's contact point carried along to its end of
// step, or a wall's contact point. False for a shape that is neither.
bool ComputeLever(ContactRecord& side);
