// The mouse cursor: its shape, visibility, position and clipping.
#include <algorithm>
#include <vector>

#include "backend/video.h"
#include "win32/input_state.h"
#include "win32/resource_state.h"
#include "win32/window_state.h"

namespace platform::win32 {
HBITMAP MakeBitmapFromPixels(int width, int height, const std::vector<uint32_t>& pixels, int bits_per_pixel = 1);
}

namespace {
HCURSOR g_cursor = nullptr;
// Shows and hides are counted, and the cursor can be seen only at 0 or above: after two hides it
// takes two shows to bring it back.
int g_show_count = 0;
bool g_clipped = false;
RECT g_clip = {0, 0, 0, 0};
HWND g_capture = nullptr;

// The right and bottom edges lie outside the area, so a clip from 0 to 640 allows x from 0 to 639.
// The max keeps the upper bound from falling below the lower, which std::clamp requires; an empty
// rectangle pins the point to its left top corner.
POINT Clamp(POINT p) {
  if (!g_clipped) return p;
  p.x = std::clamp<LONG>(p.x, g_clip.left, std::max(g_clip.left, g_clip.right - 1));
  p.y = std::clamp<LONG>(p.y, g_clip.top, std::max(g_clip.top, g_clip.bottom - 1));
  return p;
}
}  // namespace

using namespace platform::win32;

HCURSOR WINAPI SetCursor(HCURSOR cursor) {
  HCURSOR old = g_cursor;
  g_cursor = cursor;
  // Visibility needs both a shape and a count of at least 0. ShowCursor makes the same test, so
  // the two calls may come in either order.
  platform::backend::GetVideo().SetCursorVisible(cursor != nullptr && g_show_count >= 0);
  return old;
}

HCURSOR WINAPI GetCursor() { return g_cursor; }

int WINAPI ShowCursor(BOOL show) {
  g_show_count += show ? 1 : -1;
  platform::backend::GetVideo().SetCursorVisible(g_show_count >= 0 && g_cursor != nullptr);
  return g_show_count;
}

BOOL WINAPI ClipCursor(const RECT* rect) {
  g_clipped = rect != nullptr;
  // The pointer is not moved here; the limits take effect when a position is next read or set.
  if (rect) g_clip = *rect;
  return TRUE;
}

BOOL WINAPI GetClipCursor(LPRECT rect) {
  if (!rect) return FALSE;
  if (g_clipped) {
    *rect = g_clip;
  } else {
    *rect = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  }
  return TRUE;
}

BOOL WINAPI GetCursorPos(LPPOINT point) {
  if (!point) return FALSE;
  int x = 0, y = 0;
  // Where the window system cannot tell, the last position its events gave.
  *point = Clamp(platform::backend::GetVideo().GetMouse(&x, &y) ? POINT{x, y} : CursorPosition());
  return TRUE;
}

BOOL WINAPI SetCursorPos(int x, int y) {
  // Clamped first, so the stored position and the warped pointer agree.
  POINT p = Clamp(POINT{x, y});
  SetCursorPosition(p);
  platform::backend::GetVideo().WarpMouse(p.x, p.y);
  return TRUE;
}

// Each successful call makes new bitmaps, which the caller must delete, as Win32 requires.
BOOL WINAPI GetIconInfo(HICON icon, PICONINFO info) {
  const IconImage* image = FindIconImage(icon);
  if (!image || !info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int w = image->width, h = image->height;
  if (image->made) {
    // The bitmaps it was made from, as they were.
    info->fIcon = FALSE;
    info->xHotspot = static_cast<DWORD>(image->hot_x);
    info->yHotspot = static_cast<DWORD>(image->hot_y);
    info->hbmMask = MakeBitmapFromPixels(w, image->mask_height, image->mask_pixels);
    info->hbmColor = image->color_pixels.empty() ? nullptr : MakeBitmapFromPixels(w, h, image->color_pixels, 32);
    return TRUE;
  }
  // Monochrome form: AND mask above the XOR mask, each h rows; clear AND bits
  // are drawn, set XOR bits are white.
  std::vector<uint32_t> mask(static_cast<size_t>(w) * h * 2, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t px = image->argb[y * w + x];
      bool opaque = (px >> 24) >= 0x80;
      bool white = (px & 0xFFFFFF) >= 0x808080;
      // A transparent pixel sets the AND bit and clears the XOR bit, which leaves the screen as it
      // is. An opaque one clears the AND bit, and its XOR bit chooses white or black. In a 32 by
      // 32 image, row 3 has its AND bits in mask row 3 and its XOR bits in row 35.
      mask[static_cast<size_t>(y) * w + x] = opaque ? 0x000000 : 0xFFFFFF;
      mask[static_cast<size_t>(y + h) * w + x] = opaque && white ? 0xFFFFFF : 0x000000;
    }
  info->fIcon = FALSE;
  info->xHotspot = static_cast<DWORD>(image->hot_x);
  info->yHotspot = static_cast<DWORD>(image->hot_y);
  info->hbmMask = MakeBitmapFromPixels(w, h * 2, mask);
  info->hbmColor = nullptr;
  return TRUE;
}

HWND WINAPI SetCapture(HWND hWnd) {
  HWND old = g_capture;
  // A handle that is not a window ends the capture instead of keeping the old one.
  g_capture = IsWindow(hWnd) ? hWnd : nullptr;
  return old;
}

BOOL WINAPI ReleaseCapture() {
  g_capture = nullptr;
  return TRUE;
}

// Tested on each read, because the window may have been destroyed since it took the capture.
HWND WINAPI GetCapture() { return IsWindow(g_capture) ? g_capture : nullptr; }
