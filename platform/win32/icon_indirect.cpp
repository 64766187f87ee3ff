// Cursors and icons made from bitmaps.
#include <memory>
#include <vector>

#include "win32/resource_state.h"

namespace {

// The bitmap's pixels as 0x00RRGGBB, rows top-down; false when it is no
// bitmap.
bool ReadPixels(HBITMAP bitmap, int* width, int* height, std::vector<uint32_t>* pixels) {
  BITMAP bm = {};
  if (!bitmap || !GetObjectA(bitmap, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) return false;
  *width = bm.bmWidth;
  *height = bm.bmHeight;
  pixels->assign(static_cast<size_t>(bm.bmWidth) * bm.bmHeight, 0);
  BITMAPINFO header = {};
  header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  header.bmiHeader.biWidth = bm.bmWidth;
  header.bmiHeader.biHeight = -bm.bmHeight;
  header.bmiHeader.biPlanes = 1;
  header.bmiHeader.biBitCount = 32;
  header.bmiHeader.biCompression = BI_RGB;
  HDC screen = GetDC(nullptr);
  const int lines =
      GetDIBits(screen, bitmap, 0, static_cast<UINT>(bm.bmHeight), pixels->data(), &header, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  for (uint32_t& p : *pixels) p &= 0x00FFFFFF;
  return lines == bm.bmHeight;
}

}  // namespace

using namespace platform::win32;

HICON WINAPI CreateIconIndirect(PICONINFO info) {
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto image = std::make_unique<IconImage>();
  int maskWidth = 0, maskHeight = 0;
  if (!ReadPixels(info->hbmMask, &maskWidth, &maskHeight, &image->mask_pixels)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The mask is one bit a pixel: any colour but black is a set bit.
  for (uint32_t& p : image->mask_pixels) p = p ? 0x00FFFFFF : 0;
  int height = maskHeight / 2;
  if (info->hbmColor) {
    int colorWidth = 0, colorHeight = 0;
    if (!ReadPixels(info->hbmColor, &colorWidth, &colorHeight, &image->color_pixels) || colorWidth != maskWidth ||
        colorHeight != maskHeight) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    height = maskHeight;
  }
  if (height <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  image->width = maskWidth;
  image->height = height;
  image->mask_height = maskHeight;
  image->hot_x = info->fIcon ? maskWidth / 2 : static_cast<int>(info->xHotspot);
  image->hot_y = info->fIcon ? height / 2 : static_cast<int>(info->yHotspot);
  // The picture: opaque where the AND mask is clear; a monochrome image is
  // white where its XOR mask is set (screen-inverting pixels are not drawn).
  image->own_argb.assign(static_cast<size_t>(maskWidth) * height, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < maskWidth; ++x) {
      const size_t i = static_cast<size_t>(y) * maskWidth + x;
      if (image->mask_pixels[i]) continue;
      const uint32_t color = info->hbmColor ? image->color_pixels[i] : image->mask_pixels[i + static_cast<size_t>(height) * maskWidth];
      image->own_argb[i] = 0xFF000000u | color;
    }
  image->argb = image->own_argb.data();
  return AddIconImage(std::move(image));
}
