// Cursors made from bitmaps: what GetIconInfo gives back, and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/win32.h"

namespace {

// The negative height asks for top-down rows, so pixels[y * width + x] is the pixel at (x, y).
// Rows of 32-bit pixels need no padding, which lets one straight copy fill them all. That copy
// checks no length: pixels may hold at most width * height entries.
HBITMAP MakeBitmap(int width, int height, const std::vector<uint32_t>& pixels) {
  BITMAPINFO info = {};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  HDC screen = GetDC(nullptr);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  if (bits) std::copy(pixels.begin(), pixels.end(), static_cast<uint32_t*>(bits));
  return bitmap;
}

// The bitmap's rows, top-down.
std::vector<uint32_t> ReadBitmap(HBITMAP bitmap, int width, int height) {
  BITMAPINFO info = {};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  HDC screen = GetDC(nullptr);
  // GetDIBits returns the number of rows it copied, so a result other than height means part of
  // the returned vector is still zero.
  EXPECT_EQ(GetDIBits(screen, bitmap, 0, height, pixels.data(), &info, DIB_RGB_COLORS), height);
  ReleaseDC(nullptr, screen);
  return pixels;
}

TEST(CreateIconIndirect, ColourCursorComesBackFromGetIconInfo) {
  std::vector<uint32_t> mask(4 * 3, 0), color(4 * 3);
  // Entry 5 is column 1 of row 1 (1 * 4 + 1), a spot that moves if the rows come back flipped.
  mask[5] = 0x00FFFFFF;
  for (size_t i = 0; i < color.size(); ++i) color[i] = 0x00102030u + static_cast<uint32_t>(i);
  ICONINFO made = {FALSE, 3, 2, MakeBitmap(4, 3, mask), MakeBitmap(4, 3, color)};
  HCURSOR cursor = CreateIconIndirect(&made);
  ASSERT_NE(cursor, nullptr);
  DeleteObject(made.hbmMask);  // the cursor keeps copies
  DeleteObject(made.hbmColor);

  ICONINFO info;
  ASSERT_TRUE(GetIconInfo(cursor, &info));
  EXPECT_FALSE(info.fIcon);
  EXPECT_EQ(info.xHotspot, 3u);
  EXPECT_EQ(info.yHotspot, 2u);
  ASSERT_NE(info.hbmColor, nullptr);
  BITMAP bm;
  ASSERT_TRUE(GetObjectA(info.hbmColor, sizeof bm, &bm));
  EXPECT_EQ(bm.bmWidth, 4);
  EXPECT_EQ(bm.bmHeight, 3);
  EXPECT_EQ(bm.bmBitsPixel, 32);
  EXPECT_EQ(ReadBitmap(info.hbmColor, 4, 3), color);
  EXPECT_EQ(ReadBitmap(info.hbmMask, 4, 3), mask);
  // GetIconInfo makes new bitmaps for its caller, who has to delete them. Destroying the cursor
  // would not.
  DeleteObject(info.hbmMask);
  DeleteObject(info.hbmColor);

  EXPECT_TRUE(DestroyCursor(cursor));
  EXPECT_FALSE(GetIconInfo(cursor, &info));
}

TEST(CreateIconIndirect, RefusesMissingOrMismatchedBitmaps) {
  EXPECT_EQ(CreateIconIndirect(nullptr), nullptr);
  ICONINFO none = {FALSE, 0, 0, nullptr, nullptr};
  EXPECT_EQ(CreateIconIndirect(&none), nullptr);
  // The mask is twice as tall as the colour bitmap. That layout belongs to cursors with no colour
  // bitmap, so here it counts as a mismatch.
  ICONINFO mismatched = {FALSE, 0, 0, MakeBitmap(4, 4, std::vector<uint32_t>(16)),
                         MakeBitmap(4, 2, std::vector<uint32_t>(8))};
  EXPECT_EQ(CreateIconIndirect(&mismatched), nullptr);
  DeleteObject(mismatched.hbmMask);
  DeleteObject(mismatched.hbmColor);
}

}  // namespace
