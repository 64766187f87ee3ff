/*
 * Reads .x data into a tree of frames under the ModelFile and draws that tree. The two public
 * loaders differ only in how they describe the source; both meet in Load, which opens an
 * enumeration and hands it to ReadTopLevel. Each top-level object goes through LoadFrame, which
 * calls itself for the objects inside a frame and passes meshes to LoadMesh. New nodes are linked
 * in before their contents are read, so a load that fails partway leaves what it had built in the
 * tree.
 */
#include "model/model_file.h"

#include <cstring>
#include <new>
#include <string>

#include "shell/media_search.h"
#include "shell/string_convert.h"

const char* const g_StandardXTemplates = D3DRM_XTEMPLATES;
const DWORD g_StandardXTemplatesSize = D3DRM_XTEMPLATE_BYTES;

namespace {

// A name that does not fit the buffers below would name something else.
bool Fits(const char* s) { return s != nullptr && std::strlen(s) < MAX_PATH; }

// The object's name cut to what a frame or mesh name holds (259
// characters), or the empty name.
void ReadName(IDirectXFileData* data, char text[MAX_PATH]) {
  text[0] = '\0';
  // Without a buffer GetName reports only the length. The name is then read whole into a string of
  // that size and cut afterwards, so a long name is shortened and not refused.
  DWORD length = 0;
  data->GetName(nullptr, &length);
  if (length == 0) return;
  std::string name(length, '\0');
  if (FAILED(data->GetName(name.data(), &length))) return;
  AnsiToText(text, name.c_str(), -1, MAX_PATH);
}

}  // namespace

HRESULT ModelFile::LoadFromResource(IDirect3DDevice8* device, const char* name, const char* type) {
  // The type is copied into a fixed buffer and has to fit; the name is passed on as a pointer, so
  // only null is refused.
  if (!Fits(type) || name == nullptr) return E_INVALIDARG;
  char ansi_type[MAX_PATH];
  TextToAnsi(ansi_type, type, -1, MAX_PATH);
  DXFILELOADRESOURCE resource = {nullptr, name, ansi_type};
  return Load(device, &resource, DXFILELOAD_FROMRESOURCE);
}

HRESULT ModelFile::LoadFromFile(IDirect3DDevice8* device, const char* name) {
  if (!Fits(name)) return E_INVALIDARG;
  char path[MAX_PATH];
  // Fits allows at most 259 characters, so the copy with its terminator fills at most the 260
  // bytes of path. The search's result is not looked at.
  std::memcpy(path, name, std::strlen(name) + 1);
  FindMediaFile(path, name);
  char ansi[MAX_PATH];
  TextToAnsi(ansi, path, -1, MAX_PATH);
  return Load(device, ansi, DXFILELOAD_FROMFILE);
}

HRESULT ModelFile::Load(IDirect3DDevice8* device, void* source, DXFILELOADOPTIONS options) {
  IDirectXFile* file = nullptr;
  if (FAILED(DirectXFileCreate(&file))) return E_FAIL;
  // The templates describe how objects are laid out, so they have to be registered before the
  // enumeration parses the source.
  if (FAILED(file->RegisterTemplates(const_cast<char*>(g_StandardXTemplates), g_StandardXTemplatesSize))) {
    file->Release();
    return E_FAIL;
  }
  IDirectXFileEnumObject* objects = nullptr;
  HRESULT hr = file->CreateEnumObject(source, options, &objects);
  if (FAILED(hr)) {
    file->Release();
    return hr;
  }
  hr = ReadTopLevel(device, objects);
  objects->Release();
  file->Release();
  return hr;
}

HRESULT ModelFile::ReadTopLevel(IDirect3DDevice8* device, IDirectXFileEnumObject* objects) {
  IDirectXFileData* data = nullptr;
  // A failure code from the enumeration, the end of the data included, ends the loop with S_OK, so
  // a source without objects loads as an empty model. A failure in LoadFrame becomes E_FAIL,
  // whatever its code was.
  while (SUCCEEDED(objects->GetNextDataObject(&data))) {
    HRESULT hr = LoadFrame(device, data, this);
    data->Release();
    if (FAILED(hr)) return E_FAIL;
  }
  return S_OK;
}

