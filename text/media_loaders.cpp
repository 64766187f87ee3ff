// Loading a texture and a vertex shader from the media folders.
#include "shell/media_search.h"
#include "text/d3d_utilities.h"

namespace {

// The media search's path for a name. The search leaves the destination
// unwritten when the name is null or its full path is too long; then there
// is no path to try, and its result is returned.
HRESULT MediaPath(const char* fileName, char (&path)[MAX_PATH]) {
  path[0] = '\0';
  const HRESULT hr = FindMediaFile(path, fileName);
  return path[0] ? S_OK : (FAILED(hr) ? hr : E_FAIL);
}

}  // namespace

HRESULT LoadTextureFromMedia(IDirect3DDevice8* pDevice, const char* fileName,
                             IDirect3DTexture8** ppTexture, D3DFORMAT format) {
  char path[MAX_PATH];
  HRESULT hr = MediaPath(fileName, path);
  if (FAILED(hr)) return hr;
  // The triangle filter with mirroring in u, v and w, for resizing and mips.
  const DWORD filter =
      D3DX_FILTER_TRIANGLE | D3DX_FILTER_MIRROR_U | D3DX_FILTER_MIRROR_V | D3DX_FILTER_MIRROR_W;
  return D3DXCreateTextureFromFileExA(pDevice, path, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                      format, D3DPOOL_MANAGED, filter, filter, 0, nullptr, nullptr,
                                      ppTexture);
}

HRESULT LoadVertexShaderFromMedia(IDirect3DDevice8* pDevice, const char* fileName,
                                  const DWORD* declaration, DWORD* pShaderHandle) {
  char path[MAX_PATH];
  HRESULT hr = MediaPath(fileName, path);
  if (FAILED(hr)) return hr;
  ID3DXBuffer* code = nullptr;
  hr = D3DXAssembleShaderFromFileA(path, 0, nullptr, &code, nullptr);
  if (FAILED(hr)) return hr;
  hr = pDevice->CreateVertexShader(declaration, static_cast<const DWORD*>(code->GetBufferPointer()),
                                   pShaderHandle, 0);
  code->Release();
  return hr;
}
