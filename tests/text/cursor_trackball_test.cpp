// The trackball rotation from the cursor position over a window.
#include <gtest/gtest.h>

#include <cmath>

#include "text/d3d_utilities.h"

namespace {

class CursorTrackballTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "TrackballTest";
    RegisterClassA(&wc);
  }
  HWND MakeWindow(int width, int height) {
    RECT r = {0, 0, width, height};
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
    HWND w = CreateWindowA("TrackballTest", "trackball", WS_OVERLAPPEDWINDOW, 40, 30,
                           r.right - r.left, r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(w, nullptr);
    return w;
  }
  // Puts the cursor at a point of the window's client area.
  static void PlaceCursor(HWND w, LONG x, LONG y) {
    POINT p = {x, y};
    ClientToScreen(w, &p);
    SetCursorPos(p.x, p.y);
  }
};

TEST_F(CursorTrackballTest, CursorAtTheCentreIsNoRotation) {
  HWND w = MakeWindow(200, 100);
  RECT client;
  GetClientRect(w, &client);
  ASSERT_EQ(client.right, 200);
  ASSERT_EQ(client.bottom, 100);
  PlaceCursor(w, 100, 50);
  const D3DXQUATERNION q = CursorTrackballRotation(w, 1.0f);
  EXPECT_EQ(q, D3DXQUATERNION(0, 0, 0, 1));
  DestroyWindow(w);
}

// At the right edge, halfway down, with radius 1: the point lies on the
// hyperbolic sheet at (1, 0, 0.5) and turns about -y by 2 asin(sqrt(1.25)/2).
TEST_F(CursorTrackballTest, CursorAtTheRightEdgeTurnsAboutTheVerticalAxis) {
  HWND w = MakeWindow(200, 100);
  PlaceCursor(w, 200, 50);
  const D3DXQUATERNION q = CursorTrackballRotation(w, 1.0f);
  const float angle = 2.0f * std::asin(std::sqrt(1.25f) / 2.0f);
  EXPECT_NEAR(angle, 1.186f, 1e-3f);
  EXPECT_NEAR(q.x, 0.0f, 1e-6f);
  EXPECT_NEAR(q.y, -std::sin(angle / 2), 1e-6f);
  EXPECT_NEAR(q.z, 0.0f, 1e-6f);
  EXPECT_NEAR(q.w, std::cos(angle / 2), 1e-6f);

  // Inside the sphere's part: a quarter of the way from the centre downward,
  // the point (0, 0.5, sqrt(0.75)) turns about +x.
  PlaceCursor(w, 100, 75);
  const D3DXQUATERNION down = CursorTrackballRotation(w, 1.0f);
  const float downAngle = 2.0f * std::asin(std::sqrt(0.25f + (1 - std::sqrt(0.75f)) * (1 - std::sqrt(0.75f))) / 2);
  EXPECT_NEAR(down.x, std::sin(downAngle / 2), 1e-5f);
  EXPECT_NEAR(down.y, 0.0f, 1e-6f);
  EXPECT_NEAR(down.w, std::cos(downAngle / 2), 1e-5f);
  DestroyWindow(w);
}

// A window without a client area has nowhere to map the cursor to.
TEST_F(CursorTrackballTest, EmptyClientAreaIsNoRotation) {
  HWND w = MakeWindow(0, 0);
  RECT client;
  GetClientRect(w, &client);
  if (client.right - client.left != 0 && client.bottom - client.top != 0)
    GTEST_SKIP() << "the window system gave the window a client area";
  PlaceCursor(w, 10, 10);
  EXPECT_EQ(CursorTrackballRotation(w, 1.0f), D3DXQUATERNION(0, 0, 0, 1));
  DestroyWindow(w);
}

}  // namespace
