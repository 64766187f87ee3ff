/*
 * Keeps an indexed triangle mesh in ordinary memory and hands the arrays to the device on each
 * draw. Create checks the arguments before constructing; callers then fill the arrays through the
 * lock methods or the direct accessors. DrawSubset finds runs of faces sharing an attribute and
 * DrawFaces submits each run. The locks return pointers straight into the vectors, so unlocking
 * has nothing to do. The device reference taken by the constructor is released by the destructor.
 */
#include "d3dx8/mesh.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace platform::d3dx8 {

// Position, normal and one texture set make 12 + 12 + 8 = 32 bytes. Create treats the 0 for a
// missing position as a failure.
DWORD FvfVertexSize(DWORD fvf) {
  DWORD size = 0;
  if (fvf & D3DFVF_XYZ) {
    size += 12;
  } else if (fvf & D3DFVF_XYZRHW) {
    size += 16;
  } else {
    return 0;
  }
  if (fvf & D3DFVF_NORMAL) size += 12;
  if (fvf & D3DFVF_DIFFUSE) size += 4;
  if (fvf & D3DFVF_SPECULAR) size += 4;
  size += ((fvf >> 8) & 0xF) * 8;  // texture-coordinate sets of two floats
  return size;
}

Mesh* Mesh::Create(IDirect3DDevice8* device, DWORD fvf, DWORD numVertices, DWORD numFaces, DWORD options) {
  DWORD vertexSize = FvfVertexSize(fvf);
  // A 16-bit index reaches 65535, hence at most 65536 vertices.
  DWORD maxVertices = (options & D3DXMESH_32BIT) ? 0x10000000u : 0x10000u;
  if (device == nullptr || vertexSize == 0 || numFaces == 0 || numVertices == 0 || numVertices > maxVertices ||
      numFaces > 0x10000000u) {
    return nullptr;
  }
  try {
    return new Mesh(device, fvf, vertexSize, numVertices, numFaces, options);
  } catch (const std::bad_alloc&) {
    return nullptr;
  } catch (const std::length_error&) {
    return nullptr;
  }
}

// The index storage is sized from index_size_, so that member must stay declared before indices_.
Mesh::Mesh(IDirect3DDevice8* device, DWORD fvf, DWORD vertexSize, DWORD numVertices, DWORD numFaces,
           DWORD options)
    : device_(device),
      fvf_(fvf),
      vertex_size_(vertexSize),
      num_vertices_(numVertices),
      options_(options),
      index_size_((options & D3DXMESH_32BIT) ? 4 : 2),
      vertices_(static_cast<size_t>(vertexSize) * numVertices, 0),
      indices_(static_cast<size_t>(numFaces) * 3 * index_size_, 0),
      attributes_(numFaces, 0) {
  // Taken only after the vectors exist: if one of them throws, no destructor runs and no reference
  // is left behind.
  device_->AddRef();
}

DWORD Mesh::Index(size_t k) const {
  if (index_size_ == 2) {
    WORD v;
    std::memcpy(&v, indices_.data() + k * 2, 2);
    return v;
  }
  DWORD v;
  std::memcpy(&v, indices_.data() + k * 4, 4);
  return v;
}

void Mesh::SetIndex(size_t k, DWORD v) {
  if (index_size_ == 2) {
    WORD w = static_cast<WORD>(v);
    std::memcpy(indices_.data() + k * 2, &w, 2);
  } else {
    std::memcpy(indices_.data() + k * 4, &v, 4);
  }
}

Mesh::~Mesh() { device_->Release(); }

namespace {

// The lowest and highest of indices from .. to - 1, read as T: a loop the
// compiler can vectorise, since every frame draws every subset.
template <class T>
void IndexRange(const BYTE* indices, size_t from, size_t to, DWORD* lo, DWORD* hi) {
  // Starts at T's largest value so that the first index replaces it.
  T mn = static_cast<T>(~T(0)), mx = 0;
  for (size_t k = from; k < to; ++k) {
    T v;
    std::memcpy(&v, indices + k * sizeof(T), sizeof(T));
    mn = std::min(mn, v);
    mx = std::max(mx, v);
  }
  if (from < to) {
    *lo = mn;
    *hi = mx;
  }
}

}  // namespace

