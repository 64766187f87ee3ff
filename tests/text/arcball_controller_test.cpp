// The arcball: points on the ball, rotations for drags across it, pan and
// zoom, and what it does before it knows its view.
#include "text/arcball_controller.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kHalf = 0.70710678f;

LPARAM At(int x, int y) { return static_cast<LPARAM>(MAKELONG(x, y)); }

void ExpectVectorNear(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-5f);
  EXPECT_NEAR(actual.y, expected.y, 1e-5f);
  EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

void ExpectQuaternionNear(const D3DXQUATERNION& actual, const D3DXQUATERNION& expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-5f);
  EXPECT_NEAR(actual.y, expected.y, 1e-5f);
  EXPECT_NEAR(actual.z, expected.z, 1e-5f);
  EXPECT_NEAR(actual.w, expected.w, 1e-5f);
}

D3DXVECTOR3 Rotate(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
  D3DXVECTOR3 out;
  D3DXVec3TransformCoord(&out, &v, &m);
  return out;
}

class ArcballTest : public ::testing::Test {
 protected:
  void SetUp() override { ball_.SetViewSize(200, 200, 1.0f); }
  void Drag(int x0, int y0, int x1, int y1) {
    EXPECT_TRUE(ball_.HandleMouse(nullptr, WM_LBUTTONDOWN, MK_LBUTTON, At(x0, y0)));
    EXPECT_TRUE(ball_.HandleMouse(nullptr, WM_MOUSEMOVE, MK_LBUTTON, At(x1, y1)));
    EXPECT_TRUE(ball_.HandleMouse(nullptr, WM_LBUTTONUP, 0, At(x1, y1)));
  }
  ArcballController ball_;
};

TEST_F(ArcballTest, PointsOnTheBall) {
  struct Case {
    int x, y;
    D3DXVECTOR3 point;
  };
  const Case cases[] = {
      {100, 100, {0, 0, 1}},  {0, 100, {1, 0, 0}},   {200, 100, {-1, 0, 0}},
      {100, 0, {0, -1, 0}},   {100, 200, {0, 1, 0}}, {0, 0, {kHalf, -kHalf, 0}},
      {50, 100, {0.5f, 0, std::sqrt(0.75f)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "(" << c.x << ", " << c.y << ")");
    ExpectVectorNear(ball_.PointOnBall(c.x, c.y), c.point);
  }
  // A ball of half the radius reaches the rim halfway to the edge.
  ball_.SetViewSize(200, 200, 0.5f);
  ExpectVectorNear(ball_.PointOnBall(50, 100), {1, 0, 0});
}

TEST_F(ArcballTest, LeftDragTurnsTheBall) {
  // From the centre to the left edge: a quarter turn about +y, which carries
  // the ball's front (0, 0, 1) onto (1, 0, 0).
  Drag(100, 100, 0, 100);
  ExpectQuaternionNear(ball_.m_qCurrent, {0, kHalf, 0, kHalf});
  ExpectVectorNear(Rotate({0, 0, 1}, ball_.m_matRotation), {1, 0, 0});
  ExpectVectorNear(Rotate({0, 0, 1}, ball_.m_matRotationStep), {1, 0, 0});
  EXPECT_FALSE(ball_.m_bDragging);

  // The next drag starts from the orientation reached: a second quarter turn
  // the same way makes a half turn about +y.
  Drag(100, 100, 0, 100);
  ExpectQuaternionNear(ball_.m_qAtPress, {0, kHalf, 0, kHalf});
  ExpectVectorNear(Rotate({0, 0, 1}, ball_.m_matRotation), {0, 0, -1});
  ExpectVectorNear(Rotate({0, 0, 1}, ball_.m_matRotationStep), {1, 0, 0});

  // A drag downward from the centre turns about -x, carrying (0, 0, 1) onto
  // (0, 1, 0); the drag goes on until the button is released.
  ArcballController other;
  other.SetViewSize(200, 200, 1.0f);
  other.HandleMouse(nullptr, WM_LBUTTONDOWN, MK_LBUTTON, At(100, 100));
  other.HandleMouse(nullptr, WM_MOUSEMOVE, MK_LBUTTON, At(100, 200));
  ExpectVectorNear(Rotate({0, 0, 1}, other.m_matRotation), {0, 1, 0});
  EXPECT_TRUE(other.m_bDragging);
}

// Pressing off the ball on one side and dragging off it on the other gives
// opposite rim points: a half turn, never a zero quaternion that would lose
// the orientation for every later drag.
TEST_F(ArcballTest, DragBetweenOppositeRimPointsIsAHalfTurn) {
  D3DXQUATERNION q;
  const D3DXVECTOR3 right(1, 0, 0), left(-1, 0, 0), front(0, 0, 1), back(0, 0, -2);
  RotationBetweenVectors(&q, &right, &left);
  EXPECT_NEAR(q.w, 0.0f, 1e-6f);
  EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z, 1.0f, 1e-6f);
  EXPECT_NEAR(q.x, 0.0f, 1e-6f);  // the axis is perpendicular to the direction
  RotationBetweenVectors(&q, &front, &back);
  EXPECT_NEAR(q.w, 0.0f, 1e-6f);
  EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z, 1.0f, 1e-6f);
  EXPECT_NEAR(q.z, 0.0f, 1e-6f);

  Drag(100, 100, 0, 100);  // a quarter turn first
  Drag(0, 100, 200, 100);  // rim (1, 0, 0) to rim (-1, 0, 0)
  const D3DXQUATERNION& c = ball_.m_qCurrent;
  EXPECT_NEAR(c.x * c.x + c.y * c.y + c.z * c.z + c.w * c.w, 1.0f, 1e-5f);
  // The half turn carries the press point onto the release point.
  ExpectVectorNear(Rotate(right, ball_.m_matRotationStep), left);

  // Later drags still turn the ball.
  const D3DXMATRIX before = ball_.m_matRotation;
  Drag(100, 100, 0, 100);
  EXPECT_FALSE(ball_.m_matRotation == before);
}

