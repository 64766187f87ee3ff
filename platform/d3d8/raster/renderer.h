// Draws batches of screen-space primitives.
//
// The threaded renderer (the HAL device) keeps the batches of a frame and
// shades them when flushed: the target is cut into tiles, and worker threads
// shade the tiles, each going through the batches in submission order. The
// single-threaded renderer (the REF device) shades each batch at once on the
// calling thread. Every pixel sees the same primitives in the same order
// either way, so both give the same image.
#pragma once

#include <memory>
#include <vector>

#include "d3d8/raster/raster.h"

namespace platform::d3d8::raster {

class TilePool;

// How many flushes have run on worker threads, for the test layer.
long ThreadedFlushCount();

enum class Primitive { kTriangles, kLines, kPoints };

class Renderer {
 public:
  explicit Renderer(bool threaded);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Primitives given by three (triangles), two (lines) or one (points)
  // vertex indices each. The state's textures must stay unchanged until the
  // next Flush.
  void Draw(Primitive kind, const PixelState& state, std::vector<Vertex> vertices, std::vector<uint32_t> indices);
  // Shades everything drawn so far.
  void Flush();
  // Fills the rectangles (all of the scissor when none) of the colour target,
  // the depth buffer and the stencil; flushes first.
  void Clear(const Target& target, const Rect& scissor, const D3DRECT* rects, DWORD count, bool color,
             uint32_t argb, bool depth, float z, bool stencil = false, uint8_t s = 0);

  bool threaded() const { return pool_ != nullptr; }

 private:
  struct Batch {
    Primitive kind;
    PixelState state;
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
    size_t count;
  };
  static void Shade(const Batch& b, size_t primitive, const Rect& clip);
  static Rect Bounds(const Batch& b, size_t primitive);

  TilePool* pool_;  // the process's, or null on the calling thread only
  std::vector<Batch> queue_;
};

}  // namespace platform::d3d8::raster
