// One record layout for both levels of the collision world: a body record
// per object (its bounding sphere, or a wall's rectangle) and under it the
// object's primitive records.
#pragma once

#include <cstdint>

#include "platform/d3dx8.h"

// Shape codes of m_cShape.
constexpr int8_t SHAPE_SPHERE = 1;
constexpr int8_t WALL_POS_Z = 2;    // stops motion toward +z; extent along +x
constexpr int8_t WALL_POS_X = 4;    // stops motion toward +x; extent along -z
constexpr int8_t WALL_NEG_Z = 8;    // stops motion toward -z; extent along -x
constexpr int8_t WALL_NEG_X = 16;   // stops motion toward -x; extent along +z
constexpr int8_t WALL_FLOOR = 32;   // stops motion toward -y
constexpr int8_t WALL_CEILING = 64; // stops motion toward +y
constexpr int8_t WALL_BITS = 0x7E;

// The level of a body whose object was not registered: the pair pass skips it.
constexpr int8_t LEVEL_INACTIVE = 127;

// True for exactly one of the six wall codes.
inline bool IsWallCode(int8_t shape) {
  switch (shape) {
    case WALL_POS_Z:
    case WALL_POS_X:
    case WALL_NEG_Z:
    case WALL_NEG_X:
    case WALL_FLOOR:
    case WALL_CEILING:
      return true;
    default:
      return false;
  }
}

struct CollisionRecord {
  void* m_pLink;          // body: the first primitive record; primitive: the owning ArenaObject
  int8_t m_cLevel;        // body: 0, or 127 if inactive; primitive: the owner's type code
  int8_t m_cIndex;        // body: -1 for a teapot, else 0; primitive: its place in the object
  uint8_t m_nChildren;    // body: the number of primitive records; primitive: 1
  int8_t m_cOwnerType;
  uint16_t m_wOwnerId;    // records of one owner are never tested against each other
  int8_t m_cShape;
  D3DXVECTOR3 m_vEnd;     // sphere: centre now; wall: second corner
  D3DXVECTOR3 m_vStart;   // sphere: centre at the start of the frame; wall: first corner
  float m_fRadius;        // sphere: radius; wall: 0
};
