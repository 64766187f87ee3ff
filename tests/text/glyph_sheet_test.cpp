// The glyph sheet: its size and scale, the glyph rectangles and the texels.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/text/device_fixture.h"
#include "text/texture_font.h"

namespace {

class GlyphSheetTest : public DeviceFixture {};

// The glyph rectangle of c in whole texels.
struct TexelRect {
  LONG left, top, right, bottom;
};
TexelRect TexelsOf(const TextureFont& font, char c) {
  const FLOAT* r = font.GlyphRect(c);
  return {static_cast<LONG>(r[0] * font.TextureWidth()), static_cast<LONG>(r[1] * font.TextureHeight()),
          static_cast<LONG>(r[2] * font.TextureWidth()), static_cast<LONG>(r[3] * font.TextureHeight())};
}

TEST_F(GlyphSheetTest, SideFollowsThePointSize) {
  const struct {
    DWORD points, side;
  } cases[] = {{12, 256}, {20, 256}, {21, 512}, {40, 512}, {41, 1024}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.points);
    TextureFont font("Arial", c.points, FONTSTYLE_BOLD);
    ASSERT_EQ(font.CreateDeviceResources(device_), S_OK);
    EXPECT_TRUE(font.HasGlyphSheet());
    EXPECT_EQ(font.TextureWidth(), c.side);
    EXPECT_EQ(font.TextureHeight(), c.side);
    EXPECT_EQ(font.TextureScale(), 1.0f);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(font.GlyphTexture()->GetLevelDesc(0, &desc), S_OK);
    EXPECT_EQ(desc.Format, D3DFMT_A4R4G4B4);
    EXPECT_EQ(desc.Width, c.side);
    EXPECT_EQ(font.GlyphTexture()->GetLevelCount(), 1u);
  }
}

// Glyphs sit in rows from the top-left corner with one empty texel column
// after each glyph and one empty texel row under each row; a row wraps when
// the next glyph and its gap would pass the sheet's right edge.
TEST_F(GlyphSheetTest, GlyphsAreLaidOutInRows) {
  TextureFont font("Arial", 12, FONTSTYLE_BOLD);
  ASSERT_EQ(font.CreateDeviceResources(device_), S_OK);
  const LONG side = static_cast<LONG>(font.TextureWidth());
  const TexelRect space = TexelsOf(font, ' ');
  EXPECT_EQ(space.left, 0);
  EXPECT_EQ(space.top, 0);
  EXPECT_GT(space.right, 0);
  const LONG lineHeight = space.bottom - space.top;
  EXPECT_GT(lineHeight, 10);  // a 12-point font at 96 pixels per inch
  int rows = 1;
  for (int c = 33; c <= 126; ++c) {
    SCOPED_TRACE(c);
    const TexelRect prev = TexelsOf(font, static_cast<char>(c - 1));
    const TexelRect cur = TexelsOf(font, static_cast<char>(c));
    const LONG width = cur.right - cur.left;
    EXPECT_GT(width, 0);
    EXPECT_EQ(cur.bottom - cur.top, lineHeight);
    EXPECT_LE(cur.right, side);
    EXPECT_LE(cur.bottom, side);
    if (cur.top == prev.top) {
      EXPECT_EQ(cur.left, prev.right + 1);
    } else {
      ++rows;
      EXPECT_EQ(cur.left, 0);
      EXPECT_EQ(cur.top, prev.bottom + 1);
      EXPECT_GT(prev.right + 1 + width + 1, side);  // it would not have fitted
    }
  }
  EXPECT_GT(rows, 1);
}

// Every texel is white with a coverage alpha, or transparent black; glyphs
// have ink, the space and the gaps have none.
TEST_F(GlyphSheetTest, TexelsAreWhiteCoverageInsideTheGlyphsOnly) {
  TextureFont font("Arial", 12, FONTSTYLE_BOLD);
  ASSERT_EQ(font.CreateDeviceResources(device_), S_OK);
  const std::vector<WORD> texels = ReadTexels16(font.GlyphTexture());
  const LONG side = static_cast<LONG>(font.TextureWidth());
  ASSERT_EQ(texels.size(), static_cast<size_t>(side * side));
  for (WORD t : texels) {
    if (t != 0) {
      ASSERT_EQ(t & 0x0FFF, 0x0FFF) << std::hex << t;
    }
  }
  auto inkIn = [&](LONG left, LONG top, LONG right, LONG bottom) {
    int ink = 0;
    for (LONG y = top; y < bottom; ++y)
      for (LONG x = left; x < right; ++x) ink += texels[y * side + x] != 0;
    return ink;
  };
  const TexelRect space = TexelsOf(font, ' ');
  EXPECT_EQ(inkIn(space.left, space.top, space.right, space.bottom), 0);
  for (char c : std::string("AHWgj#@~")) {
    SCOPED_TRACE(c);
    const TexelRect r = TexelsOf(font, c);
    EXPECT_GT(inkIn(r.left, r.top, r.right, r.bottom), 10);
    EXPECT_EQ(inkIn(r.right, r.top, r.right + 1, r.bottom), 0);  // the gap column
  }
  // A solid stroke reaches full coverage.
  const TexelRect h = TexelsOf(font, 'H');
  bool opaque = false;
  for (LONG y = h.top; y < h.bottom; ++y)
    for (LONG x = h.left; x < h.right; ++x) opaque |= texels[y * side + x] == 0xFFFF;
  EXPECT_TRUE(opaque);
}

