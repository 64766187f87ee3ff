// One node of a .x file's frame hierarchy: a name, a transform relative to
// the parent, at most one mesh, a first child and a next sibling. A frame
// owns its first child and its next sibling, so the head of a chain owns
// the chain and everything below it.
//
// Every walk covers the frame, its subtree, then its later siblings with
// theirs, depth first. The walks go along a chain of siblings in a loop and
// recurse only into children, so a long chain never deepens the stack.
#pragma once

#include "model/model_mesh.h"
#include "platform/d3dx8.h"

class ModelFrame {
 public:
  explicit ModelFrame(const char* name);
  // Deletes the frames after it and below it (not their meshes: Free does).
  virtual ~ModelFrame();
  ModelFrame(const ModelFrame&) = delete;
  ModelFrame& operator=(const ModelFrame&) = delete;

  BOOL ForEachMesh(BOOL (*callback)(ModelMesh* mesh, void* context), void* context);
  ModelMesh* FindMesh(const char* name);
  ModelFrame* FindFrame(const char* name);
  HRESULT Free();
  HRESULT CreateVolatileResources(IDirect3DDevice8* device);
  HRESULT ReleaseVolatileResources();
  // Each frame's world is its own matrix, then its parent's (the given
  // one, or the device's world transform without one); the device's world
  // transform is the same again afterwards.
  HRESULT Draw(IDirect3DDevice8* device, BOOL bOpaque, BOOL bTranslucent, const D3DXMATRIX* parent);
  void SetMatrix(const D3DXMATRIX* matrix);

  char m_szName[512];
  D3DXMATRIX m_matLocal;
  ModelMesh* m_pFrameMesh;
  ModelFrame* m_pSibling;
  ModelFrame* m_pChild;
};
