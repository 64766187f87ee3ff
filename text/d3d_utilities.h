// Free functions that serve Direct3D applications built on the shell:
// filling a material and a light record, loading a texture and a vertex
// shader from the media folders, removing colour-keyed texels from a texture,
// the view matrix of one face of a cube map, and a trackball rotation from
// the cursor position.
#pragma once

#include "platform/d3d8.h"
#include "platform/d3dx8.h"
#include "platform/win32.h"

// Every field zero, then Diffuse and Ambient both (r, g, b, a).
void PrepareMaterial(D3DMATERIAL8& material, FLOAT r, FLOAT g, FLOAT b, FLOAT a);

// Every field zero, then the type, a white diffuse colour (alpha 0), the
// direction (x, y, z) normalised, the position (x, y, z) and range 1000.
void PrepareLight(D3DLIGHT8& light, D3DLIGHTTYPE type, FLOAT x, FLOAT y, FLOAT z);

// A managed texture of the given format from a file found by the media
// search (the name is tried unchanged when the search finds nothing).
HRESULT LoadTextureFromMedia(IDirect3DDevice8* pDevice, const char* fileName,
                             IDirect3DTexture8** ppTexture, D3DFORMAT format);

// Every texel of the top level that has the key's colour (0x00RRGGBB) and is
// opaque becomes fully transparent black. A4R4G4B4, A1R5G5B5 and A8R8G8B8
// only; other formats give E_FAIL.
HRESULT ClearColorKeyTexels(IDirect3DTexture8* pTexture, DWORD colorKey);

// A vertex shader assembled from a file found by the media search.
HRESULT LoadVertexShaderFromMedia(IDirect3DDevice8* pDevice, const char* fileName,
                                  const DWORD* declaration, DWORD* pShaderHandle);

// The view from the origin through one face of a cube map, by the face
// numbers of D3DCUBEMAP_FACES; an unknown face gives the identity.
D3DXMATRIX CubeFaceViewMatrix(DWORD face);

// The rotation that carries the point of a virtual trackball under the
// cursor to the point (0, 0, radius) facing the viewer.
D3DXQUATERNION CursorTrackballRotation(HWND hWnd, FLOAT radius);
