// The Windows cursor copied into the device's own cursor: the texels of the
// cursor surface, the corner mark, the hot spot, and the failure paths.
#include "text/cursor_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "device_fixture.h"
#include "d3d8/null_device.h"

namespace {

// A surface whose lock fails, counting its references.
class UnlockableSurface : public platform::com::Object<IDirect3DSurface8> {
 public:
  UnlockableSurface() = default;
  ~UnlockableSurface() override = default;
  HRESULT GetDevice(IDirect3DDevice8** device) override {
    if (device) *device = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetDesc(D3DSURFACE_DESC*) override { return E_NOTIMPL; }
  HRESULT LockRect(D3DLOCKED_RECT*, const RECT*, DWORD) override { return D3DERR_INVALIDCALL; }
  HRESULT UnlockRect() override { return D3DERR_INVALIDCALL; }

 protected:
  void LastReleased() override {}  // the test's own, on its stack
};

// Hands the cursor calls on to a real device and keeps a copy of the texels
// of every surface given as the cursor, with the hot spot.
class CursorWatchDevice : public platform::d3d8::NullDevice {
 public:
  explicit CursorWatchDevice(IDirect3DDevice8* real) : real_(real) {}

  HRESULT CreateImageSurface(UINT w, UINT h, D3DFORMAT format, IDirect3DSurface8** surface) override {
    ++surfacesMade;
    surfaceWidth = w;
    surfaceHeight = h;
    surfaceFormat = format;
    if (unlockable) {
      *surface = unlockable;
      return D3D_OK;
    }
    return real_->CreateImageSurface(w, h, format, surface);
  }
  HRESULT SetCursorProperties(UINT x, UINT y, IDirect3DSurface8* surface) override {
    ++cursorsSet;
    hotX = x;
    hotY = y;
    texels.clear();
    D3DLOCKED_RECT locked;
    if (SUCCEEDED(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
      for (UINT row = 0; row < surfaceHeight; ++row) {
        const DWORD* p = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(locked.pBits) + row * locked.Pitch);
        texels.insert(texels.end(), p, p + surfaceWidth);
      }
      surface->UnlockRect();
    }
    if (FAILED(cursorResult)) return cursorResult;
    return real_->SetCursorProperties(x, y, surface);
  }

  DWORD Texel(UINT x, UINT y) const { return texels[static_cast<size_t>(y) * surfaceWidth + x]; }

  int surfacesMade = 0;
  int cursorsSet = 0;
  UINT surfaceWidth = 0, surfaceHeight = 0;
  D3DFORMAT surfaceFormat = D3DFMT_UNKNOWN;
  UINT hotX = 99, hotY = 99;
  std::vector<DWORD> texels;
  HRESULT cursorResult = D3D_OK;
  UnlockableSurface* unlockable = nullptr;

 private:
  IDirect3DDevice8* real_;
};

// The arrow's first rows: '#' its black outline, '.' its white body, and
// nothing outside it.
const char* const kArrowTop[] = {"#", "##", "#.#", "#..#", "#...#", "#....#"};
constexpr WORD kMark[5] = {0xCCC0, 0xA2A0, 0xA4A0, 0xA2A0, 0xCCC0};

DWORD ArrowTexel(UINT x, UINT y) {
  const std::string row = kArrowTop[y];
  if (x >= row.size()) return 0;
  return row[x] == '#' ? 0xFF000000u : 0xFFFFFFFFu;
}

class CursorImageTest : public DeviceFixture {
 protected:
  HCURSOR Arrow() { return LoadCursorA(nullptr, IDC_ARROW); }