// A sheet that has to shrink to the device's widest texture keeps the
// requested size on screen: a 48-point font on a device that takes 512
// texels is drawn from a sheet like a 24-point font's, at twice its size.
TEST_F(GlyphSheetTest, SheetShrinksToTheWidestTextureOfTheDevice) {
  SetMaxTextureWidth(512);
  TextureFont big("Arial", 48, FONTSTYLE_BOLD);
  ASSERT_EQ(big.CreateDeviceResources(device_), S_OK);
  EXPECT_EQ(big.TextureWidth(), 512u);
  EXPECT_EQ(big.TextureHeight(), 512u);
  EXPECT_EQ(big.TextureScale(), 0.5f);

  TextureFont half("Arial", 24, FONTSTYLE_BOLD);
  ASSERT_EQ(half.CreateDeviceResources(device_), S_OK);
  ASSERT_EQ(half.TextureWidth(), 512u);
  for (char c : std::string(" AHWgj")) {
    const TexelRect a = TexelsOf(big, c), b = TexelsOf(half, c);
    EXPECT_EQ(a.right - a.left, b.right - b.left) << c;
    EXPECT_EQ(a.bottom - a.top, b.bottom - b.top) << c;
  }
  SIZE bigSize = {0, 0}, halfSize = {0, 0};
  ASSERT_EQ(big.MeasureString("Hello", &bigSize), S_OK);
  ASSERT_EQ(half.MeasureString("Hello", &halfSize), S_OK);
  EXPECT_EQ(bigSize.cx, 2 * halfSize.cx);
  EXPECT_EQ(bigSize.cy, 2 * halfSize.cy);
}

// A font too large for its sheet is shrunk until its glyphs fit, instead of
// running below the sheet; one that never fits is refused.
TEST_F(GlyphSheetTest, OversizedFontsShrinkToFitOrAreRefused) {
  TextureFont large("Arial", 200, 0);
  ASSERT_EQ(large.CreateDeviceResources(device_), S_OK);
  EXPECT_EQ(large.TextureWidth(), 1024u);
  EXPECT_LT(large.TextureScale(), 1.0f);
  for (int c = 32; c <= 126; ++c) {
    EXPECT_LE(large.GlyphRect(static_cast<char>(c))[2], 1.0f) << c;
    EXPECT_LE(large.GlyphRect(static_cast<char>(c))[3], 1.0f) << c;
  }

  TextureFont absurd("Arial", 1000000, 0);
  EXPECT_EQ(absurd.CreateDeviceResources(device_), E_FAIL);
  EXPECT_FALSE(absurd.HasGlyphSheet());
  SIZE size = {7, 7};
  EXPECT_EQ(absurd.MeasureString("x", &size), E_FAIL);
  EXPECT_EQ(absurd.CreateVolatileResources(), S_OK);
  BeginFrame();
  EXPECT_EQ(absurd.DrawString(0, 0, 0xFFFFFF00, "x"), E_FAIL);
  EndFrame();
  EXPECT_EQ(CountPixelsNot(kBlue), 0);
}

// Failures of the device calls are returned, and nothing is drawn from a
// sheet that was never built.
TEST_F(GlyphSheetTest, FailedCreationIsReportedAndDrawsNothing) {
  for (platform::testing::Direct3DCall call : {platform::testing::Direct3DCall::kCreateTexture}) {
    SCOPED_TRACE(static_cast<int>(call));
    InjectFailure(call, E_OUTOFMEMORY);
    TextureFont font("Arial", 12, FONTSTYLE_BOLD);
    EXPECT_EQ(font.CreateDeviceResources(device_), E_OUTOFMEMORY);
    EXPECT_FALSE(font.HasGlyphSheet());
    EXPECT_EQ(font.CreateVolatileResources(), S_OK);
    EXPECT_EQ(font.DrawString(0, 0, 0xFFFFFF00, "x"), E_FAIL);
    ClearInjectedFailures();
  }
}

TEST_F(GlyphSheetTest, LongFaceNamesAreCutToFit) {
  const std::string longName(200, 'A');
  TextureFont font(longName.c_str(), 12, 0);
  // The face is unknown to the font system, which picks its default face.
  EXPECT_EQ(font.CreateDeviceResources(device_), S_OK);
  TextureFont none(nullptr, 12, 0);
  EXPECT_EQ(none.CreateDeviceResources(device_), S_OK);
}

}  // namespace
