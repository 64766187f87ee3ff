// A cheap test that two sphere records stay apart through the whole step, by
// which the pair pass passes over a pair that the swept test would reject
// anyway: resting neighbours a little more than their radius sum apart are
// the most common pair of a crowded arena, and the swept test spends two
// divisions and a square-root fold on each of them.
//
// It only ever rejects, never accepts, and it rejects only where the swept
// test cannot find a contact:
// - The swept test measures the offset between the two centres at some
//   moment of the step (start and end, resting pairs, included), computed in
//   float from points on the two segments; every point of the relative
//   motion lies within half the relative step of its start or end, so the
//   offset is at least min(|r0|, |r1|) - |r1 - r0| / 2, where r0 and r1 are
//   the offsets at the start and at the end.
// - FastLength and FastDistance are at most 0.1 % short of the true length
//   (two table folds of at most 0.05 % each); the test allows for 0.2 %.
// - Every float rounding, of the swept test's offset and of this test, stays
//   below 64 units of 2^-24 times the largest coordinate C; the test adds
//   twice that (C * 2^-17).
// So when min(|r0|, |r1|) is at least 1.0025 rs + |dd.x| / 2 + |dd.z| / 2 +
// C * 2^-17, the swept test's distance is at least rs: no contact. The test
// leaves out (returns false) records with coordinates beyond 2^15 or not
// numbers, and radius sums below 2^-10 or above the swept test's limit.
#pragma once

#include "arena/collision_record.h"
#include "arena/float4.h"

namespace spheres_apart {

constexpr float kDistanceShortfall = 1.0025f;  // 1 / 0.998, rounded up
constexpr float kRoundingSlack = 1.0f / 131072.0f;  // 2^-17
constexpr float kMaxCoordinate = 32768.0f;
constexpr float kMinRadiusSum = 1.0f / 1024.0f;
constexpr float kMaxRadiusSum = 5000.0f;

// x and z of the start and the end: lanes start.x, start.z, end.x, end.z.
inline Float4 Centres(const CollisionRecord& r) {
  const Float4 start = float4::Load(&r.m_vStart.x);  // s.x s.y s.z radius
  const Float4 end = float4::Load(&r.m_vEnd.x);      // e.x e.y e.z s.x
  return __builtin_shufflevector(start, end, 0, 2, 4, 6);
}

}  // namespace spheres_apart

inline bool SpheresApartThroughTheStep(const CollisionRecord* a, const CollisionRecord* b) {
  using namespace spheres_apart;
  const float rs = a->m_fRadius + b->m_fRadius;
  const Float4 ca = Centres(*a), cb = Centres(*b);
  // No coordinate beyond reach or not a number; then the largest one.
  const Float4 absA = float4::Abs(ca), absB = float4::Abs(cb);
  const Float4 reach = float4::Splat(kMaxCoordinate);
  if (!float4::All((absA <= reach) & (absB <= reach)) || !(rs >= kMinRadiusSum && rs <= kMaxRadiusSum))
    return false;
  const Float4 big = float4::Hi(absA, absB);
  const Float4 big2 = float4::Hi(big, __builtin_shufflevector(big, big, 2, 3, 0, 1));
  const float C = float4::Hi(big2, __builtin_shufflevector(big2, big2, 1, 0, 3, 2))[0];
  const Float4 r = ca - cb;  // r0.x r0.z r1.x r1.z
  const Float4 sq = r * r;
  const float n0 = sq[0] + sq[1], n1 = sq[2] + sq[3];
  const float m2 = n0 < n1 ? n0 : n1;
  const Float4 dd = float4::Abs(__builtin_shufflevector(r, r, 2, 3, 0, 1) - r);
  const float h = (dd[0] + dd[1]) * 0.5f;
  const float K = rs * kDistanceShortfall + h + C * kRoundingSlack;
  return m2 >= K * K;
}
