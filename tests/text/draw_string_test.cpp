// Drawing strings with the texture font, checked in the presented frame's
// pixels, and measuring them.
#include <gtest/gtest.h>

#include <string>

#include "tests/text/device_fixture.h"
#include "text/texture_font.h"

namespace {

constexpr D3DCOLOR kYellow = 0xFFFFFF00;

class DrawStringTest : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    font_ = std::make_unique<TextureFont>("Arial", 12, FONTSTYLE_BOLD);
    ASSERT_EQ(font_->CreateDeviceResources(device_), S_OK);
    ASSERT_EQ(font_->CreateVolatileResources(), S_OK);
    texels_ = ReadTexels16(font_->GlyphTexture());
  }
  void TearDown() override {
    font_.reset();
    DeviceFixture::TearDown();
  }

  LONG Texels(char c, int corner) const {
    const DWORD side = corner % 2 == 0 ? font_->TextureWidth() : font_->TextureHeight();
    return static_cast<LONG>(font_->GlyphRect(c)[corner] * side);
  }
  LONG GlyphWidth(char c) const { return Texels(c, 2) - Texels(c, 0); }
  LONG LineHeight() const { return Texels(' ', 3) - Texels(' ', 1); }

  // Checks that glyph c is drawn with its top-left corner at pixel (x, y):
  // each pixel of its cell is the text colour blended over the blue by the
  // texel's alpha, and a texel without coverage leaves the blue alone.
  void ExpectGlyphAt(char c, LONG x, LONG y) {
    SCOPED_TRACE(testing::Message() << "glyph '" << c << "' at " << x << "," << y);
    const LONG side = static_cast<LONG>(font_->TextureWidth());
    int mismatches = 0;
    for (LONG j = 0; j < LineHeight(); ++j) {
      for (LONG i = 0; i < GlyphWidth(c); ++i) {
        const WORD texel = texels_[(Texels(c, 1) + j) * side + Texels(c, 0) + i];
        const int alpha = (texel >> 12) * 17;
        const DWORD p = Pixel(x + i, y + j);
        const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        const int expectR = (255 * alpha + 127) / 255, expectB = 255 - expectR;
        if (alpha == 0 ? p != kBlue
                       : (std::abs(r - expectR) > 2 || g != r || std::abs(b - expectB) > 2)) {
          ++mismatches;
        }
      }
    }
    EXPECT_EQ(mismatches, 0);
  }

  std::unique_ptr<TextureFont> font_;
  std::vector<WORD> texels_;
};

TEST_F(DrawStringTest, GlyphsLandOnTheirPixelsInTheTextColour) {
  BeginFrame();
  ASSERT_EQ(font_->DrawString(12, 7, kYellow, "Hi W"), S_OK);
  EndFrame();
  ExpectGlyphAt('H', 12, 7);
  ExpectGlyphAt('i', 12 + GlyphWidth('H'), 7);
  const LONG w = 12 + GlyphWidth('H') + GlyphWidth('i') + GlyphWidth(' ');
  ExpectGlyphAt('W', w, 7);
  // Nothing outside the text's box.
  const LONG right = w + GlyphWidth('W');
  EXPECT_EQ(CountPixelsNot(kBlue), CountPixelsNotIn(kBlue, 12, 7, right, 7 + LineHeight()));
  EXPECT_GT(CountPixelsNot(kBlue), 20);
}

// A line break returns to the start x one line lower; other control bytes,
// byte 127 and bytes from 128 up draw nothing and do not move the pen.
TEST_F(DrawStringTest, LineBreaksMoveDownAndOtherControlBytesAreSkipped) {
  BeginFrame();
  ASSERT_EQ(font_->DrawString(5, 3, kYellow, "AB\nC\tD\r\x7f\xc8\x01" "E"), S_OK);
  EndFrame();
  ExpectGlyphAt('A', 5, 3);
  ExpectGlyphAt('B', 5 + GlyphWidth('A'), 3);
  ExpectGlyphAt('C', 5, 3 + LineHeight());
  ExpectGlyphAt('D', 5 + GlyphWidth('C'), 3 + LineHeight());
  ExpectGlyphAt('E', 5 + GlyphWidth('C') + GlyphWidth('D'), 3 + LineHeight());
  const LONG right = 5 + GlyphWidth('C') + GlyphWidth('D') + GlyphWidth('E');
  EXPECT_EQ(CountPixelsNot(kBlue),
            CountPixelsNotIn(kBlue, 5, 3, std::max(right, 5 + GlyphWidth('A') + GlyphWidth('B')),
                             3 + 2 * LineHeight()));
}

// Strings longer than one batch of the quad buffer draw whole, in 2D and 3D;
// text past the target's right edge is clipped.
TEST_F(DrawStringTest, LongStringsDrawEveryGlyph) {
  const std::string dots(120, 'l');
  BeginFrame();
  ASSERT_EQ(font_->DrawString(0, 0, kYellow, dots.c_str()), S_OK);
  EndFrame();
  for (int i : {0, 48, 49, 50, 51, 99, 100, 101}) {
    const LONG x = i * GlyphWidth('l');
    if (x + GlyphWidth('l') <= Width()) ExpectGlyphAt('l', x, 0);
  }
}