// Handles one object and what is nested in it. Types other than mesh, transform and frame match
// none of the tests and are passed over with S_OK.
HRESULT ModelFile::LoadFrame(IDirect3DDevice8* device, IDirectXFileData* data, ModelFrame* parent) {
  const GUID* type = nullptr;
  HRESULT hr = data->GetType(&type);
  if (FAILED(hr)) return hr;
  if (*type == TID_D3DRMMesh) {
    hr = LoadMesh(device, data, parent);
    if (FAILED(hr)) return hr;
  }
  if (*type == TID_D3DRMFrameTransformMatrix) {
    DWORD size = 0;
    void* matrix = nullptr;
    hr = data->GetData(nullptr, &size, &matrix);
    if (FAILED(hr)) return hr;
    // Fewer than 16 floats are no transform.
    if (size < sizeof(D3DMATRIX)) return E_FAIL;
    // SetMatrix copies the floats, so they outlast the data object they were read from. A second
    // transform in the same frame replaces the first.
    parent->SetMatrix(static_cast<const D3DXMATRIX*>(matrix));
  }
  if (*type == TID_D3DRMFrame) {
    char name[MAX_PATH];
    ReadName(data, name);
    ModelFrame* frame = new (std::nothrow) ModelFrame(name);
    if (frame == nullptr) return E_OUTOFMEMORY;
    // The new frame goes to the head of the parent's list, so siblings end up in reverse order: A,
    // B, C in the file are linked as C, B, A. Once linked it belongs to the tree, and the error
    // returns below need not delete it.
    frame->m_pSibling = parent->m_pChild;
    parent->m_pChild = frame;
    IDirectXFileObject* child = nullptr;
    while (SUCCEEDED(data->GetNextObject(&child))) {
      IDirectXFileData* child_data = nullptr;
      hr = child->QueryInterface(IID_IDirectXFileData, reinterpret_cast<void**>(&child_data));
      if (SUCCEEDED(hr)) {
        hr = LoadFrame(device, child_data, frame);
        child_data->Release();
      }
      child->Release();
      // hr holds the failure of either the query or the nested load, so a child that is not a data
      // object, such as a reference, ends the load too. Both interfaces are released before this
      // return.
      if (FAILED(hr)) return hr;
    }
  }
  return S_OK;
}

HRESULT ModelFile::LoadMesh(IDirect3DDevice8* device, IDirectXFileData* data, ModelFrame* parent) {
  // A frame holds one mesh, so a second one fails the load. This goes for the root too, where
  // top-level meshes land.
  if (parent->m_pFrameMesh) return E_FAIL;
  char name[MAX_PATH];
  ReadName(data, name);
  parent->m_pFrameMesh = new (std::nothrow) ModelMesh(name);
  if (parent->m_pFrameMesh == nullptr) return E_OUTOFMEMORY;
  parent->m_pFrameMesh->LoadFromFileData(device, data);
  return S_OK;
}

HRESULT ModelFile::Draw(IDirect3DDevice8* device, const D3DXMATRIX* world) {
  D3DXMATRIX saved;
  if (world) saved = *world;
  else device->GetTransform(D3DTS_WORLD, &saved);
  D3DXMATRIX root;
  // Row vectors meet the left factor first, so a point goes through the given world and then the
  // root's matrix, the reverse of the order in ModelFrame::Draw. With a world that moves by 5 and
  // a root that scales by 2, the origin lands at 10, not 5.
  D3DXMatrixMultiply(&root, &saved, &m_matLocal);
  device->SetTransform(D3DTS_WORLD, &root);
  if (m_pChild) m_pChild->Draw(device, TRUE, FALSE, &root);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  // Blending mixes with what the target already holds, so the translucent pass has to follow the
  // opaque one.
  if (m_pChild) m_pChild->Draw(device, FALSE, TRUE, &root);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  // With a given world the device is left holding that matrix, not the one it had before the call.
  device->SetTransform(D3DTS_WORLD, &saved);
  return S_OK;
}
