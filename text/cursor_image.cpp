// The device cursor made from a Windows cursor.
#include "text/cursor_image.h"

#include <new>

namespace {

// The corner mark: five rows of 16 bits, bit 15 being column 0; only the
// first 12 columns are used.
constexpr WORD kMarkRows[5] = {0xCCC0, 0xA2A0, 0xA4A0, 0xA2A0, 0xCCC0};
constexpr LONG kMarkWidth = 12;
constexpr LONG kMarkHeight = 5;

// Reads all `lines` rows of a bitmap as 32-bit values, bottom row first,
// through a memory DC compatible with the screen DC. False when the DC cannot
// be made or the read does not deliver every row.
bool ReadBitmapRows(HDC screen, HDC* memory, HBITMAP bitmap, LONG lines, DWORD* buffer, BITMAPINFO* header) {
  *memory = CreateCompatibleDC(screen);
  if (!*memory) return false;
  HGDIOBJ previous = SelectObject(*memory, bitmap);
  const int read = GetDIBits(*memory, bitmap, 0, static_cast<UINT>(lines), buffer, header, DIB_RGB_COLORS);
  SelectObject(*memory, previous);
  return read == lines;
}

}  // namespace

HRESULT CopyCursorToDevice(IDirect3DDevice8* pDevice, HCURSOR hCursor, BOOL bAddMark) {
  HRESULT hr = E_FAIL;
  ICONINFO info = {};
  IDirect3DSurface8* surface = nullptr;
  HDC screen = nullptr;
  HDC maskDC = nullptr;
  HDC colorDC = nullptr;
  DWORD* maskBits = nullptr;
  DWORD* colorBits = nullptr;

  do {
    if (!GetIconInfo(hCursor, &info)) break;
    BITMAP mask = {};
    if (!GetObjectA(info.hbmMask, sizeof(mask), &mask)) break;
    const LONG width = mask.bmWidth;
    const LONG maskHeight = mask.bmHeight;
    const bool monochrome = info.hbmColor == nullptr;
    // A monochrome cursor's mask holds the AND mask above the XOR mask.
    const LONG height = monochrome ? maskHeight / 2 : maskHeight;
    if (width <= 0 || height <= 0) break;

    hr = pDevice->CreateImageSurface(static_cast<UINT>(width), static_cast<UINT>(height), D3DFMT_A8R8G8B8,
                                     &surface);
    if (FAILED(hr)) break;
    hr = E_FAIL;

    maskBits = new (std::nothrow) DWORD[static_cast<size_t>(width) * maskHeight];
    if (!maskBits) break;
    BITMAPINFO header = {};
    header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    header.bmiHeader.biWidth = width;
    header.bmiHeader.biHeight = maskHeight;  // positive: rows come bottom-up
    header.bmiHeader.biPlanes = 1;
    header.bmiHeader.biBitCount = 32;
    header.bmiHeader.biCompression = BI_RGB;

    screen = GetDC(nullptr);
    if (!ReadBitmapRows(screen, &maskDC, info.hbmMask, maskHeight, maskBits, &header)) break;
    if (!monochrome) {
      colorBits = new (std::nothrow) DWORD[static_cast<size_t>(width) * height];
      if (!colorBits) break;
      if (!ReadBitmapRows(screen, &colorDC, info.hbmColor, height, colorBits, &header)) break;
    }

    D3DLOCKED_RECT locked = {};
    hr = surface->LockRect(&locked, nullptr, 0);
    if (FAILED(hr)) break;
    if (!locked.pBits) {
      surface->UnlockRect();
      hr = E_FAIL;
      break;
    }
    for (LONG y = 0; y < height; ++y) {
      // The buffers hold their rows bottom-up.
      const DWORD* maskRow = maskBits + static_cast<size_t>(maskHeight - 1 - y) * width;
      const DWORD* colorRow = monochrome ? maskBits + static_cast<size_t>(maskHeight - 1 - (height + y)) * width
                                         : colorBits + static_cast<size_t>(height - 1 - y) * width;
      DWORD* texels = reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch);
      for (LONG x = 0; x < width; ++x) {
        DWORD texel = maskRow[x] == 0 ? 0xFF000000u | colorRow[x] : 0x00000000u;
        if (bAddMark && x < kMarkWidth && y < kMarkHeight && (kMarkRows[y] >> (15 - x)) & 1) texel |= 0xFF808080u;
        texels[x] = texel;
      }
    }
    surface->UnlockRect();

    hr = pDevice->SetCursorProperties(info.xHotspot, info.yHotspot, surface);
    if (SUCCEEDED(hr)) hr = S_OK;
  } while (false);

  if (info.hbmMask) DeleteObject(info.hbmMask);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (screen) ReleaseDC(nullptr, screen);
  if (maskDC) DeleteDC(maskDC);
  if (colorDC) DeleteDC(colorDC);
  delete[] maskBits;
  delete[] colorBits;
  if (surface) surface->Release();
  return hr;
}
