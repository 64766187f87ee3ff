// A camera's position and lens with the matrices derived from them: the
// view matrix, the billboard matrix that turns objects to face the camera,
// and the projection matrix (row vectors, left-handed). The client reads the
// fields directly.
#pragma once

#include "platform/d3dx8.h"

class ViewCamera {
 public:
  // Eye at the origin looking along +z with +y up; a 45-degree vertical field
  // of view, aspect 1, near 1, far 1000.
  ViewCamera();

  // The view and billboard matrices. A view that cannot be inverted (the eye
  // on the point looked at, or up along the view direction) gets the
  // identity billboard.
  void SetView(const D3DXVECTOR3* eye, const D3DXVECTOR3* lookAt, const D3DXVECTOR3* up);
  void SetProjection(FLOAT fov, FLOAT aspect, FLOAT zNear, FLOAT zFar);

  D3DXVECTOR3 m_vEye;
  D3DXVECTOR3 m_vLookAt;
  D3DXVECTOR3 m_vUp;
  D3DXVECTOR3 m_vViewDir;
  D3DXVECTOR3 m_vSide;  // m_vViewDir x m_vUp, not normalised
  D3DXMATRIX m_matView;
  D3DXMATRIX m_matBillboard;
  FLOAT m_fFov;
  FLOAT m_fAspect;
  FLOAT m_fZNear;
  FLOAT m_fZFar;
  D3DXMATRIX m_matProjection;
};
