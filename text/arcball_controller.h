// A mouse-driven arcball: a window's mouse messages turned into a rotation
// (left-button drags turn a virtual ball under the cursor) and a translation
// (right-button drags pan in the view plane, middle-button drags move along
// the view axis). The client forwards its mouse messages to HandleMouse and
// reads the quaternions and matrices directly.
#pragma once

#include "platform/d3dx8.h"
#include "platform/win32.h"

class ArcballController {
 public:
  ArcballController();

  // The view's size in pixels and the ball's radius as a fraction of half
  // the view's width and height.
  void SetViewSize(INT width, INT height, FLOAT radius);
  void SetPanScale(FLOAT scale);

  // The point of the unit ball under a window point: right of the centre
  // gives a negative x, below the centre a positive y; points outside the
  // ball land on its rim (z = 0). Before the view has a size and the ball a
  // radius, every point is the ball's front (0, 0, 1).
  D3DXVECTOR3 PointOnBall(INT x, INT y) const;

  // TRUE for the messages the controller handles: the left button's press
  // and release, the right and middle buttons' presses, and mouse moves.
  BOOL HandleMouse(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

  INT m_nViewWidth;
  INT m_nViewHeight;
  FLOAT m_fBallRadius;
  FLOAT m_fPanScale;
  D3DXQUATERNION m_qAtPress;
  D3DXQUATERNION m_qCurrent;
  D3DXMATRIX m_matRotation;
  D3DXMATRIX m_matRotationStep;
  D3DXMATRIX m_matPan;
  D3DXMATRIX m_matPanStep;
  BOOL m_bDragging;
  BOOL m_bMirrored;

  // Shared by every controller: the ball point under the cursor at the last
  // left-button press, and the cursor at the last right or middle press or
  // pan step.
  static inline D3DXVECTOR3 s_vPressPoint{0.0f, 0.0f, 1.0f};
  static inline INT s_nLastMouseX = 0;
  static inline INT s_nLastMouseY = 0;
};

// The rotation that carries the direction of `from` onto that of `to`, by the
// direction half-way between them. Opposite directions have no half-way
// direction: they give a half turn about an axis perpendicular to `from`.
void RotationBetweenVectors(D3DXQUATERNION* out, const D3DXVECTOR3* from, const D3DXVECTOR3* to);

// (from x to, from . to): for unit vectors, the rotation by twice the angle
// between them about their cross product.
D3DXQUATERNION* RotationBetweenUnitVectors(D3DXQUATERNION* out, const D3DXVECTOR3* from,
                                           const D3DXVECTOR3* to);
