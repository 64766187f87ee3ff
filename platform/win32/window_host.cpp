/*
 * Moves finished frames into a window and reads its client pixels back, by two routes.
 * PresentToWindow scales a frame into the window's own pixel buffer and flushes it. PresentRows
 * instead hands out rows to fill, in the backend's frame image when there is one, and
 * ShowPresentedRows must follow to show them. After the second route the buffer is behind the
 * display, which image_top and image_rows record until CatchUpPixels reads those rows back. The
 * rest switches full screen and reports display modes.
 */
#include "win32/window_host.h"

#include <algorithm>

#include "backend/video.h"
#include "win32/menu_state.h"
#include "win32/window_state.h"

namespace platform::win32 {

void SetWindowFullScreenRecord(Window& w, bool full);

bool PresentToWindow(HWND hWnd, const uint32_t* pixels, int width, int height, int pitch) {
  Window* w = FindWindowRecord(hWnd);
  // The pitch counts pixels, not bytes, so a pitch below the width would make rows overlap.
  if (!w || !pixels || width <= 0 || height <= 0 || pitch < width) return false;
  int cw = ClientWidth(*w), ch = ClientHeight(*w);
  int top = MenuBarHeight(*w);
  if (cw <= 0 || ch <= 0 || w->pixels.empty()) return true;
  // Must come before the rows are written: a read-back left pending would later put the older
  // frame over this one.
  CatchUpPixels(*w);
  for (int y = 0; y < ch && top + y < w->pixels_h; ++y) {
    // Picks the nearest source row: a 240-row image in a 480-row client area uses source row 50
    // for y = 101. The product is taken in 64 bits so that it cannot overflow.
    const uint32_t* src = pixels + static_cast<size_t>(static_cast<int64_t>(y) * height / ch) * pitch;
    uint32_t* dst = &w->pixels[static_cast<size_t>(top + y) * w->pixels_w];
    if (cw == width) {
      std::copy(src, src + std::min(width, w->pixels_w), dst);
    } else {
      for (int x = 0; x < cw && x < w->pixels_w; ++x)
        dst[x] = src[static_cast<int64_t>(x) * width / cw] & 0xFFFFFF;
    }
  }
  FlushPixels(*w);
  return true;
}

namespace {
// The window whose frame image PresentRows handed out, to be shown.
HWND g_image_window = nullptr;
}  // namespace

bool PresentRows(HWND hWnd, int width, int height, uint32_t** rows, int* pitch) {
  Window* w = FindWindowRecord(hWnd);
  if (!w || width <= 0 || height <= 0) return false;
  const int top = MenuBarHeight(*w), pw = w->pixels_w, ph = w->pixels_h;
  // The buffer's width must match as well, since its rows are handed out with that width as the
  // pitch.
  if (ClientWidth(*w) != width || ClientHeight(*w) != height || pw != width || top + height > ph) return false;
  *pitch = pw;
  // Forgets an image handed out earlier, so that ShowPresentedRows flushes the buffer if this call
  // ends up giving out the window's own rows.
  g_image_window = nullptr;
  uint32_t* image = nullptr;
  if (w->backend_id && (w->style & WS_VISIBLE)) {
    if (HasMenuBar(*w)) PaintMenuBar(*w);
    image = backend::GetVideo().FrameImage(w->backend_id, pw, ph);
  }
  // Rows of an earlier frame that the new one does not replace are read
  // back first (rare: the menu bar came or went, the window was hidden).
  if (!image || w->image_top != top || w->image_rows != height) CatchUpPixels(*w);
  if (!image) {
    *rows = &w->pixels[static_cast<size_t>(top) * pw];
    return true;
  }
  // The frame goes to the display only: the window's own pixels catch up
  // when they are next needed, which a running game never does. The rows
  // it does not cover (the menu bar) come from them.
  const size_t below = static_cast<size_t>(top + height) * pw, all = static_cast<size_t>(ph) * pw;
  std::copy(w->pixels.data(), w->pixels.data() + static_cast<size_t>(top) * pw, image);
  std::copy(w->pixels.data() + below, w->pixels.data() + all, image + below);
  *rows = image + static_cast<size_t>(top) * pw;
  // From here these rows exist only in the frame image; a nonzero image_rows is what makes
  // CatchUpPixels fetch them.
  w->image_top = top;
  w->image_rows = height;
  g_image_window = hWnd;
  return true;
}

void ShowPresentedRows(HWND hWnd) {
  Window* w = FindWindowRecord(hWnd);
  if (!w) return;
  if (g_image_window == hWnd) {
    g_image_window = nullptr;
    backend::GetVideo().ShowFrameImage(w->backend_id);
  } else {
    FlushPixels(*w);
  }
}

void CatchUpPixels(Window& w) {
  if (!w.image_rows) return;
  const int y0 = w.image_top, y1 = w.image_top + w.image_rows;
  // Cleared before the conditions are tested, so a frame that no longer fits the buffer, or whose
  // backend window is gone, is dropped and not tried again.
  w.image_rows = 0;
  if (w.backend_id && !w.pixels.empty() && y1 <= w.pixels_h)
    backend::GetVideo().ReadFrameImage(w.backend_id, w.pixels.data(), w.pixels_w, w.pixels_h, y0, y1);
}

std::vector<uint32_t> ClientPixels(HWND hWnd, int* width, int* height) {
  std::vector<uint32_t> out;
  Window* w = FindWindowRecord(hWnd);
  if (w) CatchUpPixels(*w);
  int cw = w ? ClientWidth(*w) : 0, ch = w ? ClientHeight(*w) : 0;
  if (width) *width = cw;
  if (height) *height = ch;
  if (!w || w->pixels.empty()) return out;
  int top = MenuBarHeight(*w);
  out.reserve(static_cast<size_t>(cw) * ch);
  for (int y = 0; y < ch; ++y)
    for (int x = 0; x < cw; ++x) out.push_back(w->pixels[static_cast<size_t>(top + y) * w->pixels_w + x]);
  return out;
}

bool SetWindowFullScreen(HWND hWnd, bool full) {
  Window* w = FindWindowRecord(hWnd);
  // Child windows are refused, as they have no backend window of their own to enlarge.
  if (!w || w->parent) return false;
  SetWindowFullScreenRecord(*w, full);
  return true;
}

bool IsWindowFullScreen(HWND hWnd) {
  Window* w = FindWindowRecord(hWnd);
  return w && w->full_screen;
}

DisplayModeInfo DesktopDisplayMode() {
  backend::DisplayMode m;
  backend::GetVideo().DesktopMode(&m);
  return {m.width, m.height, m.refresh, m.bits};
}

std::vector<DisplayModeInfo> DisplayModeList() {
  std::vector<DisplayModeInfo> out;
  for (const auto& m : backend::GetVideo().DisplayModes()) out.push_back({m.width, m.height, m.refresh, m.bits});
  return out;
}

}  // namespace platform::win32