TEST_F(DrawStringTest, DrawingLeavesTheCallersStatesAsItFoundThem) {
  const D3DRENDERSTATETYPE states[] = {D3DRS_ZENABLE, D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND,
                                       D3DRS_DESTBLEND, D3DRS_ALPHATESTENABLE, D3DRS_ALPHAREF,
                                       D3DRS_ALPHAFUNC, D3DRS_CULLMODE, D3DRS_FOGENABLE};
  device_->SetRenderState(D3DRS_ZENABLE, TRUE);
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
  device_->SetRenderState(D3DRS_ALPHAREF, 0x40);
  device_->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  device_->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  DWORD before[9], after[9];
  for (int i = 0; i < 9; ++i) device_->GetRenderState(states[i], &before[i]);

  BeginFrame();
  for (DWORD flags : {0u, TEXTDRAW_SMOOTH}) {
    ASSERT_EQ(font_->DrawString(0, 0, kYellow, "state", flags), S_OK);
    for (int i = 0; i < 9; ++i) device_->GetRenderState(states[i], &after[i]);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(after[i], before[i]) << states[i];
    DWORD value = 0;
    device_->GetTextureStageState(0, D3DTSS_MINFILTER, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTEXF_LINEAR));
    device_->GetTextureStageState(0, D3DTSS_COLOROP, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTOP_SELECTARG2));
    IDirect3DBaseTexture8* texture = reinterpret_cast<IDirect3DBaseTexture8*>(1);
    device_->GetTexture(0, &texture);
    EXPECT_EQ(texture, nullptr);
  }
  EndFrame();
}

// The vertex buffer and the state blocks are released before a reset and
// made again after it; the sheet survives, and text draws as before.
TEST_F(DrawStringTest, TextSurvivesADeviceReset) {
  ASSERT_EQ(font_->ReleaseVolatileResources(), S_OK);
  EXPECT_EQ(font_->DrawString(0, 0, kYellow, "x"), E_FAIL);  // nothing to draw with
  ASSERT_EQ(ResetDevice(), S_OK);
  ASSERT_EQ(font_->CreateVolatileResources(), S_OK);
  BeginFrame();
  ASSERT_EQ(font_->DrawString(20, 30, kYellow, "Reset"), S_OK);
  EndFrame();
  ExpectGlyphAt('R', 20, 30);
  ExpectGlyphAt('e', 20 + GlyphWidth('R'), 30);
  // Released twice, and after the device resources, nothing breaks.
  EXPECT_EQ(font_->ReleaseVolatileResources(), S_OK);
  EXPECT_EQ(font_->ReleaseVolatileResources(), S_OK);
  EXPECT_EQ(font_->ReleaseDeviceResources(), S_OK);
  EXPECT_EQ(font_->ReleaseVolatileResources(), S_OK);
  EXPECT_EQ(font_->DrawString(0, 0, kYellow, "x"), E_FAIL);
}

TEST_F(DrawStringTest, DrawingNeedsADeviceABufferAndAText) {
  TextureFont unbound("Arial", 12, 0);
  EXPECT_EQ(unbound.DrawString(0, 0, kYellow, "x"), E_FAIL);
  EXPECT_EQ(unbound.DrawStringScaled(-1, 1, 0.5f, 0.1f, 0.1f, kYellow, "x"), E_FAIL);
  EXPECT_EQ(unbound.DrawString3D("x"), E_FAIL);
  EXPECT_EQ(unbound.CreateVolatileResources(), E_FAIL);

  TextureFont noBuffer("Arial", 12, 0);
  ASSERT_EQ(noBuffer.CreateDeviceResources(device_), S_OK);
  InjectFailure(platform::testing::Direct3DCall::kCreateVertexBuffer, E_OUTOFMEMORY);
  EXPECT_EQ(noBuffer.CreateVolatileResources(), E_OUTOFMEMORY);
  ClearInjectedFailures();
  BeginFrame();
  EXPECT_EQ(noBuffer.DrawString(0, 0, kYellow, "x"), E_FAIL);
  EXPECT_EQ(noBuffer.DrawString3D("x"), E_FAIL);
  EXPECT_EQ(font_->DrawString(0, 0, kYellow, nullptr), E_FAIL);
  EXPECT_EQ(font_->DrawStringScaled(0, 0, 0, 1, 1, kYellow, nullptr), E_FAIL);
  EXPECT_EQ(font_->DrawString3D(nullptr), E_FAIL);
  EXPECT_EQ(font_->DrawString(0, 0, kYellow, ""), S_OK);
  EndFrame();
  EXPECT_EQ(CountPixelsNot(kBlue), 0);
}

