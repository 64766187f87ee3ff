// Draws batches of screen-space triangles. The threaded renderer (the HAL
// device) cuts the target into tiles and shades them on worker threads; the
// single-threaded one (the REF device) shades the same pixels in the calling
// thread. Each pixel sees the triangles in submission order either way, so
// both give the same image.
#pragma once

#include <memory>
#include <vector>

#include "d3d8/raster/raster.h"

namespace d3d8::raster {

class TilePool;

class Renderer {
 public:
  explicit Renderer(bool threaded);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Triangles given by three vertex indices each.
  void DrawTriangles(const PixelState& state, const Vertex* vertices, const uint32_t* indices, size_t triangles);
  // Lines given by two vertex indices each; points by one.
  void DrawLines(const PixelState& state, const Vertex* vertices, const uint32_t* indices, size_t lines);
  void DrawPoints(const PixelState& state, const Vertex* vertices, const uint32_t* indices, size_t points);
  // Fills the rectangles (all of the scissor when none) of the colour target
  // and/or the depth buffer.
  void Clear(const Target& target, const Rect& scissor, const D3DRECT* rects, DWORD count, bool color,
             uint32_t argb, bool depth, float z, bool stencil = false, uint8_t s = 0);

  bool threaded() const { return pool_ != nullptr; }

 private:
  std::unique_ptr<TilePool> pool_;
};

}  // namespace d3d8::raster
