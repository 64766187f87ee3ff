// Bounds in x and z of what a collision record can touch in this frame, by
// which the pair pass skips pairs the exact tests would reject anyway.
//
// A sphere's bounds cover its start and end centres grown by its radius; a
// wall's cover its rectangle and, on its plane's axis, everything behind the
// plane (a sphere that lies beyond it may still be caught). Every bound is
// widened by a margin that outweighs the rounding of its own computation and
// of the tests', so two records whose bounds are apart on x or on z cannot
// touch: the spheres' quick reject drops them on that axis, and a wall test
// finds the sphere in front of the plane or outside the rectangle. A record
// with bounds beyond the margin's reach, a negative radius or a shape no test
// knows gets unlimited bounds and is always tested.
#pragma once

#include <limits>

#include "arena/collision_record.h"

struct RecordBounds {
  float minX, maxX, minZ, maxZ;
};

namespace record_bounds {

// Bounds within +-kReach (below 2^15) keep the rounding of every operation
// that makes or tests them at 2^-10 at most; a handful of those stays well
// below twice the margin.
constexpr float kMargin = 1.0f / 64.0f;
constexpr float kReach = 30000.0f;
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr RecordBounds kUnlimited = {-kInf, kInf, -kInf, kInf};

inline float Lo(float a, float b) { return a < b ? a : b; }
inline float Hi(float a, float b) { return a < b ? b : a; }

// A coordinate that is not a number makes Lo or Hi of it not a number, which
// fails this test.
inline bool WithinReach(const RecordBounds& b) {
  return (b.minX >= -kReach) & (b.maxX <= kReach) & (b.minZ >= -kReach) & (b.maxZ <= kReach);
}

RecordBounds WallBounds(const CollisionRecord& r);

}  // namespace record_bounds

inline RecordBounds BoundsOf(const CollisionRecord& r) {
  using namespace record_bounds;
  if (r.m_cShape != SHAPE_SPHERE) return IsWallCode(r.m_cShape) ? WallBounds(r) : kUnlimited;
  const D3DXVECTOR3& s = r.m_vStart;
  const D3DXVECTOR3& e = r.m_vEnd;
  const float grow = r.m_fRadius + kMargin;
  const RecordBounds b = {Lo(s.x, e.x) - grow, Hi(s.x, e.x) + grow, Lo(s.z, e.z) - grow, Hi(s.z, e.z) + grow};
  return (r.m_fRadius >= 0.0f) & WithinReach(b) ? b : kUnlimited;
}

// Bounds that cover both.
inline RecordBounds Union(const RecordBounds& a, const RecordBounds& b) {
  using record_bounds::Hi;
  using record_bounds::Lo;
  return {Lo(a.minX, b.minX), Hi(a.maxX, b.maxX), Lo(a.minZ, b.minZ), Hi(a.maxZ, b.maxZ)};
}

inline bool Separated(const RecordBounds& a, const RecordBounds& b) {
  return (b.minX > a.maxX) | (a.minX > b.maxX) | (b.minZ > a.maxZ) | (a.minZ > b.maxZ);
}
