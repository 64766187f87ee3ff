// How primitives of each type are made of vertices.
#pragma once

#include "platform/d3d8.h"

namespace platform::d3d8 {

// The vertices (or indices) `count` primitives of the type use; 0 for a
// type the device does not know.
inline UINT PrimitiveVertexCount(D3DPRIMITIVETYPE type, UINT count) {
  switch (type) {
    case D3DPT_POINTLIST: return count;
    case D3DPT_LINELIST: return count * 2;
    case D3DPT_LINESTRIP: return count == 0 ? 0 : count + 1;
    case D3DPT_TRIANGLELIST: return count * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return count == 0 ? 0 : count + 2;
    default: return 0;
  }
}

}  // namespace platform::d3d8
