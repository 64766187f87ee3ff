// TextureFont: drawing strings. Each character becomes one quad, two
// triangles textured with the character's rectangle of the glyph sheet,
// written into the font's dynamic vertex buffer and drawn in batches.
//
// Characters are bytes taken as signed values: 10 is a line break, and every
// other byte below 32 (so also 128 to 255) and 127, which has no glyph, draw
// nothing and do not move the pen. The space advances the pen without a quad.
#include <cstring>

#include "text/text_vertex.h"
#include "text/texture_font.h"

// Where the glyphs of one drawing operation go and how their vertices look.
class TextureFont::GlyphLayout {
 public:
  GlyphLayout(DWORD fvf, UINT stride) : m_fvf(fvf), m_stride(stride) {}
  virtual ~GlyphLayout() = default;
  // The operation's own set-up, once the text states are in place.
  virtual void SetUp() {}
  // The glyph's size from its rectangle.
  virtual void Size(const FLOAT* r, FLOAT* w, FLOAT* h) const = 0;
  // The pen back to the start of the next line.
  virtual void NewLine() = 0;
  // The six vertices of the quad at the pen, written to dst.
  virtual void WriteQuad(BYTE* dst, const FLOAT* r, FLOAT w, FLOAT h) const = 0;

  DWORD Fvf() const { return m_fvf; }
  UINT Stride() const { return m_stride; }
  FLOAT m_x = 0.0f;
  FLOAT m_y = 0.0f;

 private:
  DWORD m_fvf;
  UINT m_stride;
};

namespace {

// The two triangles (1, 2, 3) and (4, 5, 6) of a quad, as corners: left or
// right, bottom or top. They run clockwise on the screen.
struct Corner {
  bool right;
  bool top;
};
constexpr Corner kQuadCorners[6] = {{false, false}, {false, true}, {true, false},
                                    {true, true},   {true, false}, {false, true}};

}  // namespace

// Screen pixels; y grows downward.
class TextureFont::ScreenLayout : public GlyphLayout {
 public:
  ScreenLayout(const TextureFont& font, FLOAT x, FLOAT y, FLOAT z, D3DCOLOR color)
      : GlyphLayout(TEXTVERTEX2D_FVF, sizeof(TextVertex2D)), m_font(font), m_startX(x), m_z(z),
        m_color(color) {
    m_x = x;
    m_y = y;
  }
  void Size(const FLOAT* r, FLOAT* w, FLOAT* h) const override {
    *w = (r[2] - r[0]) * m_font.m_dwTextureWidth / m_font.m_fTextureScale;
    *h = (r[3] - r[1]) * m_font.m_dwTextureHeight / m_font.m_fTextureScale;
  }
  void NewLine() override {
    m_x = m_startX;
    m_y += m_font.LineTexels() / m_font.m_fTextureScale;
  }
  void WriteQuad(BYTE* dst, const FLOAT* r, FLOAT w, FLOAT h) const override {
    // Shifted by half a pixel so that texel centres fall on pixel centres.
    const FLOAT left = m_x - 0.5f, right = m_x + w - 0.5f;
    const FLOAT top = m_y - 0.5f, bottom = m_y + h - 0.5f;
    TextVertex2D* v = reinterpret_cast<TextVertex2D*>(dst);
    for (const Corner& c : kQuadCorners) {
      *v++ = MakeTextVertex2D(D3DXVECTOR4(c.right ? right : left, c.top ? top : bottom, m_z, 1.0f),
                              m_color, c.right ? r[2] : r[0], c.top ? r[1] : r[3]);
    }
  }

 protected:
  const TextureFont& m_font;
  FLOAT m_startX;
  FLOAT m_z;
  D3DCOLOR m_color;
};