HRESULT Mesh::DrawSubset(DWORD attribId) {
  // Each run of consecutive faces with the attribute is one draw; the
  // library's own meshes keep a subset in one run.
  DWORD numFaces = GetNumFaces();
  DWORD face = 0;
  // With attributes 0, 0, 1, 1, 0, subset 0 takes two draws: faces 0 to 1, then face 4. An
  // attribute no face has draws nothing and succeeds.
  while (face < numFaces) {
    if (attributes_[face] != attribId) {
      ++face;
      continue;
    }
    DWORD first = face;
    while (face < numFaces && attributes_[face] == attribId) ++face;
    HRESULT hr = DrawFaces(first, face - first);
    if (FAILED(hr)) return hr;
  }
  return D3D_OK;
}

HRESULT Mesh::DrawFaces(DWORD first, DWORD count) {
  const size_t from = static_cast<size_t>(first) * 3, to = from + static_cast<size_t>(count) * 3;
  DWORD lo = 0xFFFFFFFFu, hi = 0;
  if (index_size_ == 2)
    IndexRange<WORD>(indices_.data(), from, to, &lo, &hi);
  else
    IndexRange<DWORD>(indices_.data(), from, to, &lo, &hi);
  // Checking the highest index covers the whole run, and must precede the draw, which reads
  // vertices through these indices.
  if (hi >= num_vertices_) return kInvalidCall;  // an index written past the vertices
  HRESULT hr = device_->SetVertexShader(fvf_);
  if (FAILED(hr)) return hr;
  // Indices 4 to 9 pass a minimum of 4 and a count of 6. The indices are not rebased, so the
  // vertex pointer stays at vertex 0.
  return device_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, lo, hi - lo + 1u, count,
                                         indices_.data() + from * index_size_,
                                         index_size_ == 4 ? D3DFMT_INDEX32 : D3DFMT_INDEX16, vertices_.data(),
                                         vertex_size_);
}

DWORD Mesh::GetNumFaces() { return static_cast<DWORD>(attributes_.size()); }
DWORD Mesh::GetNumVertices() { return num_vertices_; }
DWORD Mesh::GetFVF() { return fvf_; }
DWORD Mesh::GetOptions() { return options_; }
DWORD Mesh::GetNumBytesPerVertex() { return vertex_size_; }

HRESULT Mesh::GetDevice(IDirect3DDevice8** ppDevice) {
  if (ppDevice == nullptr) return E_INVALIDARG;
  // The caller receives its own reference and must release it.
  device_->AddRef();
  *ppDevice = device_;
  return D3D_OK;
}

// The flags are ignored, and the pointer covers all vertices.
HRESULT Mesh::LockVertexBuffer(DWORD, BYTE** ppData) {
  if (ppData == nullptr) return E_INVALIDARG;
  *ppData = vertices_.data();
  return D3D_OK;
}
HRESULT Mesh::UnlockVertexBuffer() { return D3D_OK; }

HRESULT Mesh::LockIndexBuffer(DWORD, BYTE** ppData) {
  if (ppData == nullptr) return E_INVALIDARG;
  *ppData = indices_.data();
  return D3D_OK;
}
HRESULT Mesh::UnlockIndexBuffer() { return D3D_OK; }

HRESULT Mesh::LockAttributeBuffer(DWORD, DWORD** ppData) {
  if (ppData == nullptr) return E_INVALIDARG;
  *ppData = attributes_.data();
  return D3D_OK;
}
HRESULT Mesh::UnlockAttributeBuffer() { return D3D_OK; }

}  // namespace platform::d3dx8
