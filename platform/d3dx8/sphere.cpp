// D3DXCreateSphere: a sphere about the origin, its slices around the y axis
// and its stacks from the pole at +y to the pole at -y, with smooth normals.
#include <cmath>
#include <cstdint>
#include <vector>

#include "d3dx8/shape_builder.h"

using platform::d3dx8::ShapeBuilder;

HRESULT D3DXCreateSphere(LPDIRECT3DDEVICE8 pDevice, FLOAT radius, UINT slices, UINT stacks,
                         LPD3DXMESH* ppMesh, LPD3DXBUFFER* ppAdjacency) {
  HRESULT hr = platform::d3dx8::BeginShape(pDevice, ppMesh, ppAdjacency);
  if (FAILED(hr)) return hr;
  if (!(radius > 0.0f) || !std::isfinite(radius) || slices < 3 || stacks < 2) {
    return platform::d3dx8::kInvalidCall;
  }
  // Two poles and a ring per inner stack boundary, within 16-bit indices.
  uint64_t numVertices = 2 + uint64_t{stacks - 1} * slices;
  if (numVertices > 0x10000) return platform::d3dx8::kInvalidCall;

  ShapeBuilder shape;
  auto addVertex = [&](double x, double y, double z) {
    D3DXVECTOR3 n(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
    return shape.AddVertex(n * radius, n);
  };
  const double pi = 3.14159265358979323846;
  WORD top = addVertex(0, 1, 0);
  std::vector<WORD> rings;  // (stacks - 1) rings of `slices` vertices
  for (UINT i = 1; i < stacks; ++i) {
    double theta = pi * i / stacks;
    for (UINT j = 0; j < slices; ++j) {
      double phi = 2 * pi * j / slices;
      rings.push_back(addVertex(std::sin(theta) * std::cos(phi), std::cos(theta),
                                std::sin(theta) * std::sin(phi)));
    }
  }
  WORD bottom = addVertex(0, -1, 0);

  auto ring = [&](UINT i, UINT j) { return rings[(i * slices) + (j % slices)]; };
  for (UINT j = 0; j < slices; ++j) shape.AddTriangle(top, ring(0, j), ring(0, j + 1));
  for (UINT i = 0; i + 1 < stacks - 1; ++i) {
    for (UINT j = 0; j < slices; ++j) {
      shape.AddTriangle(ring(i, j), ring(i + 1, j), ring(i + 1, j + 1));
      shape.AddTriangle(ring(i, j), ring(i + 1, j + 1), ring(i, j + 1));
    }
  }
  for (UINT j = 0; j < slices; ++j) {
    shape.AddTriangle(bottom, ring(stacks - 2, j + 1), ring(stacks - 2, j));
  }
  return shape.Finish(pDevice, ppMesh, ppAdjacency);
}
