// A trackball rotation from the cursor position over a window.
#include <cmath>

#include "text/d3d_utilities.h"

D3DXQUATERNION CursorTrackballRotation(HWND hWnd, FLOAT radius) {
  const D3DXQUATERNION identity(0.0f, 0.0f, 0.0f, 1.0f);
  POINT cursor = {0, 0};
  GetCursorPos(&cursor);
  ScreenToClient(hWnd, &cursor);
  RECT client = {0, 0, 0, 0};
  GetClientRect(hWnd, &client);
  const LONG width = client.right - client.left;
  const LONG height = client.bottom - client.top;
  if (width <= 0 || height <= 0) return identity;  // no client area to map the cursor into

  // -1 at the left and top edges, +1 at the right and bottom edges.
  const FLOAT sx = 2.0f * cursor.x / width - 1.0f;
  const FLOAT sy = 2.0f * cursor.y / height - 1.0f;
  if (sx == 0.0f && sy == 0.0f) return identity;

  // A point on the sphere, or on the hyperbolic sheet that joins it at
  // d = radius / sqrt(2).
  const FLOAT d = std::sqrt(sx * sx + sy * sy);
  FLOAT sz;
  if (d < radius * 0.70710678118654757) {
    sz = std::sqrt(radius * radius - d * d);
  } else {
    sz = radius * radius / (2.0f * d);
  }
  const D3DXVECTOR3 p1(sx, sy, sz);
  const D3DXVECTOR3 p2(0.0f, 0.0f, radius);
  D3DXVECTOR3 axis;
  D3DXVec3Cross(&axis, &p1, &p2);

  const D3DXVECTOR3 between = p2 - p1;
  FLOAT t = D3DXVec3Length(&between) / (2.0f * radius);
  if (t > 1.0f) t = 1.0f;
  if (t < -1.0f) t = -1.0f;
  const FLOAT angle = 2.0f * std::asin(t);
  D3DXQUATERNION q;
  D3DXQuaternionRotationAxis(&q, &axis, angle);
  return q;
}