TEST_F(ArcballTest, RotationBetweenVectorsUsesTheHalfWayDirection) {
  D3DXQUATERNION q;
  const D3DXVECTOR3 x(2, 0, 0), y(0, 3, 0);
  RotationBetweenVectors(&q, &x, &y);
  ExpectQuaternionNear(q, {0, 0, kHalf, kHalf});  // a quarter turn about +z
  RotationBetweenVectors(&q, &x, &x);
  ExpectQuaternionNear(q, {0, 0, 0, 1});
  const D3DXVECTOR3 a(1, 0, 0), b(0, 1, 0);
  EXPECT_EQ(RotationBetweenUnitVectors(&q, &a, &b), &q);
  ExpectQuaternionNear(q, {0, 0, 1, 0});
}

TEST_F(ArcballTest, RightDragPansAndMiddleDragZooms) {
  EXPECT_TRUE(ball_.HandleMouse(nullptr, WM_RBUTTONDOWN, MK_RBUTTON, At(100, 100)));
  EXPECT_TRUE(ball_.HandleMouse(nullptr, WM_MOUSEMOVE, MK_RBUTTON, At(110, 100)));
  EXPECT_NEAR(ball_.m_matPan._41, 0.1f, 1e-6f);
  EXPECT_NEAR(ball_.m_matPan._42, 0.0f, 1e-6f);
  EXPECT_TRUE(ball_.HandleMouse(nullptr, WM_MOUSEMOVE, MK_RBUTTON, At(110, 90)));  // upward: +y
  EXPECT_NEAR(ball_.m_matPanStep._42, 0.1f, 1e-6f);
  EXPECT_NEAR(ball_.m_matPan._41, 0.1f, 1e-6f);
  EXPECT_NEAR(ball_.m_matPan._42, 0.1f, 1e-6f);

  EXPECT_TRUE(ball_.HandleMouse(nullptr, WM_MBUTTONDOWN, MK_MBUTTON, At(100, 100)));
  EXPECT_TRUE(ball_.HandleMouse(nullptr, WM_MOUSEMOVE, MK_MBUTTON, At(100, 80)));
  EXPECT_NEAR(ball_.m_matPanStep._43, 0.5f, 1e-6f);
  EXPECT_NEAR(ball_.m_matPan._41, 0.1f, 1e-6f);
  EXPECT_NEAR(ball_.m_matPan._43, 0.5f, 1e-6f);

  // The pan scale scales the steps; the left button wins over the others.
  ball_.SetPanScale(2.0f);
  ball_.HandleMouse(nullptr, WM_RBUTTONDOWN, MK_RBUTTON, At(100, 100));
  ball_.HandleMouse(nullptr, WM_MOUSEMOVE, MK_RBUTTON, At(110, 100));
  EXPECT_NEAR(ball_.m_matPanStep._41, 0.2f, 1e-6f);
  const D3DXMATRIX pan = ball_.m_matPan;
  ball_.HandleMouse(nullptr, WM_MOUSEMOVE, MK_LBUTTON | MK_RBUTTON, At(150, 100));
  EXPECT_EQ(ball_.m_matPan, pan);
  EXPECT_TRUE(ball_.m_bDragging);
}

