#include "d3dx8/mesh.h"

#include <algorithm>
#include <new>

namespace platform::d3dx8 {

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

Mesh* Mesh::Create(IDirect3DDevice8* device, DWORD fvf, DWORD numVertices, DWORD numFaces) {
  DWORD vertexSize = FvfVertexSize(fvf);
  if (device == nullptr || vertexSize == 0 || numFaces == 0 || numVertices == 0 ||
      numVertices > 0x10000) {
    return nullptr;
  }
  try {
    return new Mesh(device, fvf, vertexSize, numVertices, numFaces);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

Mesh::Mesh(IDirect3DDevice8* device, DWORD fvf, DWORD vertexSize, DWORD numVertices,
           DWORD numFaces)
    : device_(device),
      fvf_(fvf),
      vertex_size_(vertexSize),
      num_vertices_(numVertices),
      vertices_(static_cast<size_t>(vertexSize) * numVertices, 0),
      indices_(static_cast<size_t>(numFaces) * 3, 0),
      attributes_(numFaces, 0) {
  device_->AddRef();
}

Mesh::~Mesh() { device_->Release(); }

HRESULT Mesh::DrawSubset(DWORD attribId) {
  // Each run of consecutive faces with the attribute is one draw; the
  // library's own meshes keep a subset in one run.
  DWORD numFaces = GetNumFaces();
  DWORD face = 0;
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
  const WORD* begin = indices_.data() + static_cast<size_t>(first) * 3;
  const WORD* end = begin + static_cast<size_t>(count) * 3;
  auto [lo, hi] = std::minmax_element(begin, end);
  if (*hi >= num_vertices_) return kInvalidCall;  // an index written past the vertices
  HRESULT hr = device_->SetVertexShader(fvf_);
  if (FAILED(hr)) return hr;
  return device_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, *lo, *hi - *lo + 1u, count, begin,
                                          D3DFMT_INDEX16, vertices_.data(), vertex_size_);
}

DWORD Mesh::GetNumFaces() { return static_cast<DWORD>(attributes_.size()); }
DWORD Mesh::GetNumVertices() { return num_vertices_; }
DWORD Mesh::GetFVF() { return fvf_; }
DWORD Mesh::GetNumBytesPerVertex() { return vertex_size_; }

HRESULT Mesh::GetDevice(IDirect3DDevice8** ppDevice) {
  if (ppDevice == nullptr) return E_INVALIDARG;
  device_->AddRef();
  *ppDevice = device_;
  return D3D_OK;
}

HRESULT Mesh::LockVertexBuffer(DWORD, BYTE** ppData) {
  if (ppData == nullptr) return E_INVALIDARG;
  *ppData = vertices_.data();
  return D3D_OK;
}
HRESULT Mesh::UnlockVertexBuffer() { return D3D_OK; }

HRESULT Mesh::LockIndexBuffer(DWORD, BYTE** ppData) {
  if (ppData == nullptr) return E_INVALIDARG;
  *ppData = reinterpret_cast<BYTE*>(indices_.data());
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
