// TextureFont: the glyph sheet. The characters 32 to 126 are drawn white on
// black with GDI into a 32-bit DIB section, laid out in rows from the top-left
// corner with one empty texel column after each glyph and one empty texel row
// under each row, and then converted into a 4-bit-alpha texture.
#include <cstring>

#include "text/texture_font.h"

namespace {

// The smallest factor the sheet and the GDI font are shrunk by when the
// glyphs do not fit the sheet at the chosen size.
constexpr FLOAT kSmallestScale = 1.0f / 64.0f;

// The GDI objects of one sheet build, deleted in the right order: the DC
// first, then the objects that were selected into it.
struct SheetDc {
  HDC dc = nullptr;
  HBITMAP dib = nullptr;
  HFONT font = nullptr;
  ~SheetDc() {
    if (dc) DeleteDC(dc);
    if (dib) DeleteObject(dib);
    if (font) DeleteObject(font);
  }
};

}  // namespace

HRESULT TextureFont::BuildGlyphSheet() {
  SheetDc gdi;
  gdi.dc = CreateCompatibleDC(nullptr);
  if (!gdi.dc) return E_FAIL;

  BITMAPINFO bmi;
  std::memset(&bmi, 0, sizeof(bmi));
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = static_cast<LONG>(m_dwTextureWidth);
  bmi.bmiHeader.biHeight = -static_cast<LONG>(m_dwTextureHeight);  // top-down
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  DWORD* pixels = nullptr;
  gdi.dib = CreateDIBSection(gdi.dc, &bmi, DIB_RGB_COLORS, reinterpret_cast<void**>(&pixels),
                             nullptr, 0);
  if (!gdi.dib || !pixels) return E_FAIL;
  SetMapMode(gdi.dc, MM_TEXT);
  SelectObject(gdi.dc, gdi.dib);

  // Lay the glyphs out; when they run past the sheet, shrink the font and
  // the scale by half and start again.
  for (;;) {
    const INT logPixelsY = static_cast<INT>(GetDeviceCaps(gdi.dc, LOGPIXELSY) * m_fTextureScale);
    const INT height = -MulDiv(static_cast<INT>(m_dwPointSize), logPixelsY, 72);
    HFONT font = CreateFontA(height, 0, 0, 0, (m_dwStyleFlags & FONTSTYLE_BOLD) ? FW_BOLD : FW_NORMAL,
                             (m_dwStyleFlags & FONTSTYLE_ITALIC) ? TRUE : FALSE, FALSE, FALSE,
                             DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             ANTIALIASED_QUALITY, VARIABLE_PITCH, m_szFaceName);
    if (!font) return E_FAIL;
    SelectObject(gdi.dc, font);
    if (gdi.font) DeleteObject(gdi.font);  // the previous attempt's font, now deselected
    gdi.font = font;
    SetTextColor(gdi.dc, RGB(255, 255, 255));
    SetBkColor(gdi.dc, RGB(0, 0, 0));
    SetTextAlign(gdi.dc, TA_TOP);

    std::memset(pixels, 0, sizeof(DWORD) * m_dwTextureWidth * m_dwTextureHeight);
    if (LayOutGlyphs(gdi.dc)) break;
    if (m_fTextureScale * 0.5f < kSmallestScale) return E_FAIL;
    m_fTextureScale *= 0.5f;
  }
  return FillSheetTexture(pixels);
}

bool TextureFont::LayOutGlyphs(HDC dc) {
  const LONG width = static_cast<LONG>(m_dwTextureWidth);
  const LONG height = static_cast<LONG>(m_dwTextureHeight);
  LONG x = 0;
  LONG y = 0;
  for (int c = 32; c <= 126; ++c) {
    const char text[2] = {static_cast<char>(c), '\0'};
    SIZE size = {0, 0};
    GetTextExtentPoint32A(dc, text, 1, &size);
    if (x + size.cx + 1 > width) {
      x = 0;
      y += size.cy + 1;
    }
    // A glyph that runs past the sheet would read other glyphs' texels.
    if (x + size.cx > width || y + size.cy > height) return false;
    ExtTextOutA(dc, x, y, ETO_OPAQUE, nullptr, text, 1, nullptr);
    FLOAT* r = m_GlyphRects[c - 32];
    r[0] = static_cast<FLOAT>(static_cast<double>(x) / width);
    r[1] = static_cast<FLOAT>(static_cast<double>(y) / height);
    r[2] = static_cast<FLOAT>(static_cast<double>(x + size.cx) / width);
    r[3] = static_cast<FLOAT>(static_cast<double>(y + size.cy) / height);
    x += size.cx + 1;
  }
  return true;
}

HRESULT TextureFont::FillSheetTexture(const DWORD* dibPixels) {
  D3DLOCKED_RECT locked;
  std::memset(&locked, 0, sizeof(locked));
  HRESULT hr = m_pGlyphTexture->LockRect(0, &locked, nullptr, 0);
  if (FAILED(hr)) return hr;
  if (!locked.pBits) {
    m_pGlyphTexture->UnlockRect(0);
    return E_FAIL;
  }
  // White texels with the blue channel's coverage as a 4-bit alpha; no
  // coverage is fully transparent black.
  for (DWORD y = 0; y < m_dwTextureHeight; ++y) {
    WORD* row = reinterpret_cast<WORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch);
    const DWORD* src = dibPixels + y * m_dwTextureWidth;
    for (DWORD x = 0; x < m_dwTextureWidth; ++x) {
      const WORD a = static_cast<WORD>((src[x] & 0xFF) >> 4);
      row[x] = a > 0 ? static_cast<WORD>((a << 12) | 0x0FFF) : 0x0000;
    }
  }
  m_pGlyphTexture->UnlockRect(0);
  return S_OK;
}
