// The view camera's matrices.
#include "text/view_camera.h"

ViewCamera::ViewCamera() {
  const D3DXVECTOR3 eye(0.0f, 0.0f, 0.0f);
  const D3DXVECTOR3 lookAt(0.0f, 0.0f, 1.0f);
  const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
  SetView(&eye, &lookAt, &up);
  SetProjection(D3DX_PI / 4.0f, 1.0f, 1.0f, 1000.0f);
}

void ViewCamera::SetView(const D3DXVECTOR3* eye, const D3DXVECTOR3* lookAt, const D3DXVECTOR3* up) {
  m_vEye = *eye;
  m_vLookAt = *lookAt;
  m_vUp = *up;
  const D3DXVECTOR3 toLookAt = m_vLookAt - m_vEye;
  D3DXVec3Normalize(&m_vViewDir, &toLookAt);
  D3DXVec3Cross(&m_vSide, &m_vViewDir, &m_vUp);
  D3DXMatrixLookAtLH(&m_matView, &m_vEye, &m_vLookAt, &m_vUp);
  // A singular view has no inverse; the billboard then leaves objects as
  // they are rather than keeping a stale or undefined rotation.
  if (!D3DXMatrixInverse(&m_matBillboard, nullptr, &m_matView)) D3DXMatrixIdentity(&m_matBillboard);
  m_matBillboard._41 = 0.0f;
  m_matBillboard._42 = 0.0f;
  m_matBillboard._43 = 0.0f;
}

void ViewCamera::SetProjection(FLOAT fov, FLOAT aspect, FLOAT zNear, FLOAT zFar) {
  m_fFov = fov;
  m_fAspect = aspect;
  m_fZNear = zNear;
  m_fZFar = zFar;
  D3DXMatrixPerspectiveFovLH(&m_matProjection, fov, aspect, zNear, zFar);
}
