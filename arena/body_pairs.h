// The body records' bounds, laid out by field, so that the pair pass finds
// which of four later bodies are near body A with one comparison of four
// lanes, as it reaches them: a pair is passed over only when its bounds, as
// they are at that moment, are apart. The response moves bodies during the
// pass; their bounds are taken again as their records are refreshed.
#pragma once

#include <cstdint>

#include "arena/record_bounds.h"

class BodyPairs {
 public:
  static constexpr int kMaxBodies = 150;

  void Take(int i, const RecordBounds& b) {
    minX_[i] = b.minX;
    minZ_[i] = b.minZ;
    maxX_[i] = b.maxX;
    maxZ_[i] = b.maxZ;
  }

  // Body i's bounds, each in all four lanes.
  struct Spread {
    Float4 minX, minZ, maxX, maxZ;
  };
  Spread Of(int i) const {
    using float4::Splat;
    return {Splat(minX_[i]), Splat(minZ_[i]), Splat(maxX_[i]), Splat(maxZ_[i])};
  }

  // Four bits for bodies block to block + 3 (block a multiple of 4), set for
  // each body before count whose bounds are not apart from body i's.
  unsigned Near(const Spread& i, int block, int count) const {
    const Float4 minX = float4::Load(&minX_[block]), minZ = float4::Load(&minZ_[block]);
    const Float4 maxX = float4::Load(&maxX_[block]), maxZ = float4::Load(&maxZ_[block]);
    // Apart: j.minX > i.maxX, i.minX > j.maxX, j.minZ > i.maxZ or i.minZ > j.maxZ.
    const Int4 apart = (minX > i.maxX) | (i.minX > maxX) | (minZ > i.maxZ) | (i.minZ > maxZ);
    const int left = count - block;
    return ~static_cast<unsigned>(float4::Mask(apart)) & (left >= 4 ? 0xFu : kFirst[left]);
  }

 private:
  static constexpr int kLanes = (kMaxBodies + 3) / 4 * 4;
  // The first 0 to 3 lanes of a block.
  static constexpr unsigned kFirst[4] = {0x0u, 0x1u, 0x3u, 0x7u};

  // Lanes past the bodies' count are read with the last block and cut off.
  alignas(16) float minX_[kLanes] = {};
  alignas(16) float minZ_[kLanes] = {};
  alignas(16) float maxX_[kLanes] = {};
  alignas(16) float maxZ_[kLanes] = {};
};