// Viewport-relative units, sized from the viewport's height.
class TextureFont::ViewportLayout : public ScreenLayout {
 public:
  ViewportLayout(const TextureFont& font, FLOAT x, FLOAT y, FLOAT z, FLOAT xScale, FLOAT yScale,
                 D3DCOLOR color)
      : ScreenLayout(font, x, y, z, color), m_relX(x), m_relY(y), m_xScale(xScale),
        m_yScale(yScale) {}
  void SetUp() override {
    D3DVIEWPORT8 vp;
    std::memset(&vp, 0, sizeof(vp));
    m_font.m_pDevice->GetViewport(&vp);
    m_viewW = static_cast<FLOAT>(vp.Width);
    m_viewH = static_cast<FLOAT>(vp.Height);
    m_startX = (m_relX + 1.0f) * m_viewW / 2.0f;
    m_x = m_startX;
    m_y = (m_relY - 1.0f) * m_viewH / 2.0f;
    m_lineTexels = m_font.LineTexels();
  }
  void Size(const FLOAT* r, FLOAT* w, FLOAT* h) const override {
    *w = (r[2] - r[0]) * m_font.m_dwTextureWidth * (m_viewH * m_xScale / m_lineTexels);
    *h = (r[3] - r[1]) * m_font.m_dwTextureHeight * (m_viewH * m_yScale / m_lineTexels);
  }
  void NewLine() override {
    m_x = m_startX;
    m_y += m_viewH * m_yScale;
  }

 private:
  FLOAT m_relX, m_relY, m_xScale, m_yScale;
  FLOAT m_viewW = 0.0f, m_viewH = 0.0f, m_lineTexels = 1.0f;
};

// Model space, ten sheet texels per unit, in the plane z = 0; y grows upward.
class TextureFont::ModelLayout : public GlyphLayout {
 public:
  ModelLayout(TextureFont& font, const char* text, DWORD flags)
      : GlyphLayout(TEXTVERTEX3D_FVF, sizeof(TextVertex3D)), m_font(font), m_text(text),
        m_flags(flags) {}
  void SetUp() override {
    if (m_flags & TEXTDRAW_CENTRED) {
      SIZE size = {0, 0};
      m_font.MeasureString(m_text, &size);
      m_x = -(static_cast<FLOAT>(size.cx) / 10.0f) / 2.0f;
      m_y = -(static_cast<FLOAT>(size.cy) / 10.0f) / 2.0f;
    }
    m_startX = m_x;
    if (m_flags & TEXTDRAW_TWOSIDED) m_font.m_pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  }
  void Size(const FLOAT* r, FLOAT* w, FLOAT* h) const override {
    *w = (r[2] - r[0]) * m_font.m_dwTextureWidth / (10.0f * m_font.m_fTextureScale);
    *h = (r[3] - r[1]) * m_font.m_dwTextureHeight / (10.0f * m_font.m_fTextureScale);
  }
  void NewLine() override {
    m_x = m_startX;
    m_y -= m_font.LineTexels() / (10.0f * m_font.m_fTextureScale);
  }
  void WriteQuad(BYTE* dst, const FLOAT* r, FLOAT w, FLOAT h) const override {
    const FLOAT left = m_x, right = m_x + w, bottom = m_y, top = m_y + h;
    const D3DXVECTOR3 normal(0.0f, 0.0f, -1.0f);
    TextVertex3D* v = reinterpret_cast<TextVertex3D*>(dst);
    for (const Corner& c : kQuadCorners) {
      *v++ = MakeTextVertex3D(D3DXVECTOR3(c.right ? right : left, c.top ? top : bottom, 0.0f),
                              normal, c.right ? r[2] : r[0], c.top ? r[1] : r[3]);
    }
  }

 private:
  TextureFont& m_font;
  const char* m_text;
  DWORD m_flags;
  FLOAT m_startX = 0.0f;
};

bool TextureFont::CanDraw(const char* text) const {
  // Without a device, a sheet, the quad buffer or the state blocks there is
  // nothing to draw with; a null text is nothing to draw.
  return m_pDevice && m_bSheetValid && m_pQuadBuffer && m_hRestoreBlock && m_hDrawBlock && text;
}

