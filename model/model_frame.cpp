/*
 * Searches, draws and takes apart a tree of frames linked by first child and next sibling. Apart
 * from the destructor, the walks call themselves on a first child and loop over its siblings, so a
 * call on a frame in mid-chain leaves out the ones before it. Free has to run before a tree is
 * deleted, since it is what deletes the meshes.
 */
#include "model/model_frame.h"

#include <cstring>
#include <vector>

ModelFrame::ModelFrame(const char* name) : m_pFrameMesh(nullptr), m_pSibling(nullptr), m_pChild(nullptr) {
  if (name == nullptr) name = "";
  size_t n = std::strlen(name);
  // A name of 600 characters keeps its first 511, leaving room for the terminator.
  if (n >= sizeof m_szName) n = sizeof m_szName - 1;
  std::memcpy(m_szName, name, n);
  m_szName[n] = '\0';
  D3DXMatrixIdentity(&m_matLocal);
}

ModelFrame::~ModelFrame() {
  // The frames below and after this one are unlinked and deleted one by
  // one, so no destructor runs inside another.
  std::vector<ModelFrame*> pending;
  if (m_pChild) pending.push_back(m_pChild);
  if (m_pSibling) pending.push_back(m_pSibling);
  m_pChild = m_pSibling = nullptr;
  while (!pending.empty()) {
    ModelFrame* f = pending.back();
    pending.pop_back();
    if (f->m_pChild) pending.push_back(f->m_pChild);
    if (f->m_pSibling) pending.push_back(f->m_pSibling);
    // A frame's links move to the list before it is deleted, so its own destructor finds nothing
    // to follow and each frame is deleted once. For a child A with sibling B: A is popped, B
    // pushed, A deleted, then B.
    f->m_pChild = f->m_pSibling = nullptr;
    delete f;
  }
}

BOOL ModelFrame::ForEachMesh(BOOL (*callback)(ModelMesh*, void*), void* context) {
  for (ModelFrame* f = this; f; f = f->m_pSibling) {
    // The callback's return value is ignored and cannot stop the walk. It must not delete frames,
    // since the links are read after it returns.
    if (f->m_pFrameMesh) callback(f->m_pFrameMesh, context);
    if (f->m_pChild) f->m_pChild->ForEachMesh(callback, context);
  }
  return TRUE;
}

// Case is ignored and the first match wins: a frame's own mesh, then those below it, then the next
// sibling's. Null means no match.
ModelMesh* ModelFrame::FindMesh(const char* name) {
  for (ModelFrame* f = this; f; f = f->m_pSibling) {
    if (f->m_pFrameMesh && lstrcmpiA(f->m_pFrameMesh->m_szName, name) == 0) return f->m_pFrameMesh;
    if (f->m_pChild)
      if (ModelMesh* m = f->m_pChild->FindMesh(name)) return m;
  }
  return nullptr;
}

ModelFrame* ModelFrame::FindFrame(const char* name) {
  for (ModelFrame* f = this; f; f = f->m_pSibling) {
    if (lstrcmpiA(f->m_szName, name) == 0) return f;
    if (f->m_pChild)
      if (ModelFrame* found = f->m_pChild->FindFrame(name)) return found;
  }
  return nullptr;
}

// Meshes are reachable only through their frames, so the loop frees them along the whole chain
// before the frames are deleted. The frame it is called on stays, with its name and matrix but no
// mesh, child or sibling, and can be filled again.
HRESULT ModelFrame::Free() {
  for (ModelFrame* f = this; f; f = f->m_pSibling) {
    if (f->m_pFrameMesh) {
      f->m_pFrameMesh->Free();
      delete f->m_pFrameMesh;
      f->m_pFrameMesh = nullptr;
    }
    if (f->m_pChild) f->m_pChild->Free();
  }
  delete m_pSibling;
  m_pSibling = nullptr;
  delete m_pChild;
  m_pChild = nullptr;
  return S_OK;
}

HRESULT ModelFrame::CreateVolatileResources(IDirect3DDevice8* device) {
  for (ModelFrame* f = this; f; f = f->m_pSibling) {
    if (f->m_pFrameMesh) f->m_pFrameMesh->CreateVolatileResources(device);
    if (f->m_pChild) f->m_pChild->CreateVolatileResources(device);
  }
  return S_OK;
}

HRESULT ModelFrame::ReleaseVolatileResources() {
  for (ModelFrame* f = this; f; f = f->m_pSibling) {
    if (f->m_pFrameMesh) f->m_pFrameMesh->ReleaseVolatileResources();
    if (f->m_pChild) f->m_pChild->ReleaseVolatileResources();
  }
  return S_OK;
}

HRESULT ModelFrame::Draw(IDirect3DDevice8* device, BOOL bOpaque, BOOL bTranslucent, const D3DXMATRIX* parent) {
  // Every frame of the chain has the same parent matrix; the first one
  // without a given matrix reads the device's, which each frame restores.
  D3DXMATRIX saved;
  if (parent) saved = *parent;
  else device->GetTransform(D3DTS_WORLD, &saved);
  for (ModelFrame* f = this; f; f = f->m_pSibling) {
    D3DXMATRIX world;
    // The frame's own matrix comes first: a frame that moves by 3 under a parent that scales by 2
    // puts its origin at 6.
    D3DXMatrixMultiply(&world, &f->m_matLocal, &saved);
    device->SetTransform(D3DTS_WORLD, &world);
    if (f->m_pFrameMesh) f->m_pFrameMesh->Draw(device, bOpaque, bTranslucent);
    if (f->m_pChild) f->m_pChild->Draw(device, bOpaque, bTranslucent, &world);
    // In a nested call this is the world the parent frame set just before descending, so the
    // parent's loop carries on undisturbed.
    device->SetTransform(D3DTS_WORLD, &saved);
  }
  return S_OK;
}

// Copies all 64 bytes, so the caller's matrix need not outlive the call.
void ModelFrame::SetMatrix(const D3DXMATRIX* matrix) { std::memcpy(&m_matLocal, matrix, sizeof(D3DMATRIX)); }