TEST_F(ArcballTest, UnhandledMessagesChangeNothing) {
  Drag(100, 100, 0, 100);
  const D3DXQUATERNION q = ball_.m_qCurrent;
  const D3DXMATRIX pan = ball_.m_matPan;
  for (UINT message : {WM_RBUTTONUP, WM_MBUTTONUP, WM_LBUTTONDBLCLK, WM_KEYDOWN}) {
    EXPECT_FALSE(ball_.HandleMouse(nullptr, message, MK_LBUTTON, At(30, 40))) << message;
  }
  EXPECT_TRUE(ball_.HandleMouse(nullptr, WM_MOUSEMOVE, 0, At(30, 40)));  // no button held
  EXPECT_EQ(ball_.m_qCurrent, q);
  EXPECT_EQ(ball_.m_matPan, pan);
  EXPECT_FALSE(ball_.m_bDragging);
}

// Mouse input before the view has a size turns nothing and pans nothing, and
// leaves no infinite or undefined values behind.
TEST(ArcballBeforeViewSizeTest, MouseInputIsHarmless) {
  ArcballController ball;
  EXPECT_EQ(ball.m_nViewWidth, 0);
  EXPECT_EQ(ball.m_nViewHeight, 0);
  EXPECT_EQ(ball.m_fBallRadius, 1.0f);
  EXPECT_EQ(ball.m_fPanScale, 1.0f);
  EXPECT_EQ(ball.m_qCurrent, D3DXQUATERNION(0, 0, 0, 1));
  EXPECT_FALSE(ball.m_bDragging);
  EXPECT_FALSE(ball.m_bMirrored);
  EXPECT_EQ(ball.PointOnBall(10, 20), D3DXVECTOR3(0, 0, 1));

  ball.HandleMouse(nullptr, WM_LBUTTONDOWN, MK_LBUTTON, At(10, 20));
  ball.HandleMouse(nullptr, WM_MOUSEMOVE, MK_LBUTTON, At(300, 5));
  ExpectQuaternionNear(ball.m_qCurrent, {0, 0, 0, 1});
  ball.HandleMouse(nullptr, WM_RBUTTONDOWN, MK_RBUTTON, At(10, 20));
  ball.HandleMouse(nullptr, WM_MOUSEMOVE, MK_RBUTTON, At(50, 60));
  ball.HandleMouse(nullptr, WM_MBUTTONDOWN, MK_MBUTTON, At(10, 20));
  ball.HandleMouse(nullptr, WM_MOUSEMOVE, MK_MBUTTON, At(50, 60));
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  EXPECT_EQ(ball.m_matPan, identity);

  ball.SetViewSize(100, 100, 0.0f);  // a ball without a radius
  EXPECT_EQ(ball.PointOnBall(0, 0), D3DXVECTOR3(0, 0, 1));
}

}  // namespace
