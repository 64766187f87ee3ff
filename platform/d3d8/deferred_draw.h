// A draw through the four-wide vertex kernels (or of screen-space vertices)
// whose vertices are transformed and whose primitives are assembled later,
// on a worker thread, while the application goes on: it keeps copies of
// what it reads (the vertex range, the indices, the vertex stage; the
// renderer keeps the pixel state) so that the application may change or
// free its own at once.
#pragma once

#include <cstdint>
#include <vector>

#include "d3d8/raster/renderer.h"
#include "d3d8/vertex_batch.h"
#include "d3d8/vertex_processing.h"

namespace platform::d3d8 {

// Where vertex k of the primitives comes from: first + k, or base + index k
// when indices are given.
struct VertexNumbers {
  const void* indices;
  D3DFORMAT format;
  UINT first, base;
  size_t operator()(UINT k) const {
    if (!indices) return (size_t)first + k;
    if (format == D3DFMT_INDEX32) return (size_t)base + static_cast<const uint32_t*>(indices)[k];
    return (size_t)base + static_cast<const uint16_t*>(indices)[k];
  }
};

struct DeferredDraw final : raster::BatchMaker {
  void Make(const raster::PixelState& ps, raster::VertexList& vertices, raster::IndexList& indices) override;

  VertexStage stage;
  VertexKernel kernel = VertexKernel::kNone;
  FvfLayout layout;
  D3DVIEWPORT8 viewport{};
  D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST;
  UINT count = 0;
  // The vertex numbers of the corners (their indices copied below); lo ..
  // hi (all of them when all_in_range) lie in the copied range.
  VertexNumbers number{nullptr, D3DFMT_UNKNOWN, 0, 0};
  size_t lo = 0, hi = 0;
  bool all_in_range = false;
  UINT stride = 0;
  // Vertex lo: in vertices, or in those of the draw's first piece when this
  // is a later one.
  const uint8_t* source = nullptr;
  std::vector<uint8_t> vertices;  // a copy of the draw's range
  std::vector<uint8_t> indices;   // empty when not indexed
  DrawScratch scratch;
};

}  // namespace platform::d3d8
