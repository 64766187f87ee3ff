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
#include "d3d8/raster/triangle.h"

namespace platform::d3d8::raster {

class TilePool;

// How many flushes have run on worker threads, for the test layer.
long ThreadedFlushCount();

enum class Primitive { kTriangles, kLines, kPoints, kClear };

// What a clear writes.
struct ClearValues {
  bool color = false;
  uint32_t argb = 0;
  bool depth = false;
  float z = 1.0f;
  bool stencil = false;
  uint8_t s = 0;
};

class Renderer {
 public:
  explicit Renderer(bool threaded);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Primitives given by three (triangles), two (lines) or one (points)
  // vertex indices each. The state's textures must stay unchanged until the
  // next Flush. The vectors are taken; they come back with unspecified
  // contents and the room of an earlier frame's batch, so that a frame
  // allocates nothing once the frames before it have sized the storage.
  void Draw(Primitive kind, const PixelState& state, VertexList& vertices, IndexList& indices);
  // Shades everything drawn so far.
  void Flush();
  // Fills the rectangles (all of the scissor when none) of the colour target,
  // the depth buffer and the stencil. The threaded renderer keeps the clear
  // with the frame's batches, so that each tile is cleared by the thread that
  // shades it, just before it does.
  void Clear(const Target& target, const Rect& scissor, const D3DRECT* rects, DWORD count, bool color,
             uint32_t argb, bool depth, float z, bool stencil = false, uint8_t s = 0);

  bool threaded() const { return pool_ != nullptr; }

 private:
  struct Batch {
    Primitive kind;
    PixelState state;
    Pipeline pipeline;  // triangles'
    VertexList vertices;
    IndexList indices;
    size_t count;
    std::vector<Rect> rects;  // a clear's, within the scissor
    ClearValues clear;
    std::vector<TriangleSetup> setups;  // solid triangles', made before they are binned
    std::vector<Rect> bounds;           // each primitive's pixels, empty when culled
  };
  // Every queued primitive's bounds (and set-up triangle).
  void SetUpAll();
  static void ClearRect(const Target& t, const Rect& r, const ClearValues& v);
  // Into `target`: the batch's, or a tile's copy of its colour and depth.
  static void Shade(const Batch& b, size_t primitive, const Rect& clip, const Target& target);
  static bool OpensKeptTile(const Batch& b, size_t primitive, const Rect& tile, Rect* area);
  static bool Keepable(const Batch& b, const Target& kept_of);
  // One tile's primitives, in order.
  static void ShadeTile(const std::vector<Batch>& queue, const std::vector<std::pair<uint32_t, uint32_t>>& bin,
                        const Rect& tile);
  // Sets up a solid triangle on the way; its setups must have room.
  static Rect Bounds(Batch& b, size_t primitive);

  TilePool* pool_;  // the process's, or null on the calling thread only
  std::vector<Batch> queue_;
  // The storage of the last frame's batches, for the next frame's.
  std::vector<VertexList> spare_vertices_;
  std::vector<IndexList> spare_indices_;
  // Per tile of the target, the (batch, primitive) pairs that touch it.
  std::vector<std::vector<std::pair<uint32_t, uint32_t>>> bins_;
};

}  // namespace platform::d3d8::raster
