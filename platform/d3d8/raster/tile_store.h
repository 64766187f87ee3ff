// Where a threaded frame's tiles keep their colour and depth.
//
// A frame's buffers are larger than the caches, and a clear in place has the
// processor read every line it then overwrites. So a tile that opens with a
// clear is cleared and shaded in a store of the thread's own, in the nearest
// cache, and written out once by stores that go around the caches. A tile
// whose depth the frame leaves one value (the clear's: nothing drawn there
// writes depth) need not write its depth at all: the value is kept here, and
// the memory is brought up to date only when a later flush reads it.
#pragma once

#include <cstdint>
#include <vector>

#include "d3d8/raster/raster.h"

namespace platform::d3d8::raster {

constexpr int kTile = 64;  // pixels a side

// This thread's store as a target that takes real's coordinates over a
// tile's area: its colour and depth, without a stencil.
Target KeptTarget(const Target& real, const Rect& area);

// The kept area (and its depth, when `depth`) into the real target; streamed:
// by stores around the caches, which a fence must follow before the tile is
// done.
void WriteBack(const Target& kept, const Target& real, const Rect& area, bool depth, bool streamed);

// Fills the area with one pixel value (a 32-bit target) and, when z is not
// null, its depth with *z, by stores around the caches, as WriteBack.
void StreamClear(const Target& real, const Rect& area, uint32_t pixel, const float* z);

// The tiles of one depth buffer whose memory is behind: a flush left each
// one value, kept here. Only the renderer reads depth memory, and each tile
// of it is brought up to date before the renderer's next use of it.
//
// The memory of a tile left behind holds a mark in its first pixel (a
// signalling NaN, which no arithmetic and no clamp of a clear's value makes),
// so that a buffer freed while it was behind and another made at the same
// address are told apart: the new one has no mark. The held buffer's memory
// is touched only in a flush whose batches use it, when it is alive.
class UniformDepth {
 public:
  const float* buffer() const { return depth_; }
  // Main thread, before a flush's tiles. frame: the target of the flush's
  // first clear of colour and depth (or null), whose tiles may be left here;
  // held_in_use: a batch of the flush uses buffer().
  void BeginFlush(const Target* frame, bool held_in_use);
  // Before the tile at (tx, ty) is shaded: brings its memory up to date,
  // unless opened (the target whose clear of all its depth opens the tile)
  // is the held buffer's.
  void Resolve(int tx, int ty, const Target* opened);
  // After a kept tile of real whose depth is all z: whether it is left here
  // (and need not be written out).
  bool Keep(const Target& real, const Rect& area, int tx, int ty, float z);

 private:
  void ResolveAll();
  bool Index(int tx, int ty, size_t* i) const;
  Rect Area(int tx, int ty) const;
  void Bring(size_t i, const Rect& area);

  float* depth_ = nullptr;
  UINT width_ = 0, height_ = 0;  // the pitch is the width
  int tiles_x_ = 0, tiles_y_ = 0;
  std::vector<float> z_;
  std::vector<uint8_t> behind_;
  bool in_use_ = false;   // this flush may touch depth_
  bool keeping_ = false;  // this flush's tiles of depth_ may be left here
};

}  // namespace platform::d3d8::raster
