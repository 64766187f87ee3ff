// .x files: any bytes are read, or refused with a code, when the
// enumeration is made; whatever was read can be walked whole (names, data,
// children, references) and every Mesh in it given to the mesh loader.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/d3dx8.h"
#include "platform/dxfile.h"
#include "d3d8/null_device.h"

namespace {

platform::d3d8::NullDevice g_device;
volatile uint8_t g_sink;

void Walk(IDirectXFileData* d) {
  // Iterative over a stack of objects: the file's nesting is capped, but a
  // fuzz target should not lean on it.
  std::vector<IDirectXFileData*> pending = {d};
  d->AddRef();
  while (!pending.empty()) {
    IDirectXFileData* o = pending.back();
    pending.pop_back();
    DWORD n = 0;
    if (o->GetName(nullptr, &n) != DXFILE_OK) std::abort();
    std::vector<char> name(n + 1);
    if (n && o->GetName(name.data(), &n) != DXFILE_OK) std::abort();
    DWORD size = 0;
    void* data = nullptr;
    if (o->GetData(nullptr, &size, &data) != DXFILE_OK) std::abort();
    for (DWORD i = 0; i < size; ++i) g_sink = g_sink + static_cast<const uint8_t*>(data)[i];
    const GUID* type = nullptr;
    if (o->GetType(&type) != DXFILE_OK || type == nullptr) std::abort();
    if (*type == TID_D3DRMMesh) {
      ID3DXMesh* mesh = nullptr;
      ID3DXBuffer *adjacency = nullptr, *materials = nullptr;
      DWORD count = 0;
      if (D3DXLoadMeshFromXof(o, D3DXMESH_SYSTEMMEM, &g_device, &adjacency, &materials, &count, &mesh) == D3D_OK) {
        mesh->DrawSubset(0);
        mesh->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT,
                              static_cast<const DWORD*>(adjacency->GetBufferPointer()), nullptr, nullptr, nullptr);
        mesh->Release();
        adjacency->Release();
        if (materials) materials->Release();
      }
    }
    IDirectXFileObject* child = nullptr;
    while (o->GetNextObject(&child) == DXFILE_OK) {
      IDirectXFileData* cd = nullptr;
      IDirectXFileDataReference* ref = nullptr;
      if (child->QueryInterface(IID_IDirectXFileData, reinterpret_cast<void**>(&cd)) == S_OK) {
        pending.push_back(cd);
      } else if (child->QueryInterface(IID_IDirectXFileDataReference, reinterpret_cast<void**>(&ref)) == S_OK) {
        IDirectXFileData* target = nullptr;
        if (ref->Resolve(&target) == DXFILE_OK) target->Release();
        ref->Release();
      }
      child->Release();
    }
    o->Release();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IDirectXFile* file = nullptr;
  if (DirectXFileCreate(&file) != DXFILE_OK) std::abort();
  if (file->RegisterTemplates(const_cast<char*>(D3DRM_XTEMPLATES), D3DRM_XTEMPLATE_BYTES) != DXFILE_OK) std::abort();
  DXFILELOADMEMORY memory = {const_cast<uint8_t*>(data), static_cast<DWORD>(size)};
  IDirectXFileEnumObject* objects = nullptr;
  if (file->CreateEnumObject(&memory, DXFILELOAD_FROMMEMORY, &objects) == DXFILE_OK) {
    IDirectXFileData* top = nullptr;
    while (objects->GetNextDataObject(&top) == DXFILE_OK) {
      Walk(top);
      top->Release();
    }
    objects->Release();
  } else if (objects != nullptr) {
    std::abort();  // a failed enumeration hands out nothing
  }
  // The same bytes as templates for a file object.
  file->RegisterTemplates(const_cast<uint8_t*>(data), static_cast<DWORD>(size));
  file->Release();
  return 0;
}
