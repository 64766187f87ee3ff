// Where a threaded frame's tiles keep their colour and depth.
//
// A frame's buffers are larger than the caches, and a clear in place has the
// processor read every line it then overwrites. So a tile that opens with a
// clear is cleared and shaded in a store of the thread's own, in the nearest
// cache, and written out once by stores that go around the caches.
#pragma once

#include <cstdint>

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

}  // namespace platform::d3d8::raster
