/*
 * Lets a frame's tiles be shaded in a small per-thread buffer, and lets a tile's depth stay
 * unwritten while it is one value. KeptTarget offsets the buffer's pointers so that frame
 * coordinates work on it, and WriteBack copies the area out afterwards. UniformDepth holds one
 * value and one flag a tile for a single depth buffer: BeginFlush picks the buffer, Keep sets a
 * tile's flag, and Resolve fills or drops it before the tile is used again.
 */
#include "d3d8/raster/tile_store.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace platform::d3d8::raster {
namespace {

struct TileStore {
  alignas(64) uint32_t color[kTile * kTile];
  alignas(64) float depth[kTile * kTile];
};

// Allocated at a thread's first call and reused after that, so it still holds the previous tile's
// pixels, and two kept targets on one thread share the same memory.
TileStore& ThreadTileStore() {
  thread_local std::unique_ptr<TileStore> store;
  if (!store) store = std::make_unique<TileStore>();
  return *store;
}

// Copies n bytes (a multiple of 4); streamed: by stores around the caches.
void CopyRow(uint8_t* dst, const uint8_t* src, size_t n, bool streamed) {
  if (!streamed) {
    std::memcpy(dst, src, n);
    return;
  }
  auto word = [](const uint8_t* p) {
    int v;
    std::memcpy(&v, p, 4);
    return v;
  };
  // _mm_stream_si128 needs a 16-byte aligned destination, so single words go first: an address
  // ending in 8 takes two of them. The source may stay unaligned.
  for (; n >= 4 && (reinterpret_cast<uintptr_t>(dst) & 15); n -= 4, dst += 4, src += 4)
    _mm_stream_si32(reinterpret_cast<int*>(dst), word(src));
  for (; n >= 16; n -= 16, dst += 16, src += 16)
    _mm_stream_si128(reinterpret_cast<__m128i*>(dst), _mm_loadu_si128(reinterpret_cast<const __m128i*>(src)));
  for (; n >= 4; n -= 4, dst += 4, src += 4) _mm_stream_si32(reinterpret_cast<int*>(dst), word(src));
}

// n bytes (a multiple of 4) of the 32-bit value v, by stores around the caches.
void FillRow(uint8_t* dst, uint32_t v, size_t n) {
  for (; n >= 4 && (reinterpret_cast<uintptr_t>(dst) & 15); n -= 4, dst += 4)
    _mm_stream_si32(reinterpret_cast<int*>(dst), (int)v);
  const __m128i vv = _mm_set1_epi32((int)v);
  for (; n >= 16; n -= 16, dst += 16) _mm_stream_si128(reinterpret_cast<__m128i*>(dst), vv);
  for (; n >= 4; n -= 4, dst += 4) _mm_stream_si32(reinterpret_cast<int*>(dst), (int)v);
}

constexpr uint32_t kBehind = 0x7F95EED5u;  // a signalling NaN

// The mark is compared as bits because a NaN never equals itself as a float.
uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

}  // namespace

Target KeptTarget(const Target& real, const Rect& area) {
  TileStore& store = ThreadTileStore();
  Target t = real;
  // For an area starting at (128, 64) the origin is 64 * 64 + 128 = 4224 pixels; row 64 at 64
  // pixels a row plus column 128 adds the same 4224, which lands on the store's first pixel.
  const size_t origin = (size_t)area.y0 * kTile + (size_t)area.x0;
  t.color = reinterpret_cast<uint8_t*>(store.color) - origin * 4;
  t.pitch = kTile * 4;
  t.depth = real.depth ? store.depth - origin : nullptr;
  t.stencil = nullptr;
  t.width = kTile;
  return t;
}

void WriteBack(const Target& kept, const Target& real, const Rect& area, bool depth, bool streamed) {
  const size_t w = (size_t)(area.x1 - area.x0);
  for (int y = area.y0; y < area.y1; ++y) {
    // The same x and y address both sides, but each with its own pitch; depth rows step by width,
    // in floats.
    CopyRow(real.color + (size_t)y * real.pitch + (size_t)area.x0 * 4,
            kept.color + (size_t)y * kept.pitch + (size_t)area.x0 * 4, w * 4, streamed);
    if (depth && real.depth)
      CopyRow(reinterpret_cast<uint8_t*>(real.depth + (size_t)y * real.width + (size_t)area.x0),
              reinterpret_cast<const uint8_t*>(kept.depth + (size_t)y * kept.width + (size_t)area.x0), w * 4,
              streamed);
  }
}

