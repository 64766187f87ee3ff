#include "d3d8/raster/renderer.h"

#include <algorithm>

#include "d3d8/format.h"

namespace d3d8::raster {

class TilePool {};

Renderer::Renderer(bool) {}
Renderer::~Renderer() = default;

void Renderer::DrawTriangles(const PixelState&, const Vertex*, const uint32_t*, size_t) {}

void Renderer::Clear(const Target& t, const Rect& scissor, const D3DRECT* rects, DWORD count, bool color,
                     uint32_t argb, bool depth, float z) {
  D3DRECT whole{scissor.x0, scissor.y0, scissor.x1, scissor.y1};
  if (count == 0) {
    rects = &whole;
    count = 1;
  }
  UINT bpp = BytesPerPixel(t.format);
  uint8_t px[4];
  WritePixel(t.format, argb, px);
  for (DWORD i = 0; i < count; ++i) {
    int x0 = std::max<int>(rects[i].x1, scissor.x0), x1 = std::min<int>(rects[i].x2, scissor.x1);
    int y0 = std::max<int>(rects[i].y1, scissor.y0), y1 = std::min<int>(rects[i].y2, scissor.y1);
    for (int y = y0; y < y1; ++y) {
      if (color) {
        uint8_t* row = t.color + (size_t)y * t.pitch;
        for (int x = x0; x < x1; ++x)
          for (UINT b = 0; b < bpp; ++b) row[(size_t)x * bpp + b] = px[b];
      }
      if (depth && t.depth) std::fill(t.depth + (size_t)y * t.width + x0, t.depth + (size_t)y * t.width + x1, z);
    }
  }
}

}  // namespace d3d8::raster