// x -1 is the viewport's left edge and y +1 its top edge; a line is y scale
// viewport heights high, and both directions scale from the height.
TEST_F(DrawStringTest, ScaledTextIsPlacedInViewportUnits) {
  const FLOAT scale = static_cast<FLOAT>(LineHeight()) / Height();  // one texel per pixel
  BeginFrame();
  ASSERT_EQ(font_->DrawStringScaled(-1.0f, 1.0f, 0.5f, scale, scale, kYellow, "Ab\nC"), S_OK);
  EndFrame();
  ExpectGlyphAt('A', 0, 0);
  ExpectGlyphAt('b', GlyphWidth('A'), 0);
  ExpectGlyphAt('C', 0, LineHeight());

  BeginFrame();
  ASSERT_EQ(font_->DrawStringScaled(0.0f, 2.0f, 0.5f, scale, scale, kYellow, "M"), S_OK);
  EndFrame();
  ExpectGlyphAt('M', Width() / 2, Height() / 2);
}

// 3D text lies in the plane z = 0, ten texels to the unit, upright, and
// centred on the origin with TEXTDRAW_CENTRED.
TEST_F(DrawStringTest, ModelSpaceTextIsCentredOnTheOrigin) {
  // An orthographic view in which one model unit covers ten pixels, so one
  // sheet texel covers one pixel; the origin is the target's centre.
  D3DXMATRIX identity, projection;
  D3DXMatrixIdentity(&identity);
  D3DXMatrixOrthoLH(&projection, Width() / 10.0f, Height() / 10.0f, -1.0f, 1.0f);
  device_->SetTransform(D3DTS_WORLD, &identity);
  device_->SetTransform(D3DTS_VIEW, &identity);
  device_->SetTransform(D3DTS_PROJECTION, &projection);
  device_->SetRenderState(D3DRS_LIGHTING, FALSE);

  SIZE size = {0, 0};
  ASSERT_EQ(font_->MeasureString("Hello", &size), S_OK);
  BeginFrame();
  ASSERT_EQ(font_->DrawString3D("Hello", TEXTDRAW_CENTRED), S_OK);
  EndFrame();
  const RECT ink = InkBounds(kBlue);
  ASSERT_LT(ink.left, ink.right);
  // The ink lies inside the measured block around the centre.
  EXPECT_GE(ink.left, Width() / 2 - size.cx / 2 - 2);
  EXPECT_LE(ink.right, Width() / 2 + size.cx / 2 + 2);
  EXPECT_GE(ink.top, Height() / 2 - size.cy / 2 - 2);
  EXPECT_LE(ink.bottom, Height() / 2 + size.cy / 2 + 2);
  // Upright: the H's crossbar and stems, not a mirror image, are checked by
  // comparing with the same text drawn on screen.
  const std::vector<DWORD> model = Frame();
  BeginFrame();
  ASSERT_EQ(font_->DrawString(static_cast<FLOAT>(Width() / 2 - size.cx / 2),
                              static_cast<FLOAT>(Height() / 2 - size.cy / 2), 0xFFFFFFFF, "Hello"),
            S_OK);
  EndFrame();
  EXPECT_LE(CountDifferences(model, Frame()), size.cx * size.cy / 20);

  // A long text spans several batches of the smaller 3D records.
  const std::string many(100, '.');
  BeginFrame();
  ASSERT_EQ(font_->DrawString3D(many.c_str(), TEXTDRAW_TWOSIDED), S_OK);
  EndFrame();
  EXPECT_GT(CountPixelsNot(kBlue), 0);
  DWORD cull = 0;
  device_->GetRenderState(D3DRS_CULLMODE, &cull);
  EXPECT_EQ(cull, static_cast<DWORD>(D3DCULL_CCW));
}

TEST_F(DrawStringTest, MeasureGivesTheWidestLineAndAllLines) {
  SIZE size = {-1, -1};
  ASSERT_EQ(font_->MeasureString("", &size), S_OK);
  EXPECT_EQ(size.cx, 0);
  EXPECT_EQ(size.cy, LineHeight());
  ASSERT_EQ(font_->MeasureString("AB\n", &size), S_OK);
  EXPECT_EQ(size.cx, GlyphWidth('A') + GlyphWidth('B'));
  EXPECT_EQ(size.cy, 2 * LineHeight());
  ASSERT_EQ(font_->MeasureString("W\nA B\x7f\t", &size), S_OK);
  EXPECT_EQ(size.cx, std::max(GlyphWidth('W'), GlyphWidth('A') + GlyphWidth(' ') + GlyphWidth('B')));
  EXPECT_EQ(size.cy, 2 * LineHeight());

  size = {7, 9};
  EXPECT_EQ(font_->MeasureString(nullptr, &size), E_FAIL);
  EXPECT_EQ(size.cx, 7);
  EXPECT_EQ(size.cy, 9);
  EXPECT_EQ(font_->MeasureString("x", nullptr), E_FAIL);
}

}  // namespace
