// The object-space collision shapes of the arena objects, chained through
// m_pNext, which the record refresh turns into world-space records.
#pragma once

#include "platform/d3dx8.h"

struct ShapeNode {
  ShapeNode* m_pNext = nullptr;
  D3DXVECTOR3 m_vCenter;  // centre offset in object space
};

struct SphereNode : ShapeNode {
  float m_fRadius = 1.0f;
};

struct WallNode : ShapeNode {
  D3DXVECTOR3 m_vExtent{0.0f, -1.0f, 0.0f};  // from the wall's first corner
};