  // A 32-bit bitmap of the given pixels, rows top-down.
  static HBITMAP MakeBitmap(int width, int height, const std::vector<DWORD>& pixels) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC screen = GetDC(nullptr);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    EXPECT_NE(bitmap, nullptr);
    if (bits) std::copy(pixels.begin(), pixels.end(), static_cast<DWORD*>(bits));
    return bitmap;
  }
  // A cursor from a mask bitmap of width x maskHeight and, when colour
  // pixels are given, a colour bitmap of the same size.
  static HCURSOR MakeCursor(int width, int maskHeight, const std::vector<DWORD>& mask,
                            const std::vector<DWORD>& color, DWORD hotX, DWORD hotY) {
    ICONINFO info = {FALSE, hotX, hotY, MakeBitmap(width, maskHeight, mask), nullptr};
    if (!color.empty()) info.hbmColor = MakeBitmap(width, maskHeight, color);
    HCURSOR cursor = CreateIconIndirect(&info);
    DeleteObject(info.hbmMask);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    EXPECT_NE(cursor, nullptr);
    return cursor;
  }
};

TEST_F(CursorImageTest, ArrowBecomesOpaqueOutlineAndBodyOverTransparency) {
  CursorWatchDevice watch(device_);
  ASSERT_EQ(CopyCursorToDevice(&watch, Arrow(), FALSE), S_OK);
  EXPECT_EQ(watch.surfaceWidth, 32u);
  EXPECT_EQ(watch.surfaceHeight, 32u);  // from a mask bitmap of 32 by 64
  EXPECT_EQ(watch.surfaceFormat, D3DFMT_A8R8G8B8);
  EXPECT_EQ(watch.hotX, 0u);  // the arrow's tip, as the cursor reports it
  EXPECT_EQ(watch.hotY, 0u);
  ASSERT_EQ(watch.texels.size(), 32u * 32u);
  for (UINT y = 0; y < 6; ++y)
    for (UINT x = 0; x < 32; ++x) EXPECT_EQ(watch.Texel(x, y), ArrowTexel(x, y)) << x << ", " << y;
  // Only fully opaque black, fully opaque white or fully transparent texels,
  // and nothing at all in the lower right.
  int opaque = 0;
  for (DWORD t : watch.texels) {
    EXPECT_TRUE(t == 0 || t == 0xFF000000u || t == 0xFFFFFFFFu) << std::hex << t;
    opaque += t != 0;
  }
  EXPECT_GT(opaque, 50);
  for (UINT y = 20; y < 32; ++y)
    for (UINT x = 12; x < 32; ++x) EXPECT_EQ(watch.Texel(x, y), 0u);
}

TEST_F(CursorImageTest, MarkGreysTheTopLeftCorner) {
  CursorWatchDevice plain(device_), marked(device_);
  ASSERT_EQ(CopyCursorToDevice(&plain, Arrow(), FALSE), S_OK);
  ASSERT_EQ(CopyCursorToDevice(&marked, Arrow(), TRUE), S_OK);
  ASSERT_EQ(marked.texels.size(), plain.texels.size());
  for (UINT y = 0; y < 32; ++y)
    for (UINT x = 0; x < 32; ++x) {
      const bool inMark = x < 12 && y < 5 && ((kMark[y] >> (15 - x)) & 1);
      EXPECT_EQ(marked.Texel(x, y), inMark ? plain.Texel(x, y) | 0xFF808080u : plain.Texel(x, y)) << x << ", " << y;
    }
  EXPECT_EQ(marked.Texel(0, 0), 0xFF808080u);  // black outline becomes grey
  EXPECT_EQ(marked.Texel(1, 0), 0xFF808080u);  // transparent becomes grey
  EXPECT_EQ(marked.Texel(2, 0), 0u);           // outside the mark
  EXPECT_EQ(marked.Texel(1, 1), 0xFF000000u);  // outline the mark misses
  EXPECT_EQ(marked.Texel(2, 3), 0xFFFFFFFFu);  // white stays white
}

// The device draws the copied cursor over the presented frame at the cursor
// position less the hot spot.
TEST_F(CursorImageTest, DeviceDrawsTheCopiedCursor) {
  ASSERT_EQ(CopyCursorToDevice(device_, Arrow(), TRUE), S_OK);
  device_->SetCursorPosition(50, 40, 0);
  device_->ShowCursor(TRUE);
  BeginFrame();
  EndFrame();
  EXPECT_EQ(Pixel(50, 40), 0x808080u);  // the mark over the tip
  EXPECT_EQ(Pixel(51, 41), 0x000000u);  // outline
  EXPECT_EQ(Pixel(51, 42), 0xFFFFFFu);  // body
  EXPECT_EQ(Pixel(52, 40), kBlue);      // transparent
  EXPECT_EQ(Pixel(49, 40), kBlue);      // left of the hot spot
}

// A colour cursor is opaque wherever its mask is clear, whatever the top
// bytes of its colour bitmap hold; its hot spot reaches the device as given.
TEST_F(CursorImageTest, ColourCursorKeepsItsColoursAndHotSpot) {
  constexpr int kSize = 16;
  std::vector<DWORD> mask(kSize * kSize, 0), color(kSize * kSize);
  for (size_t i = 0; i < color.size(); ++i) color[i] = (i % 3 ? 0x12000000u : 0x00000000u) | (0x010203u * (i % 80));
  HCURSOR cursor = MakeCursor(kSize, kSize, mask, color, 5, 7);
  CursorWatchDevice watch(device_);
  ASSERT_EQ(CopyCursorToDevice(&watch, cursor, FALSE), S_OK);
  EXPECT_EQ(watch.surfaceWidth, 16u);
  EXPECT_EQ(watch.surfaceHeight, 16u);
  EXPECT_EQ(watch.hotX, 5u);
  EXPECT_EQ(watch.hotY, 7u);
  ASSERT_EQ(watch.texels.size(), color.size());
  for (size_t i = 0; i < color.size(); ++i) EXPECT_EQ(watch.texels[i], 0xFF000000u | color[i]) << i;

  // Where the mask is set the cursor is transparent.
  mask[3 * kSize + 4] = 0xFFFFFF;
  HCURSOR holed = MakeCursor(kSize, kSize, mask, color, 0, 0);
  ASSERT_EQ(CopyCursorToDevice(&watch, holed, FALSE), S_OK);
  EXPECT_EQ(watch.Texel(4, 3), 0u);
  EXPECT_EQ(watch.Texel(5, 3), 0xFF000000u | color[3 * kSize + 5]);
  DestroyCursor(cursor);
  DestroyCursor(holed);
}

// A monochrome cursor by its AND and XOR bits: black, white, and transparent
// for both screen pixels and inverted ones. Narrower than the mark, it shows
// the part of the mark that fits.
TEST_F(CursorImageTest, MonochromeBitsAndAMarkCutByASmallImage) {
  constexpr int kWidth = 8, kHeight = 6;
  std::vector<DWORD> mask(kWidth * kHeight * 2, 0);
  auto andBit = [&](int x, int y) -> DWORD& { return mask[y * kWidth + x]; };
  auto xorBit = [&](int x, int y) -> DWORD& { return mask[(kHeight + y) * kWidth + x]; };
  xorBit(3, 5) = 0xFFFFFF;                        // white
  andBit(4, 5) = 0xFFFFFF;                        // screen
  andBit(5, 5) = xorBit(5, 5) = 0xFFFFFF;         // inverted screen
  HCURSOR cursor = MakeCursor(kWidth, kHeight * 2, mask, {}, 2, 1);
  CursorWatchDevice watch(device_);
  ASSERT_EQ(CopyCursorToDevice(&watch, cursor, TRUE), S_OK);
  EXPECT_EQ(watch.surfaceWidth, 8u);
  EXPECT_EQ(watch.surfaceHeight, 6u);
  EXPECT_EQ(watch.Texel(2, 5), 0xFF000000u);
  EXPECT_EQ(watch.Texel(3, 5), 0xFFFFFFFFu);
  EXPECT_EQ(watch.Texel(4, 5), 0u);
  EXPECT_EQ(watch.Texel(5, 5), 0u);
  for (UINT y = 0; y < 5; ++y)
    for (UINT x = 0; x < 8; ++x)
      EXPECT_EQ(watch.Texel(x, y), ((kMark[y] >> (15 - x)) & 1) ? 0xFF808080u : 0xFF000000u) << x << ", " << y;
  DestroyCursor(cursor);
}

TEST_F(CursorImageTest, RepeatedCopiesLeaveNoObjectBehind) {
  const long before = platform::testing::LiveDirect3DObjects();
  const ULONG refs = platform::testing::DeviceReferenceCount(device_);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(CopyCursorToDevice(device_, Arrow(), i % 2), S_OK);
  EXPECT_EQ(platform::testing::LiveDirect3DObjects(), before);
  EXPECT_EQ(platform::testing::DeviceReferenceCount(device_), refs);
}

TEST_F(CursorImageTest, FailuresReturnTheirResultAndReleaseEverything) {
  const long before = platform::testing::LiveDirect3DObjects();
  {
    SCOPED_TRACE("no such cursor");
    CursorWatchDevice watch(device_);
    EXPECT_EQ(CopyCursorToDevice(&watch, nullptr, TRUE), E_FAIL);
    EXPECT_EQ(CopyCursorToDevice(&watch, reinterpret_cast<HCURSOR>(0x1234), TRUE), E_FAIL);
    EXPECT_EQ(watch.surfacesMade, 0);
    EXPECT_EQ(watch.cursorsSet, 0);
  }
  {
    SCOPED_TRACE("the surface cannot be made");
    CursorWatchDevice watch(device_);
    InjectFailure(platform::testing::Direct3DCall::kCreateImageSurface, E_OUTOFMEMORY);
    EXPECT_EQ(CopyCursorToDevice(&watch, Arrow(), TRUE), E_OUTOFMEMORY);
    EXPECT_EQ(watch.cursorsSet, 0);
  }
  {
    SCOPED_TRACE("the device refuses the cursor");
    CursorWatchDevice watch(device_);
    watch.cursorResult = D3DERR_INVALIDCALL;
    EXPECT_EQ(CopyCursorToDevice(&watch, Arrow(), TRUE), D3DERR_INVALIDCALL);
    EXPECT_EQ(watch.cursorsSet, 1);
  }
  {
    // The pixels were never written: the device must not get them.
    SCOPED_TRACE("the surface cannot be locked");
    CursorWatchDevice watch(device_);
    UnlockableSurface surface;
    watch.unlockable = &surface;
    EXPECT_EQ(CopyCursorToDevice(&watch, Arrow(), TRUE), D3DERR_INVALIDCALL);
    EXPECT_EQ(watch.cursorsSet, 0);
    EXPECT_EQ(surface.RefCount(), 0u);
  }
  EXPECT_EQ(platform::testing::LiveDirect3DObjects(), before);
}

}  // namespace
