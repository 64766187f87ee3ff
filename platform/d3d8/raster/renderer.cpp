#include "d3d8/raster/renderer.h"

#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

#include "d3d8/format.h"
#include "d3d8/raster/line.h"
#include "d3d8/raster/tile_pool.h"
#include "d3d8/raster/tile_store.h"
#include "d3d8/raster/triangle.h"

namespace platform::d3d8::raster {
namespace {

// Below this many covered pixels (bounding boxes) a frame's batches are
// shaded on the calling thread: waking the workers costs more than it saves.
constexpr long kThreadedPixels = 16 * 1024;

Rect Intersect(const Rect& a, const Rect& b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

bool Empty(const Rect& r) { return r.x0 >= r.x1 || r.y0 >= r.y1; }

// The vertex indices of each primitive of the kind.
size_t Corners(Primitive kind) { return kind == Primitive::kTriangles ? 3 : kind == Primitive::kLines ? 2 : 1; }

std::atomic<long> g_threaded_flushes{0};

bool Wide(const Target& t) { return t.format == D3DFMT_X8R8G8B8 || t.format == D3DFMT_A8R8G8B8; }

// Whether primitives into a draw into b's colour, depth or stencil.
bool Touches(const Target& a, const Target& b) {
  return a.color == b.color || (a.depth && a.depth == b.depth) || (a.stencil && a.stencil == b.stencil);
}

// Whether the rectangle covers all of a tile's area.
bool Covers(const Rect& r, const Rect& tile, const Rect& area) {
  const Rect c = Intersect(r, tile);
  return c.x0 == area.x0 && c.y0 == area.y0 && c.x1 == area.x1 && c.y1 == area.y1;
}

}  // namespace

long ThreadedFlushCount() { return g_threaded_flushes.load(); }

Renderer::Renderer(bool threaded) : pool_(threaded ? &TilePool::Shared() : nullptr) {}

Renderer::~Renderer() {
  // Workers may still be making or binning batches of this renderer.
  if (pool_ && used_ > 0) pool_->Wait();
}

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

PixelState& Renderer::NextState() {
  // Shaded at once, every batch can use the same storage.
  const size_t next = pool_ ? used_ : 0;
  if (next == batches_.size()) batches_.push_back(std::make_unique<Batch>());
  PixelState& s = batches_[next]->state;
  s = PixelState{};
  return s;
}

Renderer::Batch& Renderer::NextBatch(Primitive kind, const PixelState& s) {
  if (!pool_) used_ = 0;
  if (used_ == batches_.size()) batches_.push_back(std::make_unique<Batch>());
  Batch& b = *batches_[used_++];
  b.kind = kind;
  if (&s != &b.state) b.state = s;
  b.maker = nullptr;
  b.count = 0;
  b.rects.clear();
  b.clear = {};
  b.pixels = 0;
  return b;
}

void Renderer::Draw(Primitive kind, const PixelState& s, VertexList& vertices, IndexList& indices) {
  if (indices.size() < Corners(kind) || Empty(s.scissor)) return;
  Batch& b = NextBatch(kind, s);
  b.vertices.swap(vertices);
  b.indices.swap(indices);
  if (pool_) {
    pool_->Post(&Renderer::Prepare, &b);
    return;
  }
  b.count = b.indices.size() / Corners(kind);
  b.pipeline = kind == Primitive::kTriangles ? ChoosePipeline(s) : Pipeline{};
  for (size_t i = 0; i < b.count; ++i) Shade(b, i, s.scissor, s.target);
  // The caller keeps its own storage.
  b.vertices.swap(vertices);
  b.indices.swap(indices);
}

void Renderer::DrawLater(Primitive kind, const PixelState& s, BatchMaker& maker) {
  if (Empty(s.scissor)) return;
  Batch& b = NextBatch(kind, s);
  b.maker = &maker;
  if (pool_) {
    pool_->Post(&Renderer::Prepare, &b);
    return;
  }
  maker.Make(b.state, b.vertices, b.indices);
  b.count = b.indices.size() / Corners(kind);
  b.pipeline = kind == Primitive::kTriangles ? ChoosePipeline(s) : Pipeline{};
  for (size_t i = 0; i < b.count; ++i) Shade(b, i, s.scissor, s.target);
}

void Renderer::Prepare(void* batch) {
  Batch& b = *static_cast<Batch*>(batch);
  if (b.maker) {
    b.maker->Make(b.state, b.vertices, b.indices);
    b.maker = nullptr;
  }
  if (b.kind != Primitive::kClear) b.count = b.indices.size() / Corners(b.kind);
  b.pipeline = b.kind == Primitive::kTriangles ? ChoosePipeline(b.state) : Pipeline{};
  SetUp(b);
  Bin(b);
}

void Renderer::SetUp(Batch& b) {
  b.bounds.resize(b.count);
  if (b.kind == Primitive::kTriangles && b.state.fill == D3DFILL_SOLID) b.setups.resize(b.count);
  long pixels = 0;
  for (size_t i = 0; i < b.count; ++i) {
    const Rect r = Bounds(b, i);
    b.bounds[i] = r;
    if (!Empty(r)) pixels += (long)(r.x1 - r.x0) * (r.y1 - r.y0);
  }
  b.pixels = pixels;
}

void Renderer::Bin(Batch& b) {
  b.tiles_x = std::max(0, (b.state.scissor.x1 + kTile - 1) / kTile);
  b.tiles_y = std::max(0, (b.state.scissor.y1 + kTile - 1) / kTile);
  const size_t tiles = (size_t)b.tiles_x * (size_t)b.tiles_y;
  // Counted first, then placed: the items of a tile keep the batch's order.
  b.bin_first.assign(tiles + 1, 0);
  auto each_tile = [&](const Rect& r, auto&& f) {
    const int tx0 = std::max(r.x0, 0) / kTile, tx1 = std::min((r.x1 - 1) / kTile, b.tiles_x - 1);
    const int ty0 = std::max(r.y0, 0) / kTile, ty1 = std::min((r.y1 - 1) / kTile, b.tiles_y - 1);
    for (int ty = ty0; ty <= ty1; ++ty)
      for (int tx = tx0; tx <= tx1; ++tx) f((size_t)ty * (size_t)b.tiles_x + (size_t)tx);
  };
  for (size_t i = 0; i < b.count; ++i)
    if (!Empty(b.bounds[i])) each_tile(b.bounds[i], [&](size_t t) { ++b.bin_first[t + 1]; });
  for (size_t t = 0; t < tiles; ++t) b.bin_first[t + 1] += b.bin_first[t];
  b.bin_items.resize(b.bin_first[tiles]);
  b.bin_fill.assign(b.bin_first.begin(), b.bin_first.end() - 1);
  for (size_t i = 0; i < b.count; ++i)
    if (!Empty(b.bounds[i])) each_tile(b.bounds[i], [&](size_t t) { b.bin_items[b.bin_fill[t]++] = (uint32_t)i; });
}

void Renderer::Flush() {
  ++flushes_;
  if (!pool_ || used_ == 0) {
    used_ = 0;
    return;
  }
  // Every batch made, set up and binned first.
  pool_->Wait();
  int tiles_x = 0, tiles_y = 0;
  long pixels = 0;
  for (size_t bi = 0; bi < used_; ++bi) {
    const Batch& b = *batches_[bi];
    tiles_x = std::max(tiles_x, b.tiles_x);
    tiles_y = std::max(tiles_y, b.tiles_y);
    pixels += b.pixels;
  }
  auto shade_tile = [&](int t) { ShadeTile(t % tiles_x, t / tiles_x); };
  // The depth buffer whose tiles may be left one value: that of the frame's
  // first clear of colour and depth.
  const Target* frame = nullptr;
  bool held_in_use = false;
  for (size_t bi = 0; bi < used_; ++bi) {
    const Batch& b = *batches_[bi];
    if (!frame && b.kind == Primitive::kClear && b.clear.color && b.clear.depth) frame = &b.state.target;
    held_in_use = held_in_use || (b.state.target.depth && b.state.target.depth == uniform_depth_.buffer());
  }
  uniform_depth_.BeginFlush(frame, held_in_use);
  const int tiles = tiles_x * tiles_y;
  if (pixels < kThreadedPixels) {
    for (int t = 0; t < tiles; ++t) shade_tile(t);
  } else {
    std::function<void(int)> job = shade_tile;
    pool_->Run(tiles, job);
    ++g_threaded_flushes;
  }
  used_ = 0;
}

// Whether a tile starts with a clear of all its colour and depth, so that it
// can be kept from there on; area is its part of the target.
bool Renderer::OpensKeptTile(const Batch& b, size_t i, const Rect& tile, Rect* area) {
  const Target& t = b.state.target;
  if (b.kind != Primitive::kClear || !b.clear.color || !Wide(t) || (t.depth && !b.clear.depth)) return false;
  *area = Intersect(tile, {0, 0, (int)t.width, (int)t.height});
  return !Empty(*area) && Covers(b.rects[i], tile, *area);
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

void Renderer::ShadeTile(int tx, int ty) {
  const Rect tile{tx * kTile, ty * kTile, (tx + 1) * kTile, (ty + 1) * kTile};
  // The tile's primitives in order: batch by batch, each batch's in its own.
  auto bin = [&](const Batch& b, uint32_t* first, uint32_t* last) {
    if (tx >= b.tiles_x || ty >= b.tiles_y) return false;
    const size_t bt = (size_t)ty * (size_t)b.tiles_x + (size_t)tx;
    *first = b.bin_first[bt];
    *last = b.bin_first[bt + 1];
    return *first < *last;
  };
  const Batch* opener = nullptr;
  uint32_t first = 0, last = 0;
  for (size_t bi = 0; bi < used_ && !opener; ++bi)
    if (bin(*batches_[bi], &first, &last)) opener = batches_[bi].get();
  if (!opener) return;
  Rect area{};
  const Target* real = nullptr;  // the target whose colour and depth the tile keeps
  Target kept;
  const uint32_t opened = opener->bin_items[first];
  if (OpensKeptTile(*opener, opened, tile, &area)) {
    real = &opener->state.target;
    kept = KeptTarget(*real, area);
  }
  uniform_depth_.Resolve(tx, ty, real);
  // The opening clear is only noted until something else is drawn into the
  // kept target: a tile with nothing more is streamed out from its values.
  bool filled = false, skip = real != nullptr;
  // Whether the kept depth is all one value, and which.
  bool uniform = real != nullptr;
  float z = opener->clear.z;
  for (size_t bi = 0; bi < used_; ++bi) {
    const Batch& b = *batches_[bi];
    if (!bin(b, &first, &last)) continue;
    for (uint32_t k = first; k < last; ++k) {
      const uint32_t i = b.bin_items[k];
      if (skip) {
        skip = false;
        continue;
      }
      if (real && Touches(b.state.target, *real)) {
        if (!filled) Shade(*opener, opened, tile, kept);
        filled = true;
        if (Keepable(b, *real)) {
          Shade(b, i, tile, kept);
          if (b.kind != Primitive::kClear)
            uniform = uniform && !b.pipeline.z_write;
          else if (b.clear.depth && Covers(b.rects[i], tile, area))
            z = b.clear.z;
          else if (b.clear.depth)
            uniform = false;
          continue;
        }
        // Drawn another way: from here on in the target itself.
        WriteBack(kept, *real, area, true, false);
        real = nullptr;
      }
      Shade(b, i, tile, b.state.target);
    }
  }
  if (!real) return;
  const bool left = uniform && real->depth && uniform_depth_.Keep(*real, area, tx, ty, z);
  if (filled) {
    WriteBack(kept, *real, area, !left, true);
  } else {
    if (opener->clear.stencil && real->stencil) {
      ClearValues stencil_only;
      stencil_only.stencil = true;
      stencil_only.s = opener->clear.s;
      ClearRect(*real, area, stencil_only);
    }
    uint8_t px[4];
    WritePixel(real->format, opener->clear.argb, px);
    uint32_t pixel;
    std::memcpy(&pixel, px, 4);
    StreamClear(*real, area, pixel, left ? nullptr : &z);
  }
  // The streamed stores are seen by every thread before the tile is done.
  _mm_sfence();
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
  const ClearValues values{color, argb, depth, z, stencil, sv};
  if (!pool_) {
    for (DWORD i = 0; i < count; ++i) {
      Rect r = Intersect({(int)rects[i].x1, (int)rects[i].y1, (int)rects[i].x2, (int)rects[i].y2}, scissor);
      if (!Empty(r)) ClearRect(t, r, values);
    }
    return;
  }
  PixelState& s = NextState();
  s.target = t;
  s.scissor = scissor;
  Batch& b = NextBatch(Primitive::kClear, s);
  b.clear = values;
  for (DWORD i = 0; i < count; ++i) {
    Rect r = Intersect({(int)rects[i].x1, (int)rects[i].y1, (int)rects[i].x2, (int)rects[i].y2}, scissor);
    if (!Empty(r)) b.rects.push_back(r);
  }
  b.count = b.rects.size();
  if (b.count == 0) {
    --used_;
    return;
  }
  pool_->Post(&Renderer::Prepare, &b);
}

}  // namespace platform::d3d8::raster
