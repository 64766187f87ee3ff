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
#include "d3d8/raster/tile_store.h"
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

// Work that makes a batch's vertices and indices later, on a worker thread:
// a draw hands its primitives over while the calling thread goes on.
class BatchMaker {
 public:
  // Fills the lists (which come with unspecified contents and room) as a
  // draw in the pixel state would hand them to Renderer::Draw.
  virtual void Make(const PixelState& state, VertexList& vertices, IndexList& indices) = 0;

 protected:
  ~BatchMaker() = default;
};

class Renderer {
 public:
  explicit Renderer(bool threaded);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // The state of the batch the next Draw, DrawLater or Clear makes, reset:
  // filled in place and handed to Draw or DrawLater, it is not copied.
  PixelState& NextState();
  // Primitives given by three (triangles), two (lines) or one (points)
  // vertex indices each. The state's textures must stay unchanged until the
  // next Flush. The vectors are taken; they come back with unspecified
  // contents and the room of an earlier frame's batch, so that a frame
  // allocates nothing once the frames before it have sized the storage.
  void Draw(Primitive kind, const PixelState& state, VertexList& vertices, IndexList& indices);
  // The same, with the primitives made by the maker: on a worker thread when
  // threaded (the maker must then live, unchanged, until the next Flush),
  // else at once.
  void DrawLater(Primitive kind, const PixelState& state, BatchMaker& maker);
  // Shades everything drawn so far.
  void Flush();
  // How many flushes have run: makers handed to DrawLater before the count
  // moved are free again.
  unsigned long flushes() const { return flushes_; }
  // Fills the rectangles (all of the scissor when none) of the colour target,
  // the depth buffer and the stencil. The threaded renderer keeps the clear
  // with the frame's batches, so that each tile is cleared by the thread that
  // shades it, just before it does.
  void Clear(const Target& target, const Rect& scissor, const D3DRECT* rects, DWORD count, bool color,
             uint32_t argb, bool depth, float z, bool stencil = false, uint8_t s = 0);

  bool threaded() const { return pool_ != nullptr; }

 private:
  // A frame's batch; its storage is kept from frame to frame.
  struct Batch {
    Primitive kind;
    PixelState state;
    BatchMaker* maker;  // still to make the primitives, or null
    Pipeline pipeline;  // triangles'
    VertexList vertices;
    IndexList indices;
    size_t count;
    std::vector<Rect> rects;  // a clear's, within the scissor
    ClearValues clear;
    // Solid triangles', made before they are binned.
    std::vector<TriangleSetup, UninitializedAllocator<TriangleSetup>> setups;
    std::vector<Rect, UninitializedAllocator<Rect>> bounds;  // each primitive's pixels, empty when culled
    // The primitives touching each tile of the batch's own grid (tiles_x by
    // tiles_y from the origin, the scissor's extent): tile t's are
    // bin_items[bin_first[t] .. bin_first[t + 1]).
    int tiles_x, tiles_y;
    std::vector<uint32_t> bin_first, bin_fill;
    std::vector<uint32_t, UninitializedAllocator<uint32_t>> bin_items;
    long pixels;  // the bounds' area
  };
  Batch& NextBatch(Primitive kind, const PixelState& state);
  // Makes the batch's primitives when a maker is to, then sets up, bounds
  // and bins them: on a worker for the threaded renderer.
  static void Prepare(void* batch);
  static void SetUp(Batch& b);
  static void Bin(Batch& b);
  static void ClearRect(const Target& t, const Rect& r, const ClearValues& v);
  // Into `target`: the batch's, or a tile's copy of its colour and depth.
  static void Shade(const Batch& b, size_t primitive, const Rect& clip, const Target& target);
  static bool OpensKeptTile(const Batch& b, size_t primitive, const Rect& tile, Rect* area);
  static bool Keepable(const Batch& b, const Target& kept_of);
  // The primitives of the tile at (tx, ty), in order.
  void ShadeTile(int tx, int ty);
  // Sets up a solid triangle on the way; its setups must have room.
  static Rect Bounds(Batch& b, size_t primitive);

  TilePool* pool_;  // the process's, or null on the calling thread only
  // The frame's batches (the first used_), and the storage of those of
  // earlier frames beyond them.
  std::vector<std::unique_ptr<Batch>> batches_;
  size_t used_ = 0;
  unsigned long flushes_ = 0;
  UniformDepth uniform_depth_;
};

}  // namespace platform::d3d8::raster
