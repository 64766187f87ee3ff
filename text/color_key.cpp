// Removing colour-keyed texels from the top level of a texture.
#include <cstring>

#include "text/d3d_utilities.h"

// The key is converted once to the texture's own format, so the loop compares raw texels.
// Unsupported formats return before anything is locked.
HRESULT ClearColorKeyTexels(IDirect3DTexture8* pTexture, DWORD colorKey) {
  if (!pTexture) return E_INVALIDARG;
  const DWORD r = (colorKey >> 16) & 0xFF;
  const DWORD g = (colorKey >> 8) & 0xFF;
  const DWORD b = colorKey & 0xFF;

  D3DSURFACE_DESC desc;
  std::memset(&desc, 0, sizeof(desc));
  HRESULT hr = pTexture->GetLevelDesc(0, &desc);
  if (FAILED(hr)) return hr;

  // The key as an opaque texel of the texture's format.
  DWORD key;
  bool wide = false;
  switch (desc.Format) {
    case D3DFMT_A4R4G4B4:
      // Low bits are dropped: 0x00FF8040 becomes 0xFF84 here and 0xFE08 in A1R5G5B5, so
      // neighbouring colours that reduce to the same value are cleared too.
      key = 0xF000 + ((r >> 4) << 8) + ((g >> 4) << 4) + (b >> 4);
      break;
    case D3DFMT_A1R5G5B5:
      key = 0x8000 + ((r >> 3) << 10) + ((g >> 3) << 5) + (b >> 3);
      break;
    case D3DFMT_A8R8G8B8:
      // The OR replaces whatever alpha the caller put in the key.
      key = colorKey | 0xFF000000;
      wide = true;
      break;
    default:
      return E_FAIL;
  }

  D3DLOCKED_RECT locked;
  std::memset(&locked, 0, sizeof(locked));
  if (FAILED(pTexture->LockRect(0, &locked, nullptr, 0))) return E_FAIL;
  if (!locked.pBits) {
    pTexture->UnlockRect(0);
    return E_FAIL;
  }
  for (UINT y = 0; y < desc.Height; ++y) {
    // Pitch counts bytes and may exceed the texels' width, so rows are stepped in bytes before the
    // cast.
    BYTE* row = static_cast<BYTE*>(locked.pBits) + y * locked.Pitch;
    for (UINT x = 0; x < desc.Width; ++x) {
      if (wide) {
        DWORD* texel = reinterpret_cast<DWORD*>(row) + x;
        if (*texel == key) *texel = 0;
      } else {
        WORD* texel = reinterpret_cast<WORD*>(row) + x;
        if (*texel == key) *texel = 0;
      }
    }
  }
  pTexture->UnlockRect(0);
  return S_OK;
}
