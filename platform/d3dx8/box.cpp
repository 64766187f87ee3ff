// D3DXCreateBox: an axis-aligned box about the origin, four vertices per side
// with the side's flat normal.
#include <cmath>

#include "d3dx8/shape_builder.h"

using platform::d3dx8::ShapeBuilder;

HRESULT D3DXCreateBox(LPDIRECT3DDEVICE8 pDevice, FLOAT width, FLOAT height, FLOAT depth,
                      LPD3DXMESH* ppMesh, LPD3DXBUFFER* ppAdjacency) {
  HRESULT hr = platform::d3dx8::BeginShape(pDevice, ppMesh, ppAdjacency);
  if (FAILED(hr)) return hr;
  for (float size : {width, height, depth}) {
    if (!(size > 0.0f) || !std::isfinite(size)) return platform::d3dx8::kInvalidCall;
  }
  const D3DXVECTOR3 half(width / 2, height / 2, depth / 2);

  ShapeBuilder shape;
  // Each side: its normal axis and the two axes that span it.
  for (int axis = 0; axis < 3; ++axis) {
    int u = (axis + 1) % 3, v = (axis + 2) % 3;
    for (float sign : {1.0f, -1.0f}) {
      float normal[3] = {0, 0, 0};
      normal[axis] = sign;
      D3DXVECTOR3 n(normal[0], normal[1], normal[2]);
      WORD first = 0;
      // The corners in order around the side.
      const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
      for (int c = 0; c < 4; ++c) {
        float p[3];
        p[axis] = sign * (&half.x)[axis];
        p[u] = corners[c][0] * (&half.x)[u];
        p[v] = corners[c][1] * (&half.x)[v];
        WORD index = shape.AddVertex(D3DXVECTOR3(p[0], p[1], p[2]), n);
        if (c == 0) first = index;
      }
      shape.AddTriangle(first, first + 1, first + 2, n);
      shape.AddTriangle(first, first + 2, first + 3, n);
    }
  }
  return shape.Finish(pDevice, ppMesh, ppAdjacency);
}
