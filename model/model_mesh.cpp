/*
 * Loads one mesh with its materials and textures through D3DX and draws it subset by subset. Both
 * loaders end in TakeLoad, which optimises the system memory mesh and fills two arrays indexed by
 * subset number. CreateVolatileResources then clones that mesh into m_pDrawMesh, the one Draw
 * uses, so it has to run between a load and the first drawing. The clone can be dropped and made
 * again without reading the file a second time, while Free drops everything.
 */
#include "model/model_mesh.h"

#include <cstring>
#include <new>

#include "shell/media_search.h"
#include "shell/string_convert.h"

namespace {

constexpr DWORD kSystemMemory = D3DXMESH_SYSTEMMEM;
constexpr DWORD kOptimizeFlags = D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE;

// Cuts the name to fit and terminates it: with room 512, a name of 600 characters keeps 511 and
// the zero goes to index 511. Room must be at least 1, since room - 1 would wrap around at 0.
void CopyName(char* dst, size_t room, const char* src) {
  if (src == nullptr) src = "";
  size_t n = std::strlen(src);
  if (n >= room) n = room - 1;
  std::memcpy(dst, src, n);
  dst[n] = '\0';
}

// The media search for a name that fits a path; the name itself when
// nothing is found (or the search gives up without writing).
void FindMedia(char* path, const char* name) {
  CopyName(path, MAX_PATH, name);
  FindMediaFile(path, name);
}

}  // namespace

ModelMesh::ModelMesh(const char* name)
    : m_pLoadedMesh(nullptr),
      m_pDrawMesh(nullptr),
      m_dwMaterialCount(0),
      m_aMaterials(nullptr),
      m_ppTextures(nullptr),
      m_bApplyMaterials(TRUE) {
  CopyName(m_szName, sizeof m_szName, name);
}

ModelMesh::~ModelMesh() { Free(); }

HRESULT ModelMesh::LoadFromFile(IDirect3DDevice8* device, const char* name) {
  // A name that does not fit a path would load some other file.
  if (name == nullptr || std::strlen(name) >= MAX_PATH) return E_INVALIDARG;
  char path[MAX_PATH];
  FindMedia(path, name);
  char ansi[MAX_PATH];
  TextToAnsi(ansi, path, -1, MAX_PATH);
  ID3DXBuffer* adjacency = nullptr;
  ID3DXBuffer* materials = nullptr;
  // The count and the mesh go straight into the members, so TakeLoad has to run after a failure
  // too, to put the count back to 0.
  HRESULT hr = D3DXLoadMeshFromX(ansi, kSystemMemory, device, &adjacency, &materials, &m_dwMaterialCount,
                                 &m_pLoadedMesh);
  return TakeLoad(device, hr, adjacency, materials);
}

HRESULT ModelMesh::LoadFromFileData(IDirect3DDevice8* device, IDirectXFileData* data) {
  ID3DXBuffer* adjacency = nullptr;
  ID3DXBuffer* materials = nullptr;
  HRESULT hr = D3DXLoadMeshFromXof(data, kSystemMemory, device, &adjacency, &materials, &m_dwMaterialCount,
                                   &m_pLoadedMesh);
  return TakeLoad(device, hr, adjacency, materials);
}

// Takes over both buffers and releases them on every return. Afterwards m_dwMaterialCount is above
// 0 only when both arrays exist, which Draw relies on when it indexes them without a check.
HRESULT ModelMesh::TakeLoad(IDirect3DDevice8* device, HRESULT loaded, ID3DXBuffer* adjacency,
                            ID3DXBuffer* materials) {
  auto release = [&] {
    if (adjacency) adjacency->Release();
    if (materials) materials->Release();
  };
  if (FAILED(loaded)) {
    release();
    m_dwMaterialCount = 0;
    return loaded;
  }
  const DWORD* adj = adjacency ? static_cast<const DWORD*>(adjacency->GetBufferPointer()) : nullptr;
  // Sorting by attribute puts the faces of a subset side by side, so DrawSubset can draw them as
  // one run. The three null arguments decline the new adjacency and the face and vertex remaps.
  HRESULT hr = m_pLoadedMesh->OptimizeInplace(kOptimizeFlags, adj, nullptr, nullptr, nullptr);
  if (FAILED(hr)) {
    // The unoptimised mesh stays, with no materials to index.
    release();
    m_dwMaterialCount = 0;
    return hr;
  }
  if (materials && m_dwMaterialCount > 0) {
    const auto* records = static_cast<const D3DXMATERIAL*>(materials->GetBufferPointer());
    m_aMaterials = new (std::nothrow) D3DMATERIAL8[m_dwMaterialCount];
    m_ppTextures = new (std::nothrow) IDirect3DTexture8*[m_dwMaterialCount];
    if (m_aMaterials == nullptr || m_ppTextures == nullptr) {
      // Either allocation may have failed alone; delete[] accepts null, so both are freed without
      // asking which.
      delete[] m_aMaterials;
      delete[] m_ppTextures;
      m_aMaterials = nullptr;
      m_ppTextures = nullptr;
      m_dwMaterialCount = 0;
      release();
      return E_OUTOFMEMORY;
    }
    for (DWORD i = 0; i < m_dwMaterialCount; ++i) {
      m_aMaterials[i] = records[i].MatD3D;
      // A .x material carries no ambient colour, so the diffuse colour serves for ambient light as
      // well.
      m_aMaterials[i].Ambient = m_aMaterials[i].Diffuse;
      // Set before the checks below can skip the entry: new[] leaves the pointers uninitialised,
      // and Free releases every one that is not null.
      m_ppTextures[i] = nullptr;
      const char* texture = records[i].pTextureFilename;
      // A texture name too long for a path is a texture that is not there.
      if (texture == nullptr || std::strlen(texture) >= MAX_PATH) continue;
      char text[MAX_PATH];
      AnsiToText(text, texture, -1, MAX_PATH);
      char path[MAX_PATH];
      FindMedia(path, text);
      if (FAILED(D3DXCreateTextureFromFileA(device, path, &m_ppTextures[i]))) m_ppTextures[i] = nullptr;
    }
  } else {
    m_dwMaterialCount = 0;
  }
  release();
  return S_OK;
}

