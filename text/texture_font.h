// TextureFont draws text with Direct3D. When a device is created it draws the
// printable ASCII characters 32 to 126 of one GDI font into a single alpha
// texture, the glyph sheet, and records where each character lies in it.
// After device creation and after every device reset it creates the vertex
// buffer through which strings are drawn as textured quads, and records two
// state blocks: one that sets the text rendering states, and one that saves
// and restores the caller's states around drawing.
//
// Calling order, kept by the owner: construction; CreateDeviceResources once
// per device, then CreateVolatileResources; drawing; around every device
// reset ReleaseVolatileResources before and CreateVolatileResources after;
// before the device is released ReleaseVolatileResources and then
// ReleaseDeviceResources; destruction (which releases whatever is still held).
#pragma once

#include "platform/d3d8.h"
#include "platform/d3dx8.h"
#include "platform/win32.h"

// Style bits of the font.
constexpr DWORD FONTSTYLE_BOLD = 0x0001;       // GDI weight 700 instead of 400
constexpr DWORD FONTSTYLE_ITALIC = 0x0002;     // italic GDI font
constexpr DWORD FONTSTYLE_DEPTHTEST = 0x0004;  // text is depth-tested (D3DRS_ZENABLE TRUE)

// Draw flags, the last argument of each drawing operation.
constexpr DWORD TEXTDRAW_CENTRED = 0x0001;   // DrawString3D: centred on the model origin
constexpr DWORD TEXTDRAW_TWOSIDED = 0x0002;  // DrawString3D: no culling while drawing
constexpr DWORD TEXTDRAW_SMOOTH = 0x0004;    // linear instead of point sampling

class TextureFont {
 public:
  // The quad buffer: room for 300 screen-space records of 28 bytes, 50
  // glyph quads.
  static constexpr UINT kQuadBufferBytes = 8400;

  TextureFont(const char* faceName, DWORD pointSize, DWORD styleFlags = 0);
  ~TextureFont();
  TextureFont(const TextureFont&) = delete;
  TextureFont& operator=(const TextureFont&) = delete;

  // Keeps the device (without a reference) and builds the glyph sheet.
  HRESULT CreateDeviceResources(IDirect3DDevice8* pDevice);
  // Creates the vertex buffer and records the two state blocks.
  HRESULT CreateVolatileResources();
  HRESULT ReleaseVolatileResources();
  HRESULT ReleaseDeviceResources();

  // Text whose first line's top-left corner is at (x, y) in screen pixels.
  HRESULT DrawString(FLOAT x, FLOAT y, D3DCOLOR color, const char* text, DWORD flags = 0);
  // Text in viewport-relative units: x -1 is the viewport's left edge and +1
  // its right edge, y +1 its top edge and 3 its bottom edge; lines are
  // yScale viewport heights apart.
  HRESULT DrawStringScaled(FLOAT x, FLOAT y, FLOAT z, FLOAT xScale, FLOAT yScale, D3DCOLOR color,
                           const char* text, DWORD flags = 0);
  // Text as quads in the plane z = 0 of model space under the current
  // transforms, one sheet texel per 0.1 unit.
  HRESULT DrawString3D(const char* text, DWORD flags = 0);
  // The extent of the text as DrawString draws it: the width of its widest
  // line and the height of all its lines.
  HRESULT MeasureString(const char* text, SIZE* pSize);

  // Read-only views of the glyph sheet.
  IDirect3DTexture8* GlyphTexture() const { return m_pGlyphTexture; }
  DWORD TextureWidth() const { return m_dwTextureWidth; }
  DWORD TextureHeight() const { return m_dwTextureHeight; }
  FLOAT TextureScale() const { return m_fTextureScale; }
  // The rectangle (left u, top v, right u, bottom v) of a character 32..126;
  // null for any other byte.
  const FLOAT* GlyphRect(char c) const {
    const BYTE b = static_cast<BYTE>(c);
    return b >= 32 && b <= 126 ? m_GlyphRects[b - 32] : nullptr;
  }
  // True once a glyph sheet has been built for the current device.
  bool HasGlyphSheet() const { return m_bSheetValid; }

 private:
  class GlyphLayout;
  class ScreenLayout;
  class ViewportLayout;
  class ModelLayout;

  HRESULT BuildGlyphSheet();
  bool LayOutGlyphs(HDC dc);
  HRESULT FillSheetTexture(const DWORD* dibPixels);
  void RecordTextStates();
  bool CanDraw(const char* text) const;
  HRESULT DrawGlyphs(const char* text, DWORD flags, GlyphLayout& layout);
  float LineTexels() const { return (m_GlyphRects[0][3] - m_GlyphRects[0][1]) * m_dwTextureHeight; }

  char m_szFaceName[80];
  DWORD m_dwPointSize;
  DWORD m_dwStyleFlags;
  IDirect3DDevice8* m_pDevice;  // held without a reference of its own
  IDirect3DTexture8* m_pGlyphTexture;
  IDirect3DVertexBuffer8* m_pQuadBuffer;
  DWORD m_dwTextureWidth;
  DWORD m_dwTextureHeight;
  FLOAT m_fTextureScale;
  FLOAT m_GlyphRects[96][4];  // codes 32..127; 127 is never laid out
  DWORD m_hRestoreBlock;      // the caller's text states, saved and put back
  DWORD m_hDrawBlock;         // the text rendering states
  bool m_bSheetValid;         // the rectangles and the sheet belong to m_pDevice
};
