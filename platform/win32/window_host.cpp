#include "win32/window_host.h"

#include <algorithm>

#include "backend/video.h"
#include "win32/window_state.h"

namespace platform::win32 {

void SetWindowFullScreenRecord(Window& w, bool full);

bool PresentToWindow(HWND hWnd, const uint32_t* pixels, int width, int height, int pitch) {
  Window* w = FindWindowRecord(hWnd);
  if (!w || !pixels || width <= 0 || height <= 0 || pitch < width) return false;
  int cw = ClientWidth(*w), ch = ClientHeight(*w);
  int top = MenuBarHeight(*w);
  if (cw <= 0 || ch <= 0 || w->pixels.empty()) return true;
  for (int y = 0; y < ch && top + y < w->pixels_h; ++y) {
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

std::vector<uint32_t> ClientPixels(HWND hWnd, int* width, int* height) {
  std::vector<uint32_t> out;
  Window* w = FindWindowRecord(hWnd);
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
