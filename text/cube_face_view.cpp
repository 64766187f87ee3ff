// The view matrix of one face of a cube map.
#include "text/d3d_utilities.h"

namespace {

struct FaceView {
  D3DXVECTOR3 direction;
  D3DXVECTOR3 up;
};

// By the face numbers of D3DCUBEMAP_FACES: +x, -x, +y, -y, +z, -z.
const FaceView kFaces[6] = {
    {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},  {{-1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},
    {{0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, -1.0f}}, {{0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}},
    {{0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}},  {{0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f}},
};

}  // namespace

D3DXMATRIX CubeFaceViewMatrix(DWORD face) {
  D3DXMATRIX view;
  if (face >= 6) return *D3DXMatrixIdentity(&view);  // no such face
  const D3DXVECTOR3 eye(0.0f, 0.0f, 0.0f);
  D3DXMatrixLookAtLH(&view, &eye, &kFaces[face].direction, &kFaces[face].up);
  return view;
}
