#include "d3d8/raster/renderer.h"

#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>

#include "d3d8/format.h"
#include "d3d8/raster/line.h"
#include "d3d8/raster/tile_pool.h"
#include "d3d8/raster/triangle.h"

namespace platform::d3d8::raster {
namespace {

constexpr int kTile = 64;
// Below this many covered pixels (bounding boxes) a frame's batches are
// shaded on the calling thread: waking the workers costs more than it saves.
constexpr long kThreadedPixels = 16 * 1024;
// Below this many primitives a frame's are set up on the calling thread; at
// or above, in chunks of kSetupChunk on the workers.
constexpr size_t kThreadedSetups = 2048;
constexpr size_t kSetupChunk = 512;

Rect Intersect(const Rect& a, const Rect& b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

bool Empty(const Rect& r) { return r.x0 >= r.x1 || r.y0 >= r.y1; }

std::atomic<long> g_threaded_flushes{0};

// A tile's colour and depth while its primitives are shaded. A frame's
// buffers are larger than the caches, and a clear in place has the processor
// read every line it then overwrites: kept here instead, the tile is
// cleared and shaded in the nearest cache and written out once, by stores
// that go around the caches.
struct TileStore {
  alignas(64) uint32_t color[kTile * kTile];
  alignas(64) float depth[kTile * kTile];
};

TileStore& ThreadTileStore() {
  thread_local std::unique_ptr<TileStore> store;
  if (!store) store = std::make_unique<TileStore>();
  return *store;
}

bool Wide(const Target& t) { return t.format == D3DFMT_X8R8G8B8 || t.format == D3DFMT_A8R8G8B8; }

// Whether primitives into a draw into b's colour or depth.
bool Touches(const Target& a, const Target& b) {
  return a.color == b.color || (a.depth && a.depth == b.depth) || (a.stencil && a.stencil == b.stencil);
}

// This thread's tile store as a target that takes the real one's
// coordinates over the tile's area.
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

// The kept tile's area back into the real target.
void WriteBack(const Target& kept, const Target& real, const Rect& area, bool streamed) {
  const size_t w = (size_t)(area.x1 - area.x0);
  for (int y = area.y0; y < area.y1; ++y) {
    CopyRow(real.color + (size_t)y * real.pitch + (size_t)area.x0 * 4,
            kept.color + (size_t)y * kept.pitch + (size_t)area.x0 * 4, w * 4, streamed);
    if (real.depth)
      CopyRow(reinterpret_cast<uint8_t*>(real.depth + (size_t)y * real.width + (size_t)area.x0),
              reinterpret_cast<const uint8_t*>(kept.depth + (size_t)y * kept.width + (size_t)area.x0), w * 4,
              streamed);
  }
}

}  // namespace

long ThreadedFlushCount() { return g_threaded_flushes.load(); }

// Whether a tile starts with a clear of all its colour and depth, so that it
// can be kept from there on; area is its part of the target.
bool Renderer::OpensKeptTile(const Batch& b, size_t i, const Rect& tile, Rect* area) {
  const Target& t = b.state.target;
  if (b.kind != Primitive::kClear || !b.clear.color || !Wide(t) || (t.depth && !b.clear.depth)) return false;
  *area = Intersect(tile, {0, 0, (int)t.width, (int)t.height});
  const Rect r = Intersect(b.rects[i], tile);
  return !Empty(*area) && r.x0 == area->x0 && r.y0 == area->y0 && r.x1 == area->x1 && r.y1 == area->y1;
}

// Whether a batch into the kept target can be shaded into its tile store:
// clears, and solid triangles on lanes without the stencil (whose per-pixel
// path reads the state's target).
bool Renderer::Keepable(const Batch& b, const Target& kept_of) {
  const Target& t = b.state.target;
  if (t.color != kept_of.color || t.depth != kept_of.depth || t.pitch != kept_of.pitch) return false;
  if (b.kind == Primitive::kClear) return true;
  return b.kind == Primitive::kTriangles && b.state.fill == D3DFILL_SOLID && !b.setups.empty() &&
         !b.pipeline.per_pixel && b.pipeline.lane_write;
}

Renderer::Renderer(bool threaded) : pool_(threaded ? &TilePool::Shared() : nullptr) {}

Renderer::~Renderer() = default;

void Renderer::Shade(const Batch& b, size_t i, const Rect& clip, const Target& target) {
  const PixelState& s = b.state;
  const Vertex* v = b.vertices.data();
  const uint32_t* idx = b.indices.data();
  Rect r = Intersect(clip, s.scissor);
  if (Empty(r)) return;
  switch (b.kind) {
    case Primitive::kClear:
      r = Intersect(r, b.rects[i]);
      if (Empty(r)) return;
      ClearRect(target, r, b.clear);
      // A tile's copy has no stencil: that is cleared where it is.
      if (b.clear.stencil && target.stencil != s.target.stencil) {
        ClearValues stencil_only;
        stencil_only.stencil = true;
        stencil_only.s = b.clear.s;
        ClearRect(s.target, r, stencil_only);
      }
      return;
    case Primitive::kPoints:
      RasterPoint(s, v[idx[i]], r);
      return;
    case Primitive::kLines:
      RasterLine(s, v[idx[2 * i]], v[idx[2 * i + 1]], r, s.last_pixel);
      return;
    case Primitive::kTriangles:
      break;
  }
  const Vertex* c[3] = {&v[idx[3 * i]], &v[idx[3 * i + 1]], &v[idx[3 * i + 2]]};
  if (s.fill == D3DFILL_WIREFRAME || s.fill == D3DFILL_POINT) {
    // Edges or corners of the triangles that survive culling.
    if (Culled(s.cull, TwiceSignedArea(*c[0], *c[1], *c[2]))) return;
    for (int k = 0; k < 3; ++k) {
      if (s.fill == D3DFILL_POINT)
        RasterPoint(s, *c[k], r);
      else
        RasterLine(s, *c[k], *c[(k + 1) % 3], r, false);
    }
    return;
  }
  if (!b.setups.empty())
    RasterTriangle(s, target, b.pipeline, *c[0], *c[1], *c[2], b.setups[i], r);
  else
    RasterTriangle(s, b.pipeline, *c[0], *c[1], *c[2], r);
}

Rect Renderer::Bounds(Batch& b, size_t i) {
  const Vertex* v = b.vertices.data();
  const uint32_t* idx = b.indices.data();
  if (b.kind == Primitive::kClear) return Intersect(b.rects[i], b.state.scissor);
  if (b.kind == Primitive::kTriangles && b.state.fill == D3DFILL_SOLID) {
    TriangleSetup& t = b.setups[i];
    if (!SetUpTriangle(b.state, v[idx[3 * i]], v[idx[3 * i + 1]], v[idx[3 * i + 2]], &t)) return {0, 0, 0, 0};
    return Intersect(t.bounds, b.state.scissor);
  }
  // Points, lines and outlines: the corners' box, a pixel wider all round.
  int n = b.kind == Primitive::kPoints ? 1 : b.kind == Primitive::kLines ? 2 : 3;
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  for (int k = 0; k < n; ++k) {
    const Vertex& p = v[idx[(size_t)n * i + (size_t)k]];
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return {0, 0, 0, 0};
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
  auto clampi = [](float f) { return (int)std::clamp(f, -16777216.0f, 16777216.0f); };
  return Intersect({clampi(std::floor(x0)) - 1, clampi(std::floor(y0)) - 1, clampi(std::ceil(x1)) + 2,
                    clampi(std::ceil(y1)) + 2},
                   b.state.scissor);
}

void Renderer::Draw(Primitive kind, const PixelState& s, VertexList& vertices, IndexList& indices) {
  size_t per = kind == Primitive::kTriangles ? 3 : kind == Primitive::kLines ? 2 : 1;
  const size_t count = indices.size() / per;
  if (count == 0 || Empty(s.scissor)) return;
  const Pipeline pipeline = kind == Primitive::kTriangles ? ChoosePipeline(s) : Pipeline{};
  if (!pool_) {
    Batch b{kind, s, pipeline, std::move(vertices), std::move(indices), count, {}, {}, {}, {}};
    for (size_t i = 0; i < b.count; ++i) Shade(b, i, s.scissor, s.target);
    vertices = std::move(b.vertices);
    indices = std::move(b.indices);
    return;
  }
  queue_.push_back(Batch{kind, s, pipeline, std::move(vertices), std::move(indices), count, {}, {}, {}, {}});
  vertices.clear();
  indices.clear();
  if (!spare_vertices_.empty()) {
    vertices.swap(spare_vertices_.back());
    spare_vertices_.pop_back();
  }
  if (!spare_indices_.empty()) {
    indices.swap(spare_indices_.back());
    spare_indices_.pop_back();
  }
}

void Renderer::SetUpAll() {
  // Chunks of the frame's primitives, batch by batch.
  struct Chunk {
    uint32_t batch;
    size_t first, last;
  };
  std::vector<Chunk> chunks;
  size_t total = 0;
  for (uint32_t bi = 0; bi < queue_.size(); ++bi) {
    Batch& b = queue_[bi];
    b.bounds.resize(b.count);
    if (b.kind == Primitive::kTriangles && b.state.fill == D3DFILL_SOLID) b.setups.resize(b.count);
    for (size_t first = 0; first < b.count; first += kSetupChunk)
      chunks.push_back({bi, first, std::min(b.count, first + kSetupChunk)});
    total += b.count;
  }
  auto set_up = [&](int c) {
    Batch& b = queue_[chunks[(size_t)c].batch];
    for (size_t i = chunks[(size_t)c].first; i < chunks[(size_t)c].last; ++i) b.bounds[i] = Bounds(b, i);
  };
  // The main thread has drawn the frame's vertices alone; the workers share
  // this part.
  if (total < kThreadedSetups) {
    for (int c = 0; c < (int)chunks.size(); ++c) set_up(c);
  } else {
    std::function<void(int)> job = set_up;
    pool_->Run((int)chunks.size(), job);
  }
}

void Renderer::Flush() {
  if (queue_.empty()) return;
  // Bin every primitive of the frame into tiles of the target, in order.
  int width = 0, height = 0;
  for (const Batch& b : queue_) {
    width = std::max(width, b.state.scissor.x1);
    height = std::max(height, b.state.scissor.y1);
  }
  int tiles_x = (width + kTile - 1) / kTile, tiles_y = (height + kTile - 1) / kTile;
  // The bins keep their room from frame to frame: no allocations once warm.
  std::vector<std::vector<std::pair<uint32_t, uint32_t>>>& bins = bins_;
  if (bins.size() < (size_t)tiles_x * tiles_y) bins.resize((size_t)tiles_x * tiles_y);
  for (size_t t = 0; t < (size_t)tiles_x * tiles_y; ++t) bins[t].clear();
  SetUpAll();
  long pixels = 0;
  for (uint32_t bi = 0; bi < queue_.size(); ++bi) {
    Batch& b = queue_[bi];
    for (size_t i = 0; i < b.count; ++i) {
      const Rect& r = b.bounds[i];
      if (Empty(r)) continue;
      pixels += (long)(r.x1 - r.x0) * (r.y1 - r.y0);
      int tx0 = std::max(r.x0, 0) / kTile, tx1 = (r.x1 - 1) / kTile;
      int ty0 = std::max(r.y0, 0) / kTile, ty1 = (r.y1 - 1) / kTile;
      for (int ty = ty0; ty <= ty1 && ty < tiles_y; ++ty)
        for (int tx = tx0; tx <= tx1 && tx < tiles_x; ++tx) bins[(size_t)ty * tiles_x + tx].push_back({bi, (uint32_t)i});
    }
  }
  auto shade_tile = [&](int t) {
    int tx = t % tiles_x, ty = t / tiles_x;
    ShadeTile(queue_, bins[(size_t)t], {tx * kTile, ty * kTile, (tx + 1) * kTile, (ty + 1) * kTile});
  };
  const int tiles = tiles_x * tiles_y;
  if (pixels < kThreadedPixels) {
    for (int t = 0; t < tiles; ++t) shade_tile(t);
  } else {
    std::function<void(int)> job = shade_tile;
    pool_->Run(tiles, job);
    ++g_threaded_flushes;
  }
  for (Batch& b : queue_) {
    if (b.vertices.capacity()) spare_vertices_.push_back(std::move(b.vertices));
    if (b.indices.capacity()) spare_indices_.push_back(std::move(b.indices));
  }
  queue_.clear();
}

void Renderer::ShadeTile(const std::vector<Batch>& queue, const std::vector<std::pair<uint32_t, uint32_t>>& bin,
                         const Rect& tile) {
  size_t k = 0;
  Rect area{};
  const Target* real = nullptr;  // the target whose colour and depth the tile keeps
  Target kept;
  if (!bin.empty() && OpensKeptTile(queue[bin[0].first], bin[0].second, tile, &area)) {
    real = &queue[bin[0].first].state.target;
    kept = KeptTarget(*real, area);
  }
  for (; k < bin.size(); ++k) {
    const Batch& b = queue[bin[k].first];
    if (real && Touches(b.state.target, *real)) {
      if (Keepable(b, *real)) {
        Shade(b, bin[k].second, tile, kept);
        continue;
      }
      // Drawn another way: from here on in the target itself.
      WriteBack(kept, *real, area, false);
      real = nullptr;
    }
    Shade(b, bin[k].second, tile, b.state.target);
  }
  if (real) {
    WriteBack(kept, *real, area, true);
    // The streamed stores are seen by every thread before the tile is done.
    _mm_sfence();
  }
}

void Renderer::ClearRect(const Target& t, const Rect& r, const ClearValues& v) {
  UINT bpp = BytesPerPixel(t.format);
  uint8_t px[4];
  WritePixel(t.format, v.argb, px);
  uint32_t px32;
  std::memcpy(&px32, px, 4);
  for (int y = r.y0; y < r.y1; ++y) {
    if (v.color) {
      uint8_t* row = t.color + (size_t)y * t.pitch;
      if (bpp == 4)
        std::fill(reinterpret_cast<uint32_t*>(row) + r.x0, reinterpret_cast<uint32_t*>(row) + r.x1, px32);
      else
        for (int x = r.x0; x < r.x1; ++x) std::memcpy(row + (size_t)x * bpp, px, bpp);
    }
    if (v.depth && t.depth) std::fill(t.depth + (size_t)y * t.width + r.x0, t.depth + (size_t)y * t.width + r.x1, v.z);
    if (v.stencil && t.stencil)
      std::fill(t.stencil + (size_t)y * t.width + r.x0, t.stencil + (size_t)y * t.width + r.x1, v.s);
  }
}

void Renderer::Clear(const Target& t, const Rect& scissor, const D3DRECT* rects, DWORD count, bool color,
                     uint32_t argb, bool depth, float z, bool stencil, uint8_t sv) {
  D3DRECT whole{scissor.x0, scissor.y0, scissor.x1, scissor.y1};
  if (count == 0) {
    rects = &whole;
    count = 1;
  }
  Batch b{Primitive::kClear, PixelState{}, {}, {}, {}, 0, {}, {color, argb, depth, z, stencil, sv}, {}, {}};
  b.state.target = t;
  b.state.scissor = scissor;
  for (DWORD i = 0; i < count; ++i) {
    Rect r = Intersect({(int)rects[i].x1, (int)rects[i].y1, (int)rects[i].x2, (int)rects[i].y2}, scissor);
    if (!Empty(r)) b.rects.push_back(r);
  }
  b.count = b.rects.size();
  if (b.count == 0) return;
  if (!pool_) {
    for (const Rect& r : b.rects) ClearRect(t, r, b.clear);
    return;
  }
  queue_.push_back(std::move(b));
}

}  // namespace platform::d3d8::raster
