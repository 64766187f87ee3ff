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

#include <cstddef>
#include <cstring>
#include <limits>

#include "arena/collision_record.h"
#include "arena/float4.h"

// The lows first, then the highs, so that two records' bounds are compared
// with one comparison of four lanes.
struct RecordBounds {
  float minX, minZ, maxX, maxZ;
};

namespace record_bounds {

// Bounds within +-kReach (below 2^15) keep the rounding of every operation
// that makes or tests them at 2^-10 at most; a handful of those stays well
// below twice the margin.
constexpr float kMargin = 1.0f / 64.0f;
constexpr float kReach = 30000.0f;
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr RecordBounds kUnlimited = {-kInf, -kInf, kInf, kInf};

inline float Lo(float a, float b) { return a < b ? a : b; }
inline float Hi(float a, float b) { return a < b ? b : a; }

// A coordinate that is not a number makes Lo or Hi of it not a number, which
// fails this test.
inline bool WithinReach(const RecordBounds& b) {
  return (b.minX >= -kReach) & (b.maxX <= kReach) & (b.minZ >= -kReach) & (b.maxZ <= kReach);
}

RecordBounds WallBounds(const CollisionRecord& r);

}  // namespace record_bounds

namespace record_bounds {

inline Float4 Load(const RecordBounds& b) { return float4::Load(&b.minX); }

inline RecordBounds Store(Float4 v) {
  RecordBounds b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

}  // namespace record_bounds

// A sphere's start and end lie next to each other, followed by its radius:
// one load takes the end and the start's x, another the start and the radius.
static_assert(offsetof(CollisionRecord, m_vStart) == offsetof(CollisionRecord, m_vEnd) + 12);
static_assert(offsetof(CollisionRecord, m_fRadius) == offsetof(CollisionRecord, m_vStart) + 12);

inline RecordBounds BoundsOf(const CollisionRecord& r) {
  using namespace record_bounds;
  if (r.m_cShape != SHAPE_SPHERE) return IsWallCode(r.m_cShape) ? WallBounds(r) : kUnlimited;
  // Lo and Hi of the start and end on x and z, grown by the radius and the
  // margin: the lows less, the highs more.
  const Float4 end = float4::Load(&r.m_vEnd.x);      // e.x e.y e.z s.x
  const Float4 start = float4::Load(&r.m_vStart.x);  // s.x s.y s.z radius
  const Float4 s = __builtin_shufflevector(start, start, 0, 2, 0, 2);
  const Float4 e = __builtin_shufflevector(end, end, 0, 2, 0, 2);
  const Float4 ends = __builtin_shufflevector(float4::Lo(s, e), float4::Hi(s, e), 0, 1, 6, 7);
  const Float4 grow = __builtin_shufflevector(start, start, 3, 3, 3, 3) + float4::Splat(kMargin);
  const Float4 b = ends + float4::NegateLows(grow);
  // Within reach: -minX, -minZ, maxX and maxZ at most kReach, which a value
  // that is not a number fails; and a radius of 0 or more.
  const bool within = float4::All(float4::NegateLows(b) <= float4::Splat(kReach));
  return (within && r.m_fRadius >= 0.0f) ? Store(b) : kUnlimited;
}

// Bounds that cover both.
inline RecordBounds Union(const RecordBounds& a, const RecordBounds& b) {
  using namespace record_bounds;
  const Float4 va = Load(a), vb = Load(b);
  return Store(__builtin_shufflevector(float4::Lo(va, vb), float4::Hi(va, vb), 0, 1, 6, 7));
}

inline bool Separated(const RecordBounds& a, const RecordBounds& b) {
  using namespace record_bounds;
  const Float4 va = Load(a), vb = Load(b);
  // b.minX > a.maxX, b.minZ > a.maxZ, a.minX > b.maxX, a.minZ > b.maxZ
  const Float4 lows = __builtin_shufflevector(vb, va, 0, 1, 4, 5);
  const Float4 highs = __builtin_shufflevector(va, vb, 2, 3, 6, 7);
  return float4::Any(lows > highs);
}
