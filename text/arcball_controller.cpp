// The arcball: mouse messages to a rotation, a pan and a zoom.
#include "text/arcball_controller.h"

#include <cmath>

// A zero view size makes PointOnBall return the ball's front for every cursor position, so left
// drags leave the rotation as it is until SetViewSize supplies a real size.
ArcballController::ArcballController()
    : m_nViewWidth(0),
      m_nViewHeight(0),
      m_fBallRadius(1.0f),
      m_fPanScale(1.0f),
      m_bDragging(FALSE),
      m_bMirrored(FALSE) {
  D3DXQuaternionIdentity(&m_qAtPress);
  D3DXQuaternionIdentity(&m_qCurrent);
  D3DXMatrixIdentity(&m_matRotation);
  D3DXMatrixIdentity(&m_matRotationStep);
  D3DXMatrixIdentity(&m_matPan);
  D3DXMatrixIdentity(&m_matPanStep);
}

void ArcballController::SetViewSize(INT width, INT height, FLOAT radius) {
  m_nViewWidth = width;
  m_nViewHeight = height;
  m_fBallRadius = radius;
}

void ArcballController::SetPanScale(FLOAT scale) { m_fPanScale = scale; }

// Offsets from the centre are divided by half the view size times the radius. In a 200 by 200 view
// with radius 1, the point (150, 100) gives fx = -50 / 100 = -0.5, fy = 0 and z = sqrt(0.75),
// about 0.87.
D3DXVECTOR3 ArcballController::PointOnBall(INT x, INT y) const {
  // Without a view or a ball there is nothing to map into.
  if (m_nViewWidth <= 0 || m_nViewHeight <= 0 || !(m_fBallRadius > 0.0f)) return D3DXVECTOR3(0.0f, 0.0f, 1.0f);
  const INT halfWidth = m_nViewWidth / 2;
  const INT halfHeight = m_nViewHeight / 2;
  FLOAT fx = (halfWidth - x) / (m_nViewWidth * m_fBallRadius / 2.0f);
  FLOAT fy = (y - halfHeight) / (m_nViewHeight * m_fBallRadius / 2.0f);
  if (m_bMirrored) {
    fx = -fx;
    fy = -fy;
  }
  const FLOAT m = fx * fx + fy * fy;
  FLOAT z;
  if (m > 1.0f) {
    const FLOAT scale = 1.0f / std::sqrt(m);
    fx *= scale;
    fy *= scale;
    z = 0.0f;
  } else {
    z = std::sqrt(1.0f - m);
  }
  return D3DXVECTOR3(fx, fy, z);
}

BOOL ArcballController::HandleMouse(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
  const INT x = LOWORD(lParam);
  const INT y = HIWORD(lParam);
  switch (message) {
    case WM_LBUTTONDOWN:
      m_bDragging = TRUE;
      s_vPressPoint = PointOnBall(x, y);
      // The orientation at the press is kept because each later move rebuilds the current one from
      // it.
      m_qAtPress = m_qCurrent;
      return TRUE;
    case WM_LBUTTONUP:
      m_bDragging = FALSE;
      return TRUE;
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      s_nLastMouseX = x;
      s_nLastMouseY = y;
      return TRUE;
    case WM_MOUSEMOVE:
      break;
    default:
      return FALSE;
  }

  if (wParam & MK_LBUTTON) {
    if (m_bDragging) {
      const D3DXVECTOR3 point = PointOnBall(x, y);
      D3DXQUATERNION step;
      RotationBetweenVectors(&step, &s_vPressPoint, &point);
      // Starting again from m_qAtPress matters because step spans the whole drag since the press;
      // multiplying it onto the previous result would count earlier motion twice.
      m_qCurrent = m_qAtPress;
      D3DXQuaternionMultiply(&m_qCurrent, &m_qCurrent, &step);
      D3DXMatrixRotationQuaternion(&m_matRotationStep, &step);
    } else {
      D3DXMatrixIdentity(&m_matRotationStep);
    }
    D3DXMatrixRotationQuaternion(&m_matRotation, &m_qCurrent);
    m_bDragging = TRUE;
  } else if (wParam & (MK_RBUTTON | MK_MBUTTON)) {
    // A view without a size has no pixel scale: the step is then no motion.
    if (m_nViewWidth > 0 && m_nViewHeight > 0) {
      // Moving 40 pixels right in a 400-pixel view at scale 1 gives dx = -0.1, hence a pan of +0.2
      // along x.
      const FLOAT dx = (s_nLastMouseX - x) * m_fPanScale / m_nViewWidth;
      const FLOAT dy = (s_nLastMouseY - y) * m_fPanScale / m_nViewHeight;
      if (wParam & MK_RBUTTON) {
        D3DXMatrixTranslation(&m_matPanStep, -2.0f * dx, 2.0f * dy, 0.0f);
      } else {
        D3DXMatrixTranslation(&m_matPanStep, 0.0f, 0.0f, 5.0f * dy);
      }
    } else {
      D3DXMatrixIdentity(&m_matPanStep);
    }
    D3DXMatrixMultiply(&m_matPan, &m_matPan, &m_matPanStep);
    // Pan steps accumulate, so the reference point moves along and each step covers only the
    // motion since the last one.
    s_nLastMouseX = x;
    s_nLastMouseY = y;
  }
  return TRUE;
}

void RotationBetweenVectors(D3DXQUATERNION* out, const D3DXVECTOR3* from, const D3DXVECTOR3* to) {
  D3DXVECTOR3 a, b, h;
  D3DXVec3Normalize(&a, from);
  D3DXVec3Normalize(&b, to);
  const D3DXVECTOR3 sum = a + b;
  // The second test keeps out a zero-length from, which has no direction to be perpendicular to.
  if (D3DXVec3LengthSq(&sum) < 1e-12f && D3DXVec3LengthSq(&a) > 0.0f) {
    // Opposite directions: a half turn about the axis perpendicular to a
    // that is found by crossing a with the coordinate axis it leans on least.
    const FLOAT ax = std::fabs(a.x), ay = std::fabs(a.y), az = std::fabs(a.z);
    // The axis with the smallest component cannot be parallel to a, so the cross product below is
    // never zero.
    const D3DXVECTOR3 least = ax <= ay && ax <= az ? D3DXVECTOR3(1.0f, 0.0f, 0.0f)
                              : ay <= az           ? D3DXVECTOR3(0.0f, 1.0f, 0.0f)
                                                   : D3DXVECTOR3(0.0f, 0.0f, 1.0f);
    D3DXVECTOR3 axis;
    D3DXVec3Cross(&axis, &a, &least);
    D3DXVec3Normalize(&axis, &axis);
    *out = D3DXQUATERNION(axis.x, axis.y, axis.z, 0.0f);
    return;
  }
  D3DXVec3Normalize(&h, &sum);
  // Passing the half-way direction makes the doubled angle equal the full one: from +z to +x, h
  // lies at 45 degrees and the result is a 90-degree turn about y.
  RotationBetweenUnitVectors(out, &a, &h);
}

D3DXQUATERNION* RotationBetweenUnitVectors(D3DXQUATERNION* out, const D3DXVECTOR3* from,
                                           const D3DXVECTOR3* to) {
  D3DXVECTOR3 cross;
  // The cross product has length sin and the dot product is cos of the angle between unit inputs,
  // so the quaternion already has unit length.
  D3DXVec3Cross(&cross, from, to);
  *out = D3DXQUATERNION(cross.x, cross.y, cross.z, D3DXVec3Dot(from, to));
  return out;
}
