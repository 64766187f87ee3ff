// TextureFont: construction, the device objects and their release.
#include "text/texture_font.h"

#include <cstring>
#include <initializer_list>

#include "text/text_vertex.h"

// Device objects fall into two groups by lifetime. The glyph texture lives in the managed pool and
// survives a device reset, while the vertex buffer and state blocks do not and are rebuilt around
// it. Both groups hang on m_pDevice, and the state blocks record the texture pointer, so the sheet
// has to exist before they do.
static_assert(TextureFont::kQuadBufferBytes == 300 * sizeof(TextVertex2D), "quad buffer size");

TextureFont::TextureFont(const char* faceName, DWORD pointSize, DWORD styleFlags)
    : m_dwPointSize(pointSize),
      m_dwStyleFlags(styleFlags),
      m_pDevice(nullptr),
      m_pGlyphTexture(nullptr),
      m_pQuadBuffer(nullptr),
      m_dwTextureWidth(0),
      m_dwTextureHeight(0),
      m_fTextureScale(1.0f),
      m_hRestoreBlock(0),
      m_hDrawBlock(0),
      m_bSheetValid(false) {
  // A longer name is cut to the 79 characters that fit.
  m_szFaceName[0] = '\0';
  if (faceName) {
    std::strncpy(m_szFaceName, faceName, sizeof(m_szFaceName) - 1);
    // strncpy writes no terminator when the name fills all 79 characters.
    m_szFaceName[sizeof(m_szFaceName) - 1] = '\0';
  }
  std::memset(m_GlyphRects, 0, sizeof(m_GlyphRects));
}

// The order matters: deleting the state blocks needs m_pDevice, which the second call clears.
TextureFont::~TextureFont() {
  ReleaseVolatileResources();
  ReleaseDeviceResources();
}

HRESULT TextureFont::CreateDeviceResources(IDirect3DDevice8* pDevice) {
  m_pDevice = pDevice;
  m_fTextureScale = 1.0f;
  m_bSheetValid = false;
  if (!m_pDevice) return E_FAIL;

  // The sheet's side follows the point size, shrunk to what the device takes.
  DWORD side = m_dwPointSize > 40 ? 1024 : (m_dwPointSize > 20 ? 512 : 256);
  D3DCAPS8 caps;
  // Zeroed so that a failed caps query reads as a width of 0, which the test below takes as no
  // limit.
  std::memset(&caps, 0, sizeof(caps));
  m_pDevice->GetDeviceCaps(&caps);
  if (side > caps.MaxTextureWidth && caps.MaxTextureWidth > 0) {
    // A 48-point font asks for 1024 texels; a device limited to 512 gives a scale of 0.5. The GDI
    // font is then created at half height and the drawing code divides by the scale, so text keeps
    // its size on screen.
    m_fTextureScale = static_cast<FLOAT>(caps.MaxTextureWidth) / static_cast<FLOAT>(side);
    side = caps.MaxTextureWidth;
  }
  m_dwTextureWidth = side;
  m_dwTextureHeight = side;

  if (m_pGlyphTexture) {  // a sheet left from an earlier, failed attempt
    m_pGlyphTexture->Release();
    m_pGlyphTexture = nullptr;
  }
  HRESULT hr = m_pDevice->CreateTexture(m_dwTextureWidth, m_dwTextureHeight, 1, 0, D3DFMT_A4R4G4B4,
                                        D3DPOOL_MANAGED, &m_pGlyphTexture);
  if (FAILED(hr)) return hr;

  // May halve m_fTextureScale further until all glyphs fit.
  hr = BuildGlyphSheet();
  if (FAILED(hr)) return hr;
  m_bSheetValid = true;
  return S_OK;
}

HRESULT TextureFont::CreateVolatileResources() {
  if (!m_pDevice) return E_FAIL;
  // The FVF is 0 because layouts with different vertex formats share this buffer; DrawGlyphs sets
  // the format for each draw.
  HRESULT hr = m_pDevice->CreateVertexBuffer(kQuadBufferBytes, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC,
                                             0, D3DPOOL_DEFAULT, &m_pQuadBuffer);
  if (FAILED(hr)) return hr;

  // The same 30 states in both blocks: the first is captured before drawing
  // and applied after it, the second sets the text states.
  for (DWORD* handle : {&m_hRestoreBlock, &m_hDrawBlock}) {
    // Until EndStateBlock, state calls are recorded instead of applied.
    m_pDevice->BeginStateBlock();
    RecordTextStates();
    m_pDevice->EndStateBlock(handle);
  }
  return S_OK;
}

// Capturing refreshes just the states listed here, so the cull mode and the filters, which drawing
// may override, must stay in the list to be put back afterwards.
void TextureFont::RecordTextStates() {
  IDirect3DDevice8* d = m_pDevice;
  d->SetTexture(0, m_pGlyphTexture);
  d->SetRenderState(D3DRS_ZENABLE, (m_dwStyleFlags & FONTSTYLE_DEPTHTEST) ? TRUE : FALSE);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  // The faintest glyph texel has 4-bit alpha 1, which expands to 17 and passes at full vertex
  // alpha; empty texels fail.
  d->SetRenderState(D3DRS_ALPHAREF, 0x08);
  d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  d->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  d->SetRenderState(D3DRS_STENCILENABLE, FALSE);
  d->SetRenderState(D3DRS_CLIPPING, TRUE);
  d->SetRenderState(D3DRS_EDGEANTIALIAS, FALSE);
  d->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
  d->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
  d->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE);
  d->SetRenderState(D3DRS_FOGENABLE, FALSE);
  // Covered texels are white, so the vertex colour comes through unchanged and coverage scales its
  // alpha.
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
  d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
  d->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_NONE);
  d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
  d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
  d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}

// Keeps m_pDevice, so CreateVolatileResources can follow once the reset is done.
HRESULT TextureFont::ReleaseVolatileResources() {
  if (m_pQuadBuffer) {
    m_pQuadBuffer->Release();
    m_pQuadBuffer = nullptr;
  }
  if (m_pDevice) {
    if (m_hRestoreBlock) m_pDevice->DeleteStateBlock(m_hRestoreBlock);
    if (m_hDrawBlock) m_pDevice->DeleteStateBlock(m_hDrawBlock);
  }
  m_hRestoreBlock = 0;
  m_hDrawBlock = 0;
  return S_OK;
}

HRESULT TextureFont::ReleaseDeviceResources() {
  if (m_pGlyphTexture) {
    m_pGlyphTexture->Release();
    m_pGlyphTexture = nullptr;
  }
  // Dropped without Release because no reference was taken.
  m_pDevice = nullptr;
  m_bSheetValid = false;
  return S_OK;
}
