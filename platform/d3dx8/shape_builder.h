// Collects the vertices and triangles of a built-in shape and turns them into
// a mesh of position and normal (D3DFVF_XYZ | D3DFVF_NORMAL) with one subset,
// attribute 0, and on request its adjacency.
#pragma once

#include <vector>

#include "d3dx8/mesh.h"
#include "platform/d3dx8.h"

namespace platform::d3dx8 {

struct PositionNormal {
  D3DXVECTOR3 position;
  D3DXVECTOR3 normal;
};
static_assert(sizeof(PositionNormal) == 24);

inline constexpr DWORD kPositionNormalFvf = D3DFVF_XYZ | D3DFVF_NORMAL;

// Three DWORDs per face: the face across the edge from its vertex k to vertex
// k + 1 (mod 3), or 0xFFFFFFFF where no other face shares that edge. Edges are
// matched by the positions of their ends, so faces that do not share vertices
// still neighbour each other; an edge used by more than two faces pairs the
// first two that traverse it in opposite directions, else the first two.
std::vector<DWORD> ComputeAdjacency(const std::vector<D3DXVECTOR3>& positions,
                                    const std::vector<WORD>& indices);

class ShapeBuilder {
 public:
  // Returns the index of the new vertex.
  WORD AddVertex(const D3DXVECTOR3& position, const D3DXVECTOR3& normal);
  // Adds the triangle a, b, c wound clockwise as seen from the side that
  // `outward` points to (front faces out, for a left-handed system that culls
  // counter-clockwise faces). A triangle of zero area is left out.
  void AddTriangle(WORD a, WORD b, WORD c, const D3DXVECTOR3& outward);
  // Adds a, b, c facing the side that their vertex normals point to.
  void AddTriangle(WORD a, WORD b, WORD c);

  // Merges vertices of the same position whose normals agree, so that smooth
  // surfaces share their vertices; indices are rewritten.
  void Weld(float positionTolerance, float normalDotTolerance);

  DWORD NumVertices() const { return static_cast<DWORD>(vertices_.size()); }
  DWORD NumFaces() const { return static_cast<DWORD>(indices_.size() / 3); }
  const std::vector<PositionNormal>& Vertices() const { return vertices_; }

  // Builds the mesh on the device into *ppMesh and, when ppAdjacency is given,
  // the adjacency into a new buffer. On failure nothing is returned.
  HRESULT Finish(IDirect3DDevice8* device, LPD3DXMESH* ppMesh, LPD3DXBUFFER* ppAdjacency) const;

 private:
  std::vector<D3DXVECTOR3> Positions() const;

  std::vector<PositionNormal> vertices_;
  std::vector<WORD> indices_;
};

// Clears the out pointers and checks the arguments every shape function takes.
HRESULT BeginShape(IDirect3DDevice8* device, LPD3DXMESH* ppMesh, LPD3DXBUFFER* ppAdjacency);

}  // namespace platform::d3dx8
