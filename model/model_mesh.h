// One mesh of a .x file with its materials and textures: loaded into system
// memory once, copied for the device around every reset, and drawn subset
// by subset in an opaque pass, a translucent pass or both.
#pragma once

#include "platform/d3dx8.h"
#include "platform/dxfile.h"

class ModelMesh {
 public:
  explicit ModelMesh(const char* name);
  virtual ~ModelMesh();
  ModelMesh(const ModelMesh&) = delete;
  ModelMesh& operator=(const ModelMesh&) = delete;

  HRESULT LoadFromFile(IDirect3DDevice8* device, const char* name);
  HRESULT LoadFromFileData(IDirect3DDevice8* device, IDirectXFileData* data);
  HRESULT ChangeVertexFormat(IDirect3DDevice8* device, DWORD fvf);
  HRESULT CreateVolatileResources(IDirect3DDevice8* device);
  HRESULT ReleaseVolatileResources();
  HRESULT Free();
  HRESULT Draw(IDirect3DDevice8* device, BOOL bOpaque, BOOL bTranslucent);

  char m_szName[512];
  ID3DXMesh* m_pLoadedMesh;
  ID3DXMesh* m_pDrawMesh;
  DWORD m_dwMaterialCount;
  D3DMATERIAL8* m_aMaterials;
  IDirect3DTexture8** m_ppTextures;
  // No operation changes it; while TRUE drawing sets each subset's material
  // and texture and sorts the subsets into the passes by their alpha.
  BOOL m_bApplyMaterials;

 private:
  // What a load does after D3DXLoadMeshFromX or D3DXLoadMeshFromXof.
  HRESULT TakeLoad(IDirect3DDevice8* device, HRESULT loaded, ID3DXBuffer* adjacency, ID3DXBuffer* materials);
  void DrawSubsetWithMaterial(IDirect3DDevice8* device, DWORD i);
};
