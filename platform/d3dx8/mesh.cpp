#include "d3dx8/mesh.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace platform {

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

Mesh::Mesh(IDirect3DDevice8* device, DWORD fvf, DWORD vertexSize, DWORD numVertices, DWORD numFaces,
           DWORD options)
    : m_device(device),
      m_fvf(fvf),
      m_vertexSize(vertexSize),
      m_numVertices(numVertices),
      m_options(options),
      m_indexSize((options & D3DXMESH_32BIT) ? 4 : 2),
      m_vertices(static_cast<size_t>(vertexSize) * numVertices, 0),
      m_indices(static_cast<size_t>(numFaces) * 3 * m_indexSize, 0),
      m_attributes(numFaces, 0) {
  m_device->AddRef();
}

DWORD Mesh::Index(size_t k) const {
  if (m_indexSize == 2) {
    WORD v;
    std::memcpy(&v, m_indices.data() + k * 2, 2);
    return v;
  }
  DWORD v;
  std::memcpy(&v, m_indices.data() + k * 4, 4);
  return v;
}

void Mesh::SetIndex(size_t k, DWORD v) {
  if (m_indexSize == 2) {
    WORD w = static_cast<WORD>(v);
    std::memcpy(m_indices.data() + k * 2, &w, 2);
  } else {
    std::memcpy(m_indices.data() + k * 4, &v, 4);
  }
}

Mesh::~Mesh() { m_device->Release(); }

HRESULT Mesh::DrawSubset(DWORD attribId) {
  // Each run of consecutive faces with the attribute is one draw; the
  // library's own meshes keep a subset in one run.
  DWORD numFaces = GetNumFaces();
  DWORD face = 0;
  while (face < numFaces) {
    if (m_attributes[face] != attribId) {
      ++face;
      continue;
    }
    DWORD first = face;
    while (face < numFaces && m_attributes[face] == attribId) ++face;
    HRESULT hr = DrawFaces(first, face - first);
    if (FAILED(hr)) return hr;
  }
  return D3D_OK;
}

HRESULT Mesh::DrawFaces(DWORD first, DWORD count) {
  const size_t from = static_cast<size_t>(first) * 3, to = from + static_cast<size_t>(count) * 3;
  DWORD lo = 0xFFFFFFFFu, hi = 0;
  for (size_t k = from; k < to; ++k) {
    DWORD i = Index(k);
    lo = std::min(lo, i);
    hi = std::max(hi, i);
  }
  if (hi >= m_numVertices) return kInvalidCall;  // an index written past the vertices
  HRESULT hr = m_device->SetVertexShader(m_fvf);
  if (FAILED(hr)) return hr;
  return m_device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, lo, hi - lo + 1u, count,
                                          m_indices.data() + from * m_indexSize,
                                          m_indexSize == 4 ? D3DFMT_INDEX32 : D3DFMT_INDEX16, m_vertices.data(),
                                          m_vertexSize);
}

DWORD Mesh::GetNumFaces() { return static_cast<DWORD>(m_attributes.size()); }
DWORD Mesh::GetNumVertices() { return m_numVertices; }
DWORD Mesh::GetFVF() { return m_fvf; }
DWORD Mesh::GetOptions() { return m_options; }
DWORD Mesh::GetNumBytesPerVertex() { return m_vertexSize; }

HRESULT Mesh::GetDevice(IDirect3DDevice8** ppDevice) {
  if (ppDevice == nullptr) return E_INVALIDARG;
  m_device->AddRef();
  *ppDevice = m_device;
  return D3D_OK;
}

HRESULT Mesh::LockVertexBuffer(DWORD, BYTE** ppData) {
  if (ppData == nullptr) return E_INVALIDARG;
  *ppData = m_vertices.data();
  return D3D_OK;
}
HRESULT Mesh::UnlockVertexBuffer() { return D3D_OK; }

HRESULT Mesh::LockIndexBuffer(DWORD, BYTE** ppData) {
  if (ppData == nullptr) return E_INVALIDARG;
  *ppData = m_indices.data();
  return D3D_OK;
}
HRESULT Mesh::UnlockIndexBuffer() { return D3D_OK; }

HRESULT Mesh::LockAttributeBuffer(DWORD, DWORD** ppData) {
  if (ppData == nullptr) return E_INVALIDARG;
  *ppData = m_attributes.data();
  return D3D_OK;
}
HRESULT Mesh::UnlockAttributeBuffer() { return D3D_OK; }

}  // namespace platform
