// The root of a model read from a .x file on disk or from a resource of the
// program: its top-level frames are its children, a top-level mesh is its
// own and a top-level transform its matrix. Drawn in two passes: every
// opaque subset, then every translucent one with alpha blending.
#pragma once

#include "model/model_frame.h"
#include "platform/dxfile.h"

// The standard templates registered on every file object before reading.
extern const char* const g_StandardXTemplates;
extern const DWORD g_StandardXTemplatesSize;

class ModelFile : public ModelFrame {
 public:
  explicit ModelFile(const char* name) : ModelFrame(name) {}

  HRESULT LoadFromResource(IDirect3DDevice8* device, const char* name, const char* type);
  HRESULT LoadFromFile(IDirect3DDevice8* device, const char* name);
  // The root's own matrix applies after the given world (or the device's);
  // the root's own mesh is not drawn. Leaves alpha blending off.
  HRESULT Draw(IDirect3DDevice8* device, const D3DXMATRIX* world);

  HRESULT LoadFrame(IDirect3DDevice8* device, IDirectXFileData* data, ModelFrame* parent);
  HRESULT LoadMesh(IDirect3DDevice8* device, IDirectXFileData* data, ModelFrame* parent);

 private:
  HRESULT Load(IDirect3DDevice8* device, void* source, DXFILELOADOPTIONS options);
  HRESULT ReadTopLevel(IDirect3DDevice8* device, IDirectXFileEnumObject* objects);
};
