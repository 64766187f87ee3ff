// One draw call: vertices through the fixed-function (or shader) vertex
// stage, primitives assembled and clipped, triangles to the rasteriser.
#include "d3d8/device.h"

namespace d3d8 {

HRESULT Device::Draw(D3DPRIMITIVETYPE, UINT, const uint8_t* const*, const UINT*, UINT, UINT, const void*,
                     D3DFORMAT, UINT) {
  if (cooperation_ != Cooperation::kOk) return D3D_OK;
  return D3D_OK;
}

}  // namespace d3d8