void StreamClear(const Target& real, const Rect& area, uint32_t pixel, const float* z) {
  const size_t w = (size_t)(area.x1 - area.x0);
  uint32_t zbits = 0;
  if (z) std::memcpy(&zbits, z, 4);
  for (int y = area.y0; y < area.y1; ++y) {
    FillRow(real.color + (size_t)y * real.pitch + (size_t)area.x0 * 4, pixel, w * 4);
    if (z && real.depth)
      FillRow(reinterpret_cast<uint8_t*>(real.depth + (size_t)y * real.width + (size_t)area.x0), zbits, w * 4);
  }
}

bool UniformDepth::Index(int tx, int ty, size_t* i) const {
  // On false, *i is left unset.
  if (tx < 0 || ty < 0 || tx >= tiles_x_ || ty >= tiles_y_) return false;
  *i = (size_t)ty * (size_t)tiles_x_ + (size_t)tx;
  return true;
}

Rect UniformDepth::Area(int tx, int ty) const {
  // Tiles at the right and bottom edges are cut short: in a buffer 100 wide, tile 1 covers x from
  // 64 to 100.
  return {tx * kTile, ty * kTile, std::min((tx + 1) * kTile, (int)width_), std::min((ty + 1) * kTile, (int)height_)};
}

void UniformDepth::Bring(size_t i, const Rect& a) {
  // The flag goes down even when the mark is missing, since the kept value then belongs to a
  // buffer that is gone.
  behind_[i] = 0;
  float* d = depth_;
  if (Bits(d[(size_t)a.y0 * width_ + (size_t)a.x0]) != kBehind) return;  // another buffer now
  for (int y = a.y0; y < a.y1; ++y) std::fill_n(d + (size_t)y * width_ + (size_t)a.x0, a.x1 - a.x0, z_[i]);
}

void UniformDepth::ResolveAll() {
  for (int ty = 0; ty < tiles_y_; ++ty)
    for (int tx = 0; tx < tiles_x_; ++tx) {
      size_t i = (size_t)ty * (size_t)tiles_x_ + (size_t)tx;
      if (behind_[i]) Bring(i, Area(tx, ty));
    }
}

void UniformDepth::BeginFlush(const Target* frame, bool held_in_use) {
  in_use_ = held_in_use;
  keeping_ = false;
  if (!frame || !frame->depth) return;
  // Flags survive here, so values kept by earlier flushes remain pending.
  if (frame->depth == depth_ && frame->width == width_ && frame->height == height_) {
    keeping_ = true;
    return;
  }
  if (std::find(behind_.begin(), behind_.end(), 1) != behind_.end()) {
    // The held buffer may be read by a later flush, and may be gone by now:
    // it is left as it is unless this flush uses it.
    if (!in_use_) return;
    // Must come before the members below change, as it fills through the old pointer, width and
    // tile counts.
    ResolveAll();
  }
  depth_ = frame->depth;
  width_ = frame->width;
  height_ = frame->height;
  // Rounds up, so a partial tile counts: 100 pixels give 163 / 64 = 2.
  tiles_x_ = (int)((width_ + kTile - 1) / kTile);
  tiles_y_ = (int)((height_ + kTile - 1) / kTile);
  z_.assign((size_t)tiles_x_ * tiles_y_, 0.0f);
  behind_.assign((size_t)tiles_x_ * tiles_y_, 0);
  in_use_ = true;
  keeping_ = true;
}

void UniformDepth::Resolve(int tx, int ty, const Target* opened) {
  size_t i;
  if (!in_use_ || !Index(tx, ty, &i) || !behind_[i]) return;
  if (opened && opened->depth == depth_ && opened->width == width_ && opened->height == height_) {
    behind_[i] = 0;  // the clear writes all of it
    return;
  }
  Bring(i, Area(tx, ty));
}

bool UniformDepth::Keep(const Target& real, const Rect& area, int tx, int ty, float z) {
  size_t i;
  if (!keeping_ || real.depth != depth_ || !Index(tx, ty, &i)) return false;
  const Rect a = Area(tx, ty);
  // Only a whole tile can be left behind, because Bring later fills all of it with the one value.
  if (a.x0 != area.x0 || a.y0 != area.y0 || a.x1 != area.x1 || a.y1 != area.y1) return false;
  // Only the first pixel is written; the rest stays stale until Bring. Copying bytes keeps the
  // signalling NaN's exact bits.
  std::memcpy(depth_ + (size_t)a.y0 * width_ + (size_t)a.x0, &kBehind, 4);
  z_[i] = z;
  behind_[i] = 1;
  return true;
}

}  // namespace platform::d3d8::raster