HRESULT ModelMesh::ChangeVertexFormat(IDirect3DDevice8* device, DWORD fvf) {
  ID3DXMesh* system = nullptr;
  ID3DXMesh* draw = nullptr;
  // Both clones are made before either old mesh is released, so a failure leaves the object with
  // its former meshes and format. A mesh that is not there is skipped.
  if (m_pLoadedMesh && FAILED(m_pLoadedMesh->CloneMeshFVF(kSystemMemory, fvf, device, &system))) return E_FAIL;
  if (m_pDrawMesh && FAILED(m_pDrawMesh->CloneMeshFVF(0, fvf, device, &draw))) {
    if (system) system->Release();
    return E_FAIL;
  }
  if (m_pLoadedMesh) {
    m_pLoadedMesh->Release();
    m_pLoadedMesh = system;
  }
  if (m_pDrawMesh) {
    m_pDrawMesh->Release();
    m_pDrawMesh = draw;
  }
  // The new format may have room for normals that the old one lacked, so they are computed from
  // the faces. The results are ignored, and a format without normals still returns S_OK.
  if (m_pLoadedMesh) D3DXComputeNormals(m_pLoadedMesh, nullptr);
  if (m_pDrawMesh) D3DXComputeNormals(m_pDrawMesh, nullptr);
  return S_OK;
}

HRESULT ModelMesh::CreateVolatileResources(IDirect3DDevice8* device) {
  if (m_pLoadedMesh == nullptr) return E_FAIL;
  // A copy still there from before would be lost otherwise.
  ReleaseVolatileResources();
  // Option 0 puts the copy in the default memory pool, which has to be released before a device
  // reset. It takes the loaded mesh's current format, including one set by ChangeVertexFormat.
  if (FAILED(m_pLoadedMesh->CloneMeshFVF(0, m_pLoadedMesh->GetFVF(), device, &m_pDrawMesh))) return E_FAIL;
  return S_OK;
}

HRESULT ModelMesh::ReleaseVolatileResources() {
  if (m_pDrawMesh) {
    m_pDrawMesh->Release();
    m_pDrawMesh = nullptr;
  }
  return S_OK;
}

HRESULT ModelMesh::Free() {
  ReleaseVolatileResources();
  if (m_ppTextures) {
    // The loop still needs the material count, so Free zeroes it only at the end.
    for (DWORD i = 0; i < m_dwMaterialCount; ++i)
      if (m_ppTextures[i]) {
        m_ppTextures[i]->Release();
        m_ppTextures[i] = nullptr;
      }
  }
  delete[] m_ppTextures;
  m_ppTextures = nullptr;
  delete[] m_aMaterials;
  m_aMaterials = nullptr;
  if (m_pLoadedMesh) {
    m_pLoadedMesh->Release();
    m_pLoadedMesh = nullptr;
  }
  m_dwMaterialCount = 0;
  return S_OK;
}

void ModelMesh::DrawSubsetWithMaterial(IDirect3DDevice8* device, DWORD i) {
  device->SetMaterial(&m_aMaterials[i]);
  device->SetTexture(0, m_ppTextures[i]);
  m_pDrawMesh->DrawSubset(i);
}

// Needs the clone from CreateVolatileResources and fails without it. With m_bApplyMaterials off,
// every subset is drawn in the opaque pass and the translucent pass draws nothing.
HRESULT ModelMesh::Draw(IDirect3DDevice8* device, BOOL bOpaque, BOOL bTranslucent) {
  if (m_pDrawMesh == nullptr) return E_FAIL;
  if (bOpaque) {
    for (DWORD i = 0; i < m_dwMaterialCount; ++i) {
      if (!m_bApplyMaterials) {
        m_pDrawMesh->DrawSubset(i);
        continue;
      }
      // A diffuse alpha of 1.0 is drawn here and skipped below; 0.5 is skipped here and drawn in
      // the second pass, after the opaque subsets it may have to blend over.
      if (m_aMaterials[i].Diffuse.a < 1.0f) continue;
      DrawSubsetWithMaterial(device, i);
    }
  }
  if (bTranslucent && m_bApplyMaterials) {
    for (DWORD i = 0; i < m_dwMaterialCount; ++i) {
      if (m_aMaterials[i].Diffuse.a == 1.0f) continue;
      DrawSubsetWithMaterial(device, i);
    }
  }
  return S_OK;
}
