/*
 * Gathers vertices and 16-bit triangle indices in memory, then copies them into a mesh. A shape
 * function calls BeginShape first, adds vertices before the triangles that name them, may weld,
 * and ends with Finish. Welding and adjacency both find coinciding points through one sorted
 * sweep, but adjacency groups them transitively while welding joins a vertex only to one it
 * matches directly. Adjacency is worked out from the final vertices and indices, so any welding
 * has to come before Finish.
 */
#include "d3dx8/shape_builder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <numeric>
#include <utility>


namespace platform::d3dx8 {
namespace {

// Calls visit(i, j) for every pair i < j of points no further apart than tol
// in each coordinate, j in increasing order of x after i.
template <typename Visit>
void ForNearPairs(const std::vector<D3DXVECTOR3>& points, float tol, Visit visit) {
  // Sorting by x lets the inner loop stop at the first point too far along x, instead of testing
  // every pair.
  std::vector<DWORD> order(points.size());
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(),
                   [&](DWORD a, DWORD b) { return points[a].x < points[b].x; });
  for (size_t s = 0; s < order.size(); ++s) {
    const D3DXVECTOR3& p = points[order[s]];
    for (size_t t = s + 1; t < order.size() && points[order[t]].x - p.x <= tol; ++t) {
      const D3DXVECTOR3& q = points[order[t]];
      if (std::fabs(q.y - p.y) <= tol && std::fabs(q.z - p.z) <= tol) {
        // The sweep runs in order of x, not of index, so the pair is put in index order here.
        visit(std::min(order[s], order[t]), std::max(order[s], order[t]));
      }
    }
  }
}

// For each point, the lowest index of the points it coincides with (within
// tol, transitively).
std::vector<DWORD> PositionClasses(const std::vector<D3DXVECTOR3>& points, float tol) {
  // A union-find forest in which each parent index is at most its child's. Points at 0, 0.8 tol
  // and 1.6 tol along x all land in class 0, although the outer two are not near each other.
  std::vector<DWORD> parent(points.size());
  std::iota(parent.begin(), parent.end(), 0u);
  auto find = [&](DWORD i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  };
  ForNearPairs(points, tol, [&](DWORD i, DWORD j) {
    DWORD a = find(i), b = find(j);
    // Hanging the higher root under the lower one is what makes each root the lowest index of its
    // class.
    if (a != b) parent[std::max(a, b)] = std::min(a, b);
  });
  for (DWORD i = 0; i < parent.size(); ++i) parent[i] = find(i);
  return parent;
}

// The result is as long as twice the triangle's area and, in a left-handed system, points to the
// side from which a, b, c run clockwise.
D3DXVECTOR3 FaceCross(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c) {
  D3DXVECTOR3 ab = b - a, ac = c - a, n;
  D3DXVec3Cross(&n, &ab, &ac);
  return n;
}

}  // namespace

std::vector<DWORD> ComputeAdjacency(const std::vector<D3DXVECTOR3>& positions,
                                    const std::vector<WORD>& indices) {
  const DWORD kNone = 0xFFFFFFFF;
  std::vector<DWORD> cls = PositionClasses(positions, 1e-5f);
  DWORD numFaces = static_cast<DWORD>(indices.size() / 3);
  std::vector<DWORD> adjacency(indices.size(), kNone);

  // Every face edge, filed under its two end classes (lower first); `forward`
  // says whether the face runs from the lower class to the higher.
  struct EdgeUse {
    DWORD slot;  // face * 3 + k
    bool forward;
  };
  std::map<std::pair<DWORD, DWORD>, std::vector<EdgeUse>> edges;
  for (DWORD f = 0; f < numFaces; ++f) {
    for (DWORD k = 0; k < 3; ++k) {
      DWORD a = cls[indices[f * 3 + k]], b = cls[indices[f * 3 + (k + 1) % 3]];
      // An edge whose ends coincide has no neighbour; its slot keeps 0xFFFFFFFF.
      if (a == b) continue;
      edges[{std::min(a, b), std::max(a, b)}].push_back({f * 3 + k, a < b});
    }
  }
  for (auto& [key, uses] : edges) {
    // Each use is paired at most once. If three faces run forward, forward and backward along an
    // edge, the first pairs with the third and the second keeps 0xFFFFFFFF.
    std::vector<bool> paired(uses.size(), false);
    for (size_t i = 0; i < uses.size(); ++i) {
      if (paired[i]) continue;
      size_t match = uses.size();
      for (size_t j = i + 1; j < uses.size(); ++j) {
        if (paired[j] || uses[j].slot / 3 == uses[i].slot / 3) continue;
        // Neighbours wound the same way run along their shared edge in opposite directions, so
        // such a match ends the search; the first same-direction use is only a fallback.
        if (uses[j].forward != uses[i].forward) {
          match = j;
          break;
        }
        if (match == uses.size()) match = j;
      }
      if (match == uses.size()) continue;
      paired[i] = paired[match] = true;
      // Dividing a slot by 3 gives its face: slot 7 is edge 1 of face 2.
      adjacency[uses[i].slot] = uses[match].slot / 3;
      adjacency[uses[match].slot] = uses[i].slot / 3;
    }
  }
  return adjacency;
}

