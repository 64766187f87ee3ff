#include "d3d8/raster/renderer.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "d3d8/format.h"
#include "d3d8/raster/line.h"
#include "d3d8/raster/tile_pool.h"
#include "d3d8/raster/triangle.h"

namespace d3d8::raster {
namespace {

constexpr int kTile = 64;
// Below this many covered pixels (bounding boxes) a batch is shaded on the
// calling thread: waking the workers costs more than it saves.
constexpr long kThreadedPixels = 16 * 1024;

Rect Intersect(const Rect& a, const Rect& b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

bool Empty(const Rect& r) { return r.x0 >= r.x1 || r.y0 >= r.y1; }

}  // namespace

Renderer::Renderer(bool threaded) {
  if (threaded) {
    unsigned n = std::thread::hardware_concurrency();
    n = n == 0 ? 3 : std::min(n, 16u) - 1;
    if (n > 0) pool_ = std::make_unique<TilePool>(n);
  }
}

Renderer::~Renderer() = default;

void Renderer::DrawTriangles(const PixelState& s, const Vertex* v, const uint32_t* idx, size_t count) {
  if (count == 0 || Empty(s.scissor)) return;
  if (s.fill == D3DFILL_WIREFRAME || s.fill == D3DFILL_POINT) {
    // Edges or corners of the triangles that survive culling, on this thread.
    for (size_t t = 0; t < count; ++t) {
      const Vertex* c[3] = {&v[idx[3 * t]], &v[idx[3 * t + 1]], &v[idx[3 * t + 2]]};
      float area = (c[1]->x - c[0]->x) * (c[2]->y - c[0]->y) - (c[2]->x - c[0]->x) * (c[1]->y - c[0]->y);
      if ((s.cull == D3DCULL_CCW && area < 0.0f) || (s.cull == D3DCULL_CW && area > 0.0f)) continue;
      for (int k = 0; k < 3; ++k) {
        if (s.fill == D3DFILL_POINT)
          RasterPoint(s, *c[k], s.scissor);
        else
          RasterLine(s, *c[k], *c[(k + 1) % 3], s.scissor, false);
      }
    }
    return;
  }
  if (!pool_) {
    for (size_t t = 0; t < count; ++t) RasterTriangle(s, v[idx[3 * t]], v[idx[3 * t + 1]], v[idx[3 * t + 2]], s.scissor);
    return;
  }
  // Bin the triangles into tiles over the scissor rectangle, keeping their
  // order, so every pixel sees them in submission order.
  const Rect& sc = s.scissor;
  int tiles_x = (sc.x1 - sc.x0 + kTile - 1) / kTile, tiles_y = (sc.y1 - sc.y0 + kTile - 1) / kTile;
  std::vector<std::vector<uint32_t>> bins((size_t)tiles_x * tiles_y);
  long pixels = 0;
  for (size_t t = 0; t < count; ++t) {
    Rect b = Intersect(TriangleBounds(s, v[idx[3 * t]], v[idx[3 * t + 1]], v[idx[3 * t + 2]]), sc);
    if (Empty(b)) continue;
    pixels += (long)(b.x1 - b.x0) * (b.y1 - b.y0);
    int tx0 = (b.x0 - sc.x0) / kTile, tx1 = (b.x1 - 1 - sc.x0) / kTile;
    int ty0 = (b.y0 - sc.y0) / kTile, ty1 = (b.y1 - 1 - sc.y0) / kTile;
    for (int ty = ty0; ty <= ty1; ++ty)
      for (int tx = tx0; tx <= tx1; ++tx) bins[(size_t)ty * tiles_x + tx].push_back((uint32_t)t);
  }
  auto shade_tile = [&](int i) {
    int tx = i % tiles_x, ty = i / tiles_x;
    Rect tile{sc.x0 + tx * kTile, sc.y0 + ty * kTile, 0, 0};
    tile.x1 = std::min(tile.x0 + kTile, sc.x1);
    tile.y1 = std::min(tile.y0 + kTile, sc.y1);
    for (uint32_t t : bins[(size_t)i]) RasterTriangle(s, v[idx[3 * t]], v[idx[3 * t + 1]], v[idx[3 * t + 2]], tile);
  };
  if (pixels < kThreadedPixels) {
    for (int i = 0; i < (int)bins.size(); ++i) shade_tile(i);
    return;
  }
  std::function<void(int)> job = shade_tile;
  pool_->Run((int)bins.size(), job);
}

void Renderer::DrawLines(const PixelState& s, const Vertex* v, const uint32_t* idx, size_t count) {
  for (size_t i = 0; i < count; ++i) RasterLine(s, v[idx[2 * i]], v[idx[2 * i + 1]], s.scissor, s.last_pixel);
}

void Renderer::DrawPoints(const PixelState& s, const Vertex* v, const uint32_t* idx, size_t count) {
  for (size_t i = 0; i < count; ++i) RasterPoint(s, v[idx[i]], s.scissor);
}

void Renderer::Clear(const Target& t, const Rect& scissor, const D3DRECT* rects, DWORD count, bool color,
                     uint32_t argb, bool depth, float z, bool stencil, uint8_t sv) {
  D3DRECT whole{scissor.x0, scissor.y0, scissor.x1, scissor.y1};
  if (count == 0) {
    rects = &whole;
    count = 1;
  }
  UINT bpp = BytesPerPixel(t.format);
  uint8_t px[4];
  WritePixel(t.format, argb, px);
  for (DWORD i = 0; i < count; ++i) {
    Rect r = Intersect({(int)rects[i].x1, (int)rects[i].y1, (int)rects[i].x2, (int)rects[i].y2}, scissor);
    if (Empty(r)) continue;
    auto clear_rows = [&](int y0, int y1) {
      for (int y = y0; y < y1; ++y) {
        if (color) {
          uint8_t* row = t.color + (size_t)y * t.pitch;
          if (bpp == 4) {
            uint32_t v;
            std::memcpy(&v, px, 4);
            std::fill(reinterpret_cast<uint32_t*>(row) + r.x0, reinterpret_cast<uint32_t*>(row) + r.x1, v);
          } else {
            for (int x = r.x0; x < r.x1; ++x) std::memcpy(row + (size_t)x * bpp, px, bpp);
          }
        }
        if (depth && t.depth) std::fill(t.depth + (size_t)y * t.width + r.x0, t.depth + (size_t)y * t.width + r.x1, z);
        if (stencil && t.stencil)
          std::fill(t.stencil + (size_t)y * t.width + r.x0, t.stencil + (size_t)y * t.width + r.x1, sv);
      }
    };
    int rows = r.y1 - r.y0;
    if (!pool_ || (long)rows * (r.x1 - r.x0) < kThreadedPixels) {
      clear_rows(r.y0, r.y1);
      continue;
    }
    int bands = (rows + kTile - 1) / kTile;
    std::function<void(int)> job = [&](int b) { clear_rows(r.y0 + b * kTile, std::min(r.y0 + (b + 1) * kTile, r.y1)); };
    pool_->Run(bands, job);
  }
}

}  // namespace d3d8::raster
