// The record refresh transforms every primitive's centre in every step; this
// is D3DXVec3TransformCoord's arithmetic, operation for operation (each
// column summed left to right, then the division by w unless w is 1), with
// the four columns in the lanes of one Float4.
#pragma once

#include "arena/float4.h"
#include "platform/d3dx8.h"

// A matrix's four rows, loaded once for the points of one object.
struct MatrixRows {
  Float4 r0, r1, r2, r3;

  explicit MatrixRows(const D3DXMATRIX& m)
      : r0(float4::Load(m.m[0])), r1(float4::Load(m.m[1])), r2(float4::Load(m.m[2])), r3(float4::Load(m.m[3])) {}
};

inline void TransformPoint(D3DXVECTOR3* out, const D3DXVECTOR3& v, const MatrixRows& m) {
  using float4::Splat;
  Float4 r = Splat(v.x) * m.r0 + Splat(v.y) * m.r1 + Splat(v.z) * m.r2 + m.r3;
  if (r[3] != 1.0f) r = r / Splat(r[3]);
  float4::Store3(&out->x, r);
}

inline void TransformPoint(D3DXVECTOR3* out, const D3DXVECTOR3& v, const D3DXMATRIX& m) {
  TransformPoint(out, v, MatrixRows(m));
}
