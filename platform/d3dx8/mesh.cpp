#include "d3dx8/mesh.h"

#include <algorithm>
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
    : m_device(device),
      m_fvf(fvf),
      m_vertexSize(vertexSize),
      m_numVertices(numVertices),
      m_vertices(static_cast<size_t>(vertexSize) * numVertices, 0),
      m_indices(static_cast<size_t>(numFaces) * 3, 0),
      m_attributes(numFaces, 0) {
  m_device->AddRef();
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
  const WORD* begin = m_indices.data() + static_cast<size_t>(first) * 3;
  const WORD* end = begin + static_cast<size_t>(count) * 3;
  auto [lo, hi] = std::minmax_element(begin, end);
  if (*hi >= m_numVertices) return kInvalidCall;  // an index written past the vertices
  HRESULT hr = m_device->SetVertexShader(m_fvf);
  if (FAILED(hr)) return hr;
  return m_device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, *lo, *hi - *lo + 1u, count, begin,
                                          D3DFMT_INDEX16, m_vertices.data(), m_vertexSize);
}

DWORD Mesh::GetNumFaces() { return static_cast<DWORD>(m_attributes.size()); }
DWORD Mesh::GetNumVertices() { return m_numVertices; }
DWORD Mesh::GetFVF() { return m_fvf; }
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
  *ppData = reinterpret_cast<BYTE*>(m_indices.data());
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
