#include "d3d8/raster/tile_store.h"

#include <emmintrin.h>

#include <cstring>
#include <memory>

namespace platform::d3d8::raster {
namespace {

struct TileStore {
  alignas(64) uint32_t color[kTile * kTile];
  alignas(64) float depth[kTile * kTile];
};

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
  for (; n >= 4 && (reinterpret_cast<uintptr_t>(dst) & 15); n -= 4, dst += 4, src += 4)
    _mm_stream_si32(reinterpret_cast<int*>(dst), word(src));
  for (; n >= 16; n -= 16, dst += 16, src += 16)
    _mm_stream_si128(reinterpret_cast<__m128i*>(dst), _mm_loadu_si128(reinterpret_cast<const __m128i*>(src)));
  for (; n >= 4; n -= 4, dst += 4, src += 4) _mm_stream_si32(reinterpret_cast<int*>(dst), word(src));
}

}  // namespace

Target KeptTarget(const Target& real, const Rect& area) {
  TileStore& store = ThreadTileStore();
  Target t = real;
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
    CopyRow(real.color + (size_t)y * real.pitch + (size_t)area.x0 * 4,
            kept.color + (size_t)y * kept.pitch + (size_t)area.x0 * 4, w * 4, streamed);
    if (depth && real.depth)
      CopyRow(reinterpret_cast<uint8_t*>(real.depth + (size_t)y * real.width + (size_t)area.x0),
              reinterpret_cast<const uint8_t*>(kept.depth + (size_t)y * kept.width + (size_t)area.x0), w * 4,
              streamed);
  }
}

}  // namespace platform::d3d8::raster
