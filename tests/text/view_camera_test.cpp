// The view camera's view, billboard and projection matrices.
#include "text/view_camera.h"

#include <gtest/gtest.h>

namespace {

void ExpectMatrixNear(const D3DXMATRIX& actual, const D3DXMATRIX& expected) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(actual.m[r][c], expected.m[r][c], 1e-5f) << "row " << r << " col " << c;
}

void ExpectVectorNear(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-6f);
  EXPECT_NEAR(actual.y, expected.y, 1e-6f);
  EXPECT_NEAR(actual.z, expected.z, 1e-6f);
}

D3DXMATRIX Identity() {
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  return m;
}

TEST(ViewCameraTest, NewCameraLooksAlongZWithA45DegreeLens) {
  const ViewCamera camera;
  ExpectVectorNear(camera.m_vViewDir, {0, 0, 1});
  ExpectVectorNear(camera.m_vSide, {-1, 0, 0});
  ExpectMatrixNear(camera.m_matView, Identity());
  ExpectMatrixNear(camera.m_matBillboard, Identity());
  EXPECT_FLOAT_EQ(camera.m_fFov, 0.785398f);
  EXPECT_EQ(camera.m_fAspect, 1.0f);
  EXPECT_EQ(camera.m_fZNear, 1.0f);
  EXPECT_EQ(camera.m_fZFar, 1000.0f);

  // cot(22.5 degrees) on both axes; depth mapped from [1, 1000] to [0, 1].
  const float cot = 2.4142137f;
  const float q = 1000.0f / 999.0f;
  D3DXMATRIX expected;  // all zero
  expected._11 = cot;
  expected._22 = cot;
  expected._33 = q;
  expected._34 = 1.0f;
  expected._43 = -q;
  ExpectMatrixNear(camera.m_matProjection, expected);
}

// Looking down from above with +z up on the screen: the billboard is the
// camera's rotation, with no translation wherever the eye is.
TEST(ViewCameraTest, ViewFromAboveGivesRotationOnlyBillboard) {
  ViewCamera camera;
  const D3DXMATRIX projection = camera.m_matProjection;
  const D3DXVECTOR3 eye(3, 10, -2), at(3, 0, -2), up(0, 0, 1);
  camera.SetView(&eye, &at, &up);
  ExpectVectorNear(camera.m_vViewDir, {0, -1, 0});
  ExpectVectorNear(camera.m_vSide, {-1, 0, 0});
  EXPECT_EQ(camera.m_vEye, eye);
  EXPECT_EQ(camera.m_vLookAt, at);
  EXPECT_EQ(camera.m_vUp, up);

  // The view carries the eye to the origin and the point looked at onto +z.
  D3DXVECTOR3 v;
  D3DXVec3TransformCoord(&v, &eye, &camera.m_matView);
  ExpectVectorNear(v, {0, 0, 0});
  D3DXVec3TransformCoord(&v, &at, &camera.m_matView);
  ExpectVectorNear(v, {0, 0, 10});

  // The billboard turns the camera's own axes back into world axes.
  D3DXMATRIX billboard = Identity();
  billboard._11 = 1, billboard._12 = 0, billboard._13 = 0;
  billboard._21 = 0, billboard._22 = 0, billboard._23 = 1;
  billboard._31 = 0, billboard._32 = -1, billboard._33 = 0;
  ExpectMatrixNear(camera.m_matBillboard, billboard);

  // Changing the view leaves the projection alone, and the reverse.
  EXPECT_EQ(camera.m_matProjection, projection);
  const D3DXMATRIX view = camera.m_matView;
  camera.SetProjection(1.0f, 2.0f, 0.5f, 50.0f);
  EXPECT_EQ(camera.m_matView, view);
  EXPECT_EQ(camera.m_fAspect, 2.0f);
  EXPECT_NEAR(camera.m_matProjection._11, camera.m_matProjection._22 / 2.0f, 1e-6f);
}

// A view that cannot be inverted gets the identity billboard, never a stale
// rotation from the view before it.
TEST(ViewCameraTest, SingularViewGivesIdentityBillboard) {
  struct Case {
    const char* name;
    D3DXVECTOR3 eye, at, up;
  };
  const Case cases[] = {
      {"up along the view", {0, 10, 0}, {0, 0, 0}, {0, 1, 0}},
      {"eye on the point looked at", {1, 2, 3}, {1, 2, 3}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ViewCamera camera;
    const D3DXVECTOR3 eye(0, 10, 0), at(0, 0, 0), up(0, 0, 1);
    camera.SetView(&eye, &at, &up);  // a billboard that is not the identity
    camera.SetView(&c.eye, &c.at, &c.up);
    ExpectMatrixNear(camera.m_matBillboard, Identity());
  }
  ViewCamera parallel;
  const D3DXVECTOR3 eye(0, 10, 0), at(0, 0, 0), up(0, 1, 0);
  parallel.SetView(&eye, &at, &up);
  ExpectVectorNear(parallel.m_vSide, {0, 0, 0});
}

}  // namespace