HRESULT TextureFont::DrawGlyphs(const char* text, DWORD flags, GlyphLayout& layout) {
  IDirect3DDevice8* d = m_pDevice;
  d->CaptureStateBlock(m_hRestoreBlock);
  d->ApplyStateBlock(m_hDrawBlock);
  d->SetVertexShader(layout.Fvf());
  d->SetPixelShader(0);
  d->SetStreamSource(0, m_pQuadBuffer, layout.Stride());
  if (flags & TEXTDRAW_SMOOTH) {
    d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  }
  layout.SetUp();

  // A batch is drawn as soon as the next quad would not fit the buffer.
  const UINT quadBytes = 6 * layout.Stride();
  const UINT quadsPerBatch = kQuadBufferBytes / quadBytes;
  HRESULT result = S_OK;
  BYTE* vertices = nullptr;
  UINT quads = 0;
  if (FAILED(m_pQuadBuffer->Lock(0, 0, &vertices, D3DLOCK_DISCARD)) || !vertices) {
    result = E_FAIL;
  } else {
    for (const char* p = text; *p; ++p) {
      const signed char c = static_cast<signed char>(*p);
      if (c == '\n') {
        layout.NewLine();
        continue;
      }
      if (c < 32 || c == 127) continue;
      const FLOAT* r = m_GlyphRects[c - 32];
      FLOAT w = 0.0f, h = 0.0f;
      layout.Size(r, &w, &h);
      if (c != ' ') {
        layout.WriteQuad(vertices + quads * quadBytes, r, w, h);
        if (++quads == quadsPerBatch) {
          m_pQuadBuffer->Unlock();
          d->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2 * quads);
          quads = 0;
          vertices = nullptr;
          if (FAILED(m_pQuadBuffer->Lock(0, 0, &vertices, D3DLOCK_DISCARD)) || !vertices) {
            result = E_FAIL;
            break;
          }
        }
      }
      layout.m_x += w;
    }
    if (vertices) {
      m_pQuadBuffer->Unlock();
      if (quads > 0) d->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2 * quads);
    }
  }
  d->ApplyStateBlock(m_hRestoreBlock);
  return result;
}

HRESULT TextureFont::DrawString(FLOAT x, FLOAT y, D3DCOLOR color, const char* text, DWORD flags) {
  if (!CanDraw(text)) return E_FAIL;
  ScreenLayout layout(*this, x, y, 0.9f, color);
  return DrawGlyphs(text, flags, layout);
}

HRESULT TextureFont::DrawStringScaled(FLOAT x, FLOAT y, FLOAT z, FLOAT xScale, FLOAT yScale,
                                      D3DCOLOR color, const char* text, DWORD flags) {
  if (!CanDraw(text)) return E_FAIL;
  ViewportLayout layout(*this, x, y, z, xScale, yScale, color);
  return DrawGlyphs(text, flags, layout);
}

HRESULT TextureFont::DrawString3D(const char* text, DWORD flags) {
  if (!CanDraw(text)) return E_FAIL;
  ModelLayout layout(*this, text, flags);
  return DrawGlyphs(text, flags, layout);
}

HRESULT TextureFont::MeasureString(const char* text, SIZE* pSize) {
  if (!text || !pSize || !m_bSheetValid) return E_FAIL;
  const FLOAT lineHeight = LineTexels() / m_fTextureScale;
  FLOAT height = lineHeight;
  FLOAT width = 0.0f;
  FLOAT rowWidth = 0.0f;
  for (const char* p = text; *p; ++p) {
    const signed char c = static_cast<signed char>(*p);
    if (c == '\n') {
      rowWidth = 0.0f;
      height += lineHeight;
    }
    if (c < 32 || c == 127) continue;
    const FLOAT* r = m_GlyphRects[c - 32];
    rowWidth += (r[2] - r[0]) * m_dwTextureWidth / m_fTextureScale;
    if (rowWidth > width) width = rowWidth;
  }
  pSize->cx = static_cast<LONG>(width);
  pSize->cy = static_cast<LONG>(height);
  return S_OK;
}
