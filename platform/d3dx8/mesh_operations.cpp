// Mesh operations: copies in another vertex format, in-place optimisation
// and normals.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <numeric>

#include "d3d8/hooks.h"
#include "d3dx8/mesh.h"

namespace platform::d3dx8 {
namespace {

// Byte offsets of the parts of a vertex format, -1 when absent.
struct Layout {
  // Here -1 marks an absent component, since 0 is the real offset of the position.
  int position = -1, position_size = 0, normal = -1, diffuse = -1, specular = -1;
  int tex[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
};

// The offsets follow from the fixed order of FVF components. The number of texture sets is in bits
// 8 to 11, and each set is taken as two floats. For 0x112 (position, normal, one set) the normal
// is at 12 and the set at 24.
Layout LayoutOf(DWORD fvf) {
  Layout l;
  int off = 0;
  if (fvf & D3DFVF_XYZ) {
    l.position = 0;
    l.position_size = 12;
    off = 12;
  } else if (fvf & D3DFVF_XYZRHW) {
    l.position = 0;
    l.position_size = 16;
    off = 16;
  }
  if (fvf & D3DFVF_NORMAL) { l.normal = off; off += 12; }
  if (fvf & D3DFVF_DIFFUSE) { l.diffuse = off; off += 4; }
  if (fvf & D3DFVF_SPECULAR) { l.specular = off; off += 4; }
  int sets = (int)((fvf >> 8) & 0xF);
  for (int i = 0; i < sets && i < 8; ++i) { l.tex[i] = off; off += 8; }
  return l;
}

}  // namespace

// Components are matched by kind rather than by offset, so the two formats may differ in order of
// size and content. What the new format lacks is dropped; what the old one lacks stays as Create
// made it, except for the diffuse colour.
HRESULT Mesh::CloneMeshFVF(DWORD options, DWORD fvf, IDirect3DDevice8* device, ID3DXMesh** out) {
  if (out == nullptr || device == nullptr) return kInvalidCall;
  *out = nullptr;
  // The copy keeps 32-bit indices, and gets them when asked for.
  options = (options & ~static_cast<DWORD>(D3DXMESH_32BIT)) | ((options | options_) & D3DXMESH_32BIT);
  Mesh* m = Create(device, fvf, num_vertices_, GetNumFaces(), options);
  if (m == nullptr) return kInvalidCall;
  Layout from = LayoutOf(fvf_), to = LayoutOf(fvf);
  for (DWORD v = 0; v < num_vertices_; ++v) {
    const BYTE* s = vertices_.data() + (size_t)v * vertex_size_;
    BYTE* d = m->vertices_.data() + (size_t)v * m->vertex_size_;
    // The shorter position decides: between XYZ and XYZRHW, in either direction, 12 bytes are
    // copied.
    std::memcpy(d, s, (size_t)std::min(from.position_size, to.position_size));
    if (to.normal >= 0 && from.normal >= 0) std::memcpy(d + to.normal, s + from.normal, 12);
    // A diffuse colour the source does not have becomes opaque white.
    if (to.diffuse >= 0) {
      DWORD white = 0xFFFFFFFF;
      std::memcpy(d + to.diffuse, from.diffuse >= 0 ? s + from.diffuse : reinterpret_cast<BYTE*>(&white), 4);
    }
    if (to.specular >= 0 && from.specular >= 0) std::memcpy(d + to.specular, s + from.specular, 4);
    for (int i = 0; i < 8; ++i)
      if (to.tex[i] >= 0 && from.tex[i] >= 0) std::memcpy(d + to.tex[i], s + from.tex[i], 8);
  }
  // Equal index widths let the whole array be copied; otherwise each index is read in the old
  // width and written in the new one.
  if (m->index_size_ == index_size_) {
    m->indices_ = indices_;
  } else {
    for (size_t k = 0; k < (size_t)GetNumFaces() * 3; ++k) m->SetIndex(k, Index(k));
  }
  // Same sizes as made: these copies allocate nothing.
  m->attributes_ = attributes_;
  *out = m;
  return D3D_OK;
}

// The mesh's own arrays are replaced only after Optimize's last allocation that can throw, so
// E_OUTOFMEMORY from here leaves the mesh as it was. The caller's adjacency and face remap arrays
// may already have been written by then.
HRESULT Mesh::OptimizeInplace(DWORD flags, const DWORD* adjacency_in, DWORD* adjacency_out, DWORD* face_remap,
                              ID3DXBuffer** vertex_remap) {
  if (vertex_remap) *vertex_remap = nullptr;
  if (HRESULT hr = d3d8::HookedFailure(d3d8::Call::kOptimizeInplace); FAILED(hr)) return hr;
  try {
    return Optimize(flags, adjacency_in, adjacency_out, face_remap, vertex_remap);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT Mesh::Optimize(DWORD flags, const DWORD* adjacency_in, DWORD* adjacency_out, DWORD* face_remap,
                       ID3DXBuffer** vertex_remap) {
  const DWORD faces = GetNumFaces();
  // order gives the old face for each new place, and new_of_old is its inverse. Attributes
  // {1,0,1,0} sort to order {1,3,0,2}, with new_of_old {2,0,3,1}. The stable sort keeps faces of
  // one attribute in their former order.
  std::vector<DWORD> order(faces);
  std::iota(order.begin(), order.end(), 0u);
  if (flags & D3DXMESHOPT_ATTRSORT)
    std::stable_sort(order.begin(), order.end(), [&](DWORD a, DWORD b) { return attributes_[a] < attributes_[b]; });
  std::vector<DWORD> new_of_old(faces);
  for (DWORD i = 0; i < faces; ++i) new_of_old[order[i]] = i;

  // The new indices and attributes are built aside, because the old ones are still being read and
  // a bad index below must leave the mesh unchanged.
  std::vector<DWORD> indices((size_t)faces * 3);
  std::vector<DWORD> attributes(faces);
  for (DWORD i = 0; i < faces; ++i) {
    for (int k = 0; k < 3; ++k) indices[(size_t)i * 3 + k] = Index((size_t)order[i] * 3 + k);
    attributes[i] = attributes_[order[i]];
  }
  if (adjacency_out) {
    // Both the rows and the face numbers in them change. In the example above, old face 3 with
    // neighbour 0 becomes row 1 with neighbour 2. Building the result aside lets adjacency_in and
    // adjacency_out be the same array.
    std::vector<DWORD> adj((size_t)faces * 3, 0xFFFFFFFFu);
    if (adjacency_in)
      for (DWORD i = 0; i < faces; ++i)
        for (int k = 0; k < 3; ++k) {
          // Values that are not a face number, 0xFFFFFFFF among them, come out as no neighbour.
          DWORD n = adjacency_in[(size_t)order[i] * 3 + k];
          adj[(size_t)i * 3 + k] = n < faces ? new_of_old[n] : 0xFFFFFFFFu;
        }
    std::memcpy(adjacency_out, adj.data(), adj.size() * sizeof(DWORD));
  }
  if (face_remap) std::memcpy(face_remap, order.data(), order.size() * sizeof(DWORD));

  // Vertices: in first-use order when compacting, else as they are.
  std::vector<DWORD> old_of_new;
  if (flags & D3DXMESHOPT_COMPACT) {
    // Indices 5, 2, 5, 7 become 0, 1, 0, 2, and old_of_new becomes {5, 2, 7}. Vertices that no
    // face uses drop out.
    std::vector<DWORD> new_index(num_vertices_, 0xFFFFFFFFu);
    for (DWORD& i : indices) {
      if (i >= num_vertices_) return kInvalidCall;
      if (new_index[i] == 0xFFFFFFFFu) {
        new_index[i] = (DWORD)old_of_new.size();
        old_of_new.push_back(i);
      }
      i = new_index[i];
    }
    std::vector<BYTE> vertices((size_t)old_of_new.size() * vertex_size_);
    for (size_t v = 0; v < old_of_new.size(); ++v)
      std::memcpy(&vertices[v * vertex_size_], &vertices_[(size_t)old_of_new[v] * vertex_size_], vertex_size_);
    // A mesh without faces uses no vertex at all; its vertices are kept rather than thrown away.
    if (!old_of_new.empty()) {
      vertices_ = std::move(vertices);
      num_vertices_ = (DWORD)old_of_new.size();
    }
  } else {
    old_of_new.resize(num_vertices_);
    std::iota(old_of_new.begin(), old_of_new.end(), 0u);
  }
  // Compacting gives numbers below the count of vertices in use, so the new indices fit the width
  // the mesh already has.
  for (size_t k = 0; k < indices.size(); ++k) SetIndex(k, indices[k]);
  attributes_ = std::move(attributes);
  if (vertex_remap && SUCCEEDED(D3DXCreateBuffer((DWORD)(old_of_new.size() * sizeof(DWORD)), vertex_remap)))
    std::memcpy((*vertex_remap)->GetBufferPointer(), old_of_new.data(), old_of_new.size() * sizeof(DWORD));
  return D3D_OK;
}

}  // namespace platform::d3dx8

// Normals are summed per vertex, not per position, so vertices that share a place but are stored
// separately get separate normals.
HRESULT D3DXComputeNormals(LPD3DXMESH mesh, const DWORD*) {
  if (mesh == nullptr) return platform::d3dx8::kInvalidCall;
  DWORD fvf = mesh->GetFVF();
  // Both components are required: the position is the input, and the 12 bytes it takes put the
  // normal at offset 12, where the last loop writes it.
  if (!(fvf & D3DFVF_NORMAL) || !(fvf & D3DFVF_XYZ)) return platform::d3dx8::kInvalidCall;
  DWORD stride = mesh->GetNumBytesPerVertex(), nv = mesh->GetNumVertices(), nf = mesh->GetNumFaces();
  std::vector<D3DXVECTOR3> sum;
  try {
    sum.assign(nv, D3DXVECTOR3(0, 0, 0));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  BYTE* v = nullptr;
  BYTE* ib = nullptr;
  if (FAILED(mesh->LockVertexBuffer(0, &v)) || FAILED(mesh->LockIndexBuffer(0, &ib))) return platform::d3dx8::kInvalidCall;
  const bool wide = (mesh->GetOptions() & D3DXMESH_32BIT) != 0;
  auto index = [&](size_t k) -> DWORD {
    if (wide) {
      DWORD i;
      std::memcpy(&i, ib + k * 4, 4);
      return i;
    }
    WORD i;
    std::memcpy(&i, ib + k * 2, 2);
    return i;
  };
  auto pos = [&](DWORD i) {
    D3DXVECTOR3 p;
    std::memcpy(&p.x, v + (size_t)i * stride, 12);
    return p;
  };
  for (DWORD f = 0; f < nf; ++f) {
    DWORD a = index((size_t)f * 3), b = index((size_t)f * 3 + 1), c = index((size_t)f * 3 + 2);
    // A triangle with an index outside the vertex buffer is left out of the sums.
    if (a >= nv || b >= nv || c >= nv) continue;
    D3DXVECTOR3 e1 = pos(b) - pos(a), e2 = pos(c) - pos(a), n;
    // Faces are clockwise seen from outside in a left-handed frame.
    D3DXVec3Cross(&n, &e1, &e2);
    // The cross product is added at its full length, twice the triangle's area, so large faces
    // weigh more. For a = (0,0,0), b = (0,1,0), c = (1,0,0) it is (0,0,-1), towards a viewer on
    // the negative z side who sees the corners clockwise.
    sum[a] += n;
    sum[b] += n;
    sum[c] += n;
  }
  for (DWORD i = 0; i < nv; ++i) {
    D3DXVECTOR3 n;
    D3DXVec3Normalize(&n, &sum[i]);
    std::memcpy(v + (size_t)i * stride + 12, &n.x, 12);
  }
  mesh->UnlockIndexBuffer();
  mesh->UnlockVertexBuffer();
  return D3D_OK;
}
