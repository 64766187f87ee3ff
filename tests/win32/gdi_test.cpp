/*
 * Checks text drawing by examining the pixels it leaves, either in a 32-bit bitmap section or in a
 * captured window. Most tests create a surface, select a font and colours into its device context,
 * draw, and then let FindInk reduce the image to the bounds and intensity range of whatever
 * differs from the background. Exact glyph shapes are never compared, so the limits leave room for
 * hinting and font differences. The remaining tests cover window rectangle adjustment, rejected
 * bitmap and font requests, and the rounding of MulDiv.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/win32.h"
#include "testing/testing.h"
#include "window_fixture.h"

namespace win32_test {
namespace {

// The bounds start inverted, with left and top huge and right and bottom at -1, so the first
// differing pixel sets all four without a special case.
struct Ink {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // right/bottom exclusive
  int max = 0;
  int min = 255;
  // One ink pixel makes right at least 1, so -1 can only mean that nothing was found.
  bool any() const { return right >= 0; }
};

// Where pixels differ from `background` in a w x h image.
Ink FindInk(const uint32_t* px, int w, int h, uint32_t background) {
  Ink ink;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The top byte is not part of the colour and is masked off, so it can never count as ink.
      uint32_t p = px[y * w + x] & 0xFFFFFF;
      if (p == background) continue;
      ink.left = std::min(ink.left, x);
      ink.top = std::min(ink.top, y);
      ink.right = std::max(ink.right, x + 1);
      ink.bottom = std::max(ink.bottom, y + 1);
      // Only the lowest colour byte is measured, which is enough for text in shades of grey.
      ink.max = std::max<int>(ink.max, static_cast<int>(p & 0xFF));
      ink.min = std::min<int>(ink.min, static_cast<int>(p & 0xFF));
    }
  return ink;
}

// Holds a memory device context, a square 32-bit section and direct access to its pixels. Make has
// to come first in a test, since Font reads the resolution from the context. Selecting objects
// into the context is left to the test.
class GlyphSheet : public ::testing::Test {
 protected:
  void Make(int side, bool top_down) {
    side_ = side;
    dc_ = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc_, nullptr);
    BITMAPINFO bmi = {};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = side;
    // A negative height puts the top row first in memory; a positive one stores the rows from the
    // bottom up.
    bmi.bmiHeader.biHeight = top_down ? -side : side;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    dib_ = CreateDIBSection(dc_, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(dib_, nullptr);
    bits_ = static_cast<uint32_t*>(bits);
    SetMapMode(dc_, MM_TEXT);
  }
  HFONT Font(int points, bool bold) {
    // A negative height asks for the size of the em instead of the whole cell. At 96 pixels per
    // inch, 12 points give -(12 * 96 / 72) = -16.
    int height = -MulDiv(points, GetDeviceCaps(dc_, LOGPIXELSY), 72);
    return CreateFontA(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH,
                       "Arial");
  }
  void TearDown() override {
    // The context goes first, so the bitmap and the font are no longer selected anywhere when they
    // are deleted.
    if (dc_) DeleteDC(dc_);
    if (dib_) DeleteObject(dib_);
    if (font_) DeleteObject(font_);
  }
  HDC dc_ = nullptr;
  HBITMAP dib_ = nullptr;
  // Deleted by TearDown when set; a font kept elsewhere has to be deleted by the test itself.
  HFONT font_ = nullptr;
  // Points into memory owned by dib_, so it is never freed separately and is invalid once the
  // section is deleted.
  uint32_t* bits_ = nullptr;
  int side_ = 0;
};

// Lays out the printable characters in rows as a glyph texture would, leaving one empty column and
// one empty row between cells, then checks that no glyph spills into the gaps.
TEST_F(GlyphSheet, CharactersDrawInsideTheirCellsAsCoverage) {
  Make(256, true);
  EXPECT_EQ(GetDeviceCaps(dc_, LOGPIXELSY), 96);
  font_ = Font(12, true);
  ASSERT_NE(font_, nullptr);
  SelectObject(dc_, dib_);
  SelectObject(dc_, font_);
  SetTextColor(dc_, 0x00FFFFFF);
  SetBkColor(dc_, 0x00000000);
  SetTextAlign(dc_, TA_TOP);
  EXPECT_TRUE(std::all_of(bits_, bits_ + 256 * 256, [](uint32_t p) { return p == 0; }));
  int x = 0, y = 0, cell_h = 0;
  for (int c = 32; c < 127; ++c) {
    char s = static_cast<char>(c);
    SIZE size;
    ASSERT_TRUE(GetTextExtentPoint32A(dc_, &s, 1, &size));
    if (cell_h == 0) cell_h = size.cy;
    EXPECT_EQ(size.cy, cell_h) << "every cell has the line's height";
    // The cell needs its own width plus the gap column; if that does not fit in 256 pixels, the
    // character starts a new row.
    if (x + size.cx + 1 > 256) {
      x = 0;
      y += size.cy + 1;
    }
    ASSERT_TRUE(ExtTextOutA(dc_, x, y, ETO_OPAQUE, nullptr, &s, 1, nullptr));
    x += size.cx + 1;
  }
  // 12 points at 96 per inch is a 16-pixel em; the cell is a little taller.
  EXPECT_GE(cell_h, 16);
  EXPECT_LE(cell_h, 21);
  // Gap columns and rows stay zero; ink is white coverage (all channels equal).
  x = 0;
  y = 0;
  // Repeats the placement of the drawing loop to find the same cells again, so the two loops must
  // keep identical wrapping arithmetic.
  for (int c = 32; c < 127; ++c) {
    char s = static_cast<char>(c);
    SIZE size;
    GetTextExtentPoint32A(dc_, &s, 1, &size);
    if (x + size.cx + 1 > 256) {
      // The row just below a finished line of cells is its gap and must be empty over the full
      // width.
      for (int gx = 0; gx < 256; ++gx) EXPECT_EQ(bits_[(y + size.cy) * 256 + gx], 0u);
      x = 0;
      y += size.cy + 1;
    }
    for (int gy = y; gy < y + size.cy; ++gy) EXPECT_EQ(bits_[gy * 256 + x + size.cx], 0u) << s;
    x += size.cx + 1;
  }
  Ink all = FindInk(bits_, 256, 256, 0);
  EXPECT_EQ(all.max, 255);
  // Equal red, green and blue in each pixel mean that the text was smoothed in grey, without
  // coloured subpixel fringes, so one channel can serve as coverage.
  for (int i = 0; i < 256 * 256; ++i) {
    uint32_t p = bits_[i];
    ASSERT_EQ((p >> 16) & 0xFF, p & 0xFF);
    ASSERT_EQ((p >> 8) & 0xFF, p & 0xFF);
  }
}

TEST_F(GlyphSheet, GlyphHeightFollowsTheRequestedSize) {
  Make(256, true);
  SelectObject(dc_, dib_);
  SetTextColor(dc_, 0x00FFFFFF);
  SetBkColor(dc_, 0);
  int heights[2];
  for (int i = 0; i < 2; ++i) {
    // Both sizes draw at the same spot, so the first glyph has to be wiped before the second is
    // measured.
    std::fill(bits_, bits_ + 256 * 256, 0u);
    HFONT f = Font(i ? 24 : 12, false);
    ASSERT_NE(f, nullptr);
    HGDIOBJ old = SelectObject(dc_, f);
    ExtTextOutA(dc_, 50, 50, ETO_OPAQUE, nullptr, "H", 1, nullptr);
    // The previous font is put back first, because a font should not be deleted while it is
    // selected into a context.
    SelectObject(dc_, old);
    DeleteObject(f);
    Ink ink = FindInk(bits_, 256, 256, 0);
    ASSERT_TRUE(ink.any());
    heights[i] = ink.bottom - ink.top;
    EXPECT_GE(ink.left, 50);
    EXPECT_GE(ink.top, 50);
  }
  // A capital of this sans face is 0.73 em: 11.7 pixels at 16, 23.3 at 32
  // (hinting moves it by a pixel or so).
  EXPECT_NEAR(heights[0], 11.7, 1.5);
  EXPECT_NEAR(heights[1], 23.3, 1.5);
}

TEST_F(GlyphSheet, BottomUpSectionsStoreTheTopRowLast) {
  Make(64, false);
  font_ = Font(12, true);
  SelectObject(dc_, dib_);
  SelectObject(dc_, font_);
  SetTextColor(dc_, 0x00FFFFFF);
  SetBkColor(dc_, 0);
  ExtTextOutA(dc_, 0, 0, ETO_OPAQUE, nullptr, "M", 1, nullptr);
  Ink ink = FindInk(bits_, 64, 64, 0);
  ASSERT_TRUE(ink.any());
  // Image row 0 is memory row 63 here. A cell of at most 21 rows drawn at the top therefore
  // occupies memory rows 43 to 63.
  EXPECT_GE(ink.top, 40);  // memory rows near the end hold the top of the image
}

// Coordinates and spacings near the ends of int: sums that would wrap
// around must not bring text back onto the surface.
TEST_F(GlyphSheet, TextAtExtremeCoordinatesDrawsOnlyWhereItFalls) {
  Make(64, true);
  font_ = Font(12, false);
  SelectObject(dc_, dib_);
  SelectObject(dc_, font_);
  SetTextColor(dc_, 0x00FFFFFF);
  SetBkColor(dc_, 0);
  SetTextAlign(dc_, TA_TOP);
  auto Clear = [&] { std::fill(bits_, bits_ + 64 * 64, 0u); };

  // The second and third W are 2^31 - 1 and 2^32 - 2 pixels to the right: only the first shows.
  Clear();
  // These are the advances after each character. The first puts the second W beyond the range of
  // int, where a wrapped 32-bit sum would turn negative.
  const INT far[3] = {INT32_MAX, INT32_MAX, 10};
  ASSERT_TRUE(ExtTextOutA(dc_, 10, 10, 0, nullptr, "WWW", 3, far));
  Ink ink = FindInk(bits_, 64, 64, 0);
  ASSERT_TRUE(ink.any());
  EXPECT_GE(ink.left, 10);
  SIZE w;
  GetTextExtentPoint32A(dc_, "W", 1, &w);
  EXPECT_LE(ink.right, 10 + w.cx);

  // Right-aligned at the far left, centred on the far right: nothing shows.
  for (auto [align, x] : {std::pair{TA_RIGHT, INT32_MIN + 3}, std::pair{TA_CENTER, INT32_MAX - 3},
                          std::pair{TA_LEFT, INT32_MAX}}) {
    Clear();
    SetTextAlign(dc_, align | TA_BOTTOM);
    // With bottom alignment the text's top lies above y by the cell height, which from INT32_MIN +
    // 2 passes the lower end of int. A wrapped result would land far down instead.
    EXPECT_TRUE(ExtTextOutA(dc_, x, INT32_MIN + 2, 0, nullptr, "WW", 2, nullptr));
    EXPECT_FALSE(FindInk(bits_, 64, 64, 0).any()) << x;
  }
  // Alignment belongs to the context and would otherwise still apply to the DrawTextA calls below.
  SetTextAlign(dc_, TA_TOP);

  // Centred in the widest rectangle there is: around x = 0, so its right half shows.
  Clear();
  // The width is 2^32 - 1, more than an int can hold, so the centre cannot be found by a plain int
  // subtraction.
  RECT widest = {INT32_MIN, 0, INT32_MAX, 64};
  EXPECT_GT(DrawTextA(dc_, "WWWW", -1, &widest, DT_CENTER | DT_VCENTER | DT_SINGLELINE), 0);
  ink = FindInk(bits_, 64, 64, 0);
  ASSERT_TRUE(ink.any());
  EXPECT_EQ(ink.left, 0);
  // Four letters centred on 0 leave two of them at positive x; the 2 extra pixels allow for
  // rounding and glyph edges.
  EXPECT_LE(ink.right, 2 * w.cx + 2);

  // The measured rectangle keeps to the ends of int.
  RECT edge = {INT32_MAX - 5, INT32_MAX - 5, INT32_MAX, INT32_MAX};
  // DT_CALCRECT measures without drawing and enlarges the rectangle to fit. Only 5 pixels remain
  // before INT32_MAX, so both far edges must stop there.
  EXPECT_GT(DrawTextA(dc_, "WWWW\nW", -1, &edge, DT_CALCRECT), 0);
  EXPECT_EQ(edge.right, INT32_MAX);
  EXPECT_EQ(edge.bottom, INT32_MAX);
}

TEST(AdjustWindowRectEx, ARectangleThatCannotTakeTheMenuBarIsRefusedUnchanged) {
  RECT r = {0, 0, 100, 100};
  EXPECT_TRUE(AdjustWindowRectEx(&r, WS_OVERLAPPEDWINDOW, TRUE, 0));
  EXPECT_LT(r.top, 0);
  // Only one value is left below this top edge, less than the height of a menu bar, so the
  // rectangle cannot grow upwards.
  RECT top = {INT32_MIN + 1, INT32_MIN + 1, 100, 100};
  EXPECT_FALSE(AdjustWindowRectEx(&top, WS_OVERLAPPEDWINDOW, TRUE, 0));
  EXPECT_EQ(top.top, INT32_MIN + 1);
  EXPECT_TRUE(AdjustWindowRectEx(&top, WS_OVERLAPPEDWINDOW, FALSE, 0));  // no bar: nothing moves
}

// Each request must return null and leave a debug line naming the function, so that a caller's
// mistake can be traced.
TEST(GdiBadInput, UnsupportedSectionsAndFontsFailWithADebugLine) {
  platform::testing::CaptureDebugOutput();
  platform::testing::ClearDebugOutput();
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO bmi = {};
  bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), 16, -16, 1, 16, BI_RGB, 0, 0, 0, 0, 0};
  // Starts as a non-null value, so the null check below proves that the failed call cleared the
  // pointer.
  void* bits = reinterpret_cast<void*>(1);
  EXPECT_EQ(CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  EXPECT_EQ(bits, nullptr);
  bmi.bmiHeader.biBitCount = 32;
  // At 4 bytes per pixel, 2^20 by 2^20 pixels come to 2^42 bytes, a size that 32-bit arithmetic
  // would wrap to 0.
  bmi.bmiHeader.biWidth = 1 << 20;
  bmi.bmiHeader.biHeight = -(1 << 20);
  EXPECT_EQ(CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  EXPECT_EQ(CreateFontA(-100000, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial"), nullptr);
  DeleteDC(dc);
  std::string out = platform::testing::DebugOutput();
  EXPECT_NE(out.find("CreateDIBSection"), std::string::npos);
  EXPECT_NE(out.find("CreateFontA"), std::string::npos);
  platform::testing::StopCapturingDebugOutput();
}

// Halves go away from zero: 1 / 2 gives 1 and -1 / 2 gives -1, while 7 / 3 gives 2. The product
// 65536 * 65536 is 2^32 and needs 64 bits. A zero divisor or a result too large for int gives -1.
TEST(MulDiv, RoundsHalfAwayFromZeroWithAWideProduct) {
  struct {
    int a, b, c, want;
  } cases[] = {{12, 96, 72, 16}, {48, 48, 72, 32}, {1, 1, 2, 1},      {-1, 1, 2, -1},
               {5, 1, 3, 2},     {7, 1, 3, 2},     {65536, 65536, 65536, 65536},
               {1, 1, 0, -1},    {INT32_MAX, 2, 1, -1}};
  for (const auto& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.want) << c.a << "*" << c.b << "/" << c.c;
}

using WindowText = RecordingWindow;

TEST_F(WindowText, DrawTextCentresOneLineInTheClientArea) {
  HWND h = Open(500, 375, true);
  // Handles the messages from opening the window before drawing, so that a pending repaint cannot
  // cover the text afterwards.
  Drain();
  HDC dc = GetDC(h);
  RECT rc;
  GetClientRect(h, &rc);
  EXPECT_GT(DrawTextA(dc, "Loading... Please wait", -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE), 0);
  ReleaseDC(h, dc);
  int w = 0, hgt = 0;
  std::vector<uint32_t> px = platform::testing::CaptureClient(h, &w, &hgt);
  ASSERT_EQ(w, 500);
  ASSERT_EQ(hgt, 375);
  Ink ink = FindInk(px.data(), w, hgt, 0xFFFFFF);
  ASSERT_TRUE(ink.any());
  // The expected centre is half of 500 by 375. The tolerances allow for ink that does not fill its
  // cell evenly, more so vertically, where the space above and below the letters differs.
  EXPECT_NEAR((ink.left + ink.right) / 2.0, 250, 3);
  EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 187.5, 4);
  // The darkest pixel must be fully black, so at least one pixel is completely covered by a
  // stroke.
  EXPECT_EQ(ink.min, 0) << "black text";
  EXPECT_GT(ink.right - ink.left, 100);
}

}  // namespace
}  // namespace win32_test
