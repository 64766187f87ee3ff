// The record refresh transforms every primitive's centre in every step; this
// is D3DXVec3TransformCoord's arithmetic, operation for operation (each
// column summed left to right, then the division by w unless w is 1), in a
// form the compiler can inline and run four columns at a time.
#pragma once

#include "platform/d3dx8.h"

inline void TransformPoint(D3DXVECTOR3* out, const D3DXVECTOR3& v, const D3DXMATRIX& m) {
  float r[4];
  for (int c = 0; c < 4; ++c) r[c] = v.x * m.m[0][c] + v.y * m.m[1][c] + v.z * m.m[2][c] + m.m[3][c];
  if (r[3] == 1.0f)
    *out = D3DXVECTOR3(r[0], r[1], r[2]);
  else
    *out = D3DXVECTOR3(r[0] / r[3], r[1] / r[3], r[2] / r[3]);
}
