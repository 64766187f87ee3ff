// A draw's vertices transformed in one pass before its primitives are
// assembled: four at a time through a kernel made for the state in use when
// there is one, else one at a time through the general stage. Both give the
// same bits: a kernel does the general stage's float operations in the same
// order, only on four vertices at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "d3d8/vertex_processing.h"

namespace platform::d3d8 {

// Where a draw's transformed vertices go, one entry per vertex of the range
// it uses (slot = vertex number - the range's first).
struct VertexSlots {
  float (*clip)[4];        // the clip-space position
  uint8_t* outcode;        // the planes it is outside of (OutCode)
  raster::Vertex* screen;  // its attributes, and its place on the screen when inside
};

// A draw's working storage, kept by the device from draw to draw and sized,
// not cleared, for each: a frame allocates nothing once the frames before it
// have sized it.
struct DrawScratch {
  std::vector<float, raster::UninitializedAllocator<float>> clip;  // four per slot
  std::vector<uint8_t, raster::UninitializedAllocator<uint8_t>> outcode;
  raster::VertexList out;
  raster::IndexList tris;
  std::vector<uint8_t> used;   // the slots a sparse draw's primitives name
  std::vector<uint32_t> list;  // and their numbers
};

// Which planes of the view volume (and guard band) the clip-space position
// is outside of, one bit each; 0 inside.
uint8_t OutCode(const float clip[4]);

// The four-wide kernels of the vertex stage.
enum class VertexKernel {
  kNone,            // one vertex at a time, through VertexStage::Process
  kLitDirectional,  // lit by directional lights only, from the material's colours
  kUnlit,           // the vertex's own colours, no vertex fog
};

// The kernel the stage's state and the vertex format allow.
VertexKernel ChooseVertexKernel(const VertexStage& stage, const FvfLayout& layout);

// Reads, transforms, lights and projects vertex first + slot of the stream
// for every slot in the list (every slot of 0 .. count - 1 when slots is
// null). Outside vertices are projected too; their screen place is not used.
void TransformFvfVertices(const VertexStage& stage, VertexKernel kernel, const FvfLayout& layout,
                          const uint8_t* data, size_t stride, size_t first, const uint32_t* slots, size_t count,
                          int attributes, const D3DVIEWPORT8& vp, const VertexSlots& out);

}  // namespace platform::d3d8