// The index is 16 bits wide, so callers must keep to 65536 vertices at most.
WORD ShapeBuilder::AddVertex(const D3DXVECTOR3& position, const D3DXVECTOR3& normal) {
  vertices_.push_back({position, normal});
  return static_cast<WORD>(vertices_.size() - 1);
}

void ShapeBuilder::AddTriangle(WORD a, WORD b, WORD c, const D3DXVECTOR3& outward) {
  D3DXVECTOR3 n = FaceCross(vertices_[a].position, vertices_[b].position, vertices_[c].position);
  // The squared length is compared, so this drops areas up to about 5e-8, whatever the size of the
  // shape.
  if (D3DXVec3LengthSq(&n) <= 1e-14f) return;  // two corners coincide
  if (D3DXVec3Dot(&n, &outward) < 0.0f) std::swap(b, c);
  indices_.insert(indices_.end(), {a, b, c});
}

// The summed normals need not be of unit length, as only the sign of the dot product is used.
void ShapeBuilder::AddTriangle(WORD a, WORD b, WORD c) {
  AddTriangle(a, b, c, vertices_[a].normal + vertices_[b].normal + vertices_[c].normal);
}

std::vector<D3DXVECTOR3> ShapeBuilder::Positions() const {
  std::vector<D3DXVECTOR3> points;
  points.reserve(vertices_.size());
  for (const PositionNormal& v : vertices_) points.push_back(v.position);
  return points;
}

// The normals should be of unit length for the dot product to be a cosine; 0.999 then allows about
// 2.5 degrees. A kept vertex is not averaged with those merged into it, and no triangle is
// removed.
void ShapeBuilder::Weld(float positionTolerance, float normalDotTolerance) {
  std::vector<D3DXVECTOR3> points = Positions();

  // Each vertex goes to the first earlier vertex it matches that is itself
  // kept; pairs arrive in no fixed order of i, so collect them first.
  std::vector<std::vector<DWORD>> earlier(vertices_.size());
  ForNearPairs(points, positionTolerance, [&](DWORD i, DWORD j) { earlier[j].push_back(i); });
  std::vector<DWORD> target(vertices_.size());
  for (DWORD j = 0; j < vertices_.size(); ++j) {
    target[j] = j;
    std::sort(earlier[j].begin(), earlier[j].end());
    for (DWORD i : earlier[j]) {
      // Going up in j means target[i] is already final. If 1 merged into 0, and 2 matches 1 but
      // not 0, then 2 is kept, so merging cannot creep along a chain.
      if (target[i] == i &&
          D3DXVec3Dot(&vertices_[i].normal, &vertices_[j].normal) >= normalDotTolerance) {
        target[j] = i;
        break;
      }
    }
  }
  std::vector<PositionNormal> kept;
  std::vector<WORD> newIndex(vertices_.size());
  for (DWORD i = 0; i < vertices_.size(); ++i) {
    if (target[i] == i) {
      newIndex[i] = static_cast<WORD>(kept.size());
      kept.push_back(vertices_[i]);
    } else {
      // The target is an earlier, kept vertex, so its new index is already set: targets 0, 0, 2
      // give new indices 0, 0, 1.
      newIndex[i] = newIndex[target[i]];
    }
  }
  vertices_ = std::move(kept);
  for (WORD& index : indices_) index = newIndex[index];
}

// The out pointers are written only after every step has succeeded, so a failure leaves them as
// they were. The caller owns the mesh and the buffer.
HRESULT ShapeBuilder::Finish(IDirect3DDevice8* device, LPD3DXMESH* ppMesh,
                             LPD3DXBUFFER* ppAdjacency) const {
  Mesh* mesh = Mesh::Create(device, kPositionNormalFvf, NumVertices(), NumFaces());
  if (mesh == nullptr) return E_OUTOFMEMORY;
  std::memcpy(mesh->Vertices(), vertices_.data(), vertices_.size() * sizeof(PositionNormal));
  std::memcpy(mesh->Indices(), indices_.data(), indices_.size() * sizeof(WORD));

  if (ppAdjacency != nullptr) {
    std::vector<DWORD> adjacency = ComputeAdjacency(Positions(), indices_);
    LPD3DXBUFFER buffer = nullptr;
    HRESULT hr = D3DXCreateBuffer(static_cast<DWORD>(adjacency.size() * sizeof(DWORD)), &buffer);
    if (FAILED(hr)) {
      mesh->Release();
      return hr;
    }
    std::memcpy(buffer->GetBufferPointer(), adjacency.data(), adjacency.size() * sizeof(DWORD));
    *ppAdjacency = buffer;
  }
  *ppMesh = mesh;
  return D3D_OK;
}

// Clears before it checks, so a refused call still leaves null in the pointers it was given.
// `ppAdjacency` may be null; the device and `ppMesh` may not.
HRESULT BeginShape(IDirect3DDevice8* device, LPD3DXMESH* ppMesh, LPD3DXBUFFER* ppAdjacency) {
  if (ppMesh != nullptr) *ppMesh = nullptr;
  if (ppAdjacency != nullptr) *ppAdjacency = nullptr;
  if (device == nullptr || ppMesh == nullptr) return kInvalidCall;
  return D3D_OK;
}

}  // namespace platform::d3dx8
