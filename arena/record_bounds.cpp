#include "arena/record_bounds.h"

namespace record_bounds {

RecordBounds WallBounds(const CollisionRecord& r) {
  const D3DXVECTOR3& c1 = r.m_vStart;
  const D3DXVECTOR3& c2 = r.m_vEnd;
  RecordBounds b = {Lo(c1.x, c2.x) - kMargin, Lo(c1.z, c2.z) - kMargin, Hi(c1.x, c2.x) + kMargin,
                    Hi(c1.z, c2.z) + kMargin};
  if (!WithinReach(b)) return kUnlimited;
  // The plane is the second corner's coordinate; behind it nothing is ruled out.
  switch (r.m_cShape) {
    case WALL_POS_Z: b.minZ = c2.z - kMargin; b.maxZ = kInf; break;
    case WALL_NEG_Z: b.minZ = -kInf; b.maxZ = c2.z + kMargin; break;
    case WALL_POS_X: b.minX = c2.x - kMargin; b.maxX = kInf; break;
    case WALL_NEG_X: b.minX = -kInf; b.maxX = c2.x + kMargin; break;
    default: break;  // floor and ceiling: the plane lies across y
  }
  return b;
}

}  // namespace record_bounds
