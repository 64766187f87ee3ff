// GDI objects and device contexts, shared by the drawing calls.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace platform::backend {
class FontFace;
}

namespace platform::win32 {

enum class GdiKind { kBitmap, kFont, kBrush };

struct GdiObject {
  GdiKind kind;
  bool stock = false;
  int selected = 0;   // DCs holding it
  bool deleted = false;
  // Bitmap: 32 bits per pixel, width x height, rows top-down in memory when
  // top_down, else bottom-up.
  int width = 0, height = 0;
  bool top_down = true;
  std::vector<uint32_t> own_pixels;
  uint32_t* pixels = nullptr;
  int bits_per_pixel = 32;
  // Font.
  std::string face_name;
  int height_request = 0;
  int weight = FW_NORMAL;
  bool italic = false;
  std::shared_ptr<backend::FontFace> face;
  // Brush.
  COLORREF color = 0;
  bool null_brush = false;
};

// A rectangle of 32-bit pixels to draw into.
struct Surface {
  uint32_t* base = nullptr;
  int width = 0, height = 0;
  bool top_down = true;
  uint32_t* Row(int y) const {
    return base + static_cast<size_t>(top_down ? y : height - 1 - y) * width;
  }
  bool valid() const { return base && width > 0 && height > 0; }
};

struct DeviceContext {
  enum Kind { kMemory, kWindow, kScreen } kind = kMemory;
  HWND window = nullptr;
  HGDIOBJ bitmap = nullptr;  // selected bitmap (memory DCs)
  HGDIOBJ font = nullptr;
  HGDIOBJ brush = nullptr;
  COLORREF text_color = 0x000000;
  COLORREF bk_color = 0xFFFFFF;
  int bk_mode = OPAQUE;
  UINT text_align = TA_TOP | TA_LEFT;
  int map_mode = MM_TEXT;
  POINT current = {0, 0};
};

GdiObject* FindGdiObject(HGDIOBJ h);
DeviceContext* FindDC(HDC dc);
// Where the DC draws; invalid when it has nothing to draw into.
Surface DCSurface(DeviceContext& dc);
// Shows a window DC's drawing on the display.
void DCChanged(DeviceContext& dc);
// The font selected into the DC, or the system font.
GdiObject* DCFont(DeviceContext& dc);

// 0x00RRGGBB for a COLORREF (0x00BBGGRR).
inline uint32_t PixelFromColor(COLORREF c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
// The pixel a class background brush paints (white when there is none).
uint32_t BrushPixel(HBRUSH brush);

}  // namespace platform::win32
