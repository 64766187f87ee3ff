// The device on a window of the window layer: presented frames reach the
// window's pixels, and a full-screen device follows the window's focus.
#include "device_fixture.h"

namespace d3d8_test {
namespace {

// Gives each test a shown, focused window with a client area of 200 by 150; the tests create the
// device themselves, windowed or full-screen.
class WindowDeviceTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "D3DWindowTest";
    RegisterClassA(&wc);
    RECT r = {0, 0, 200, 150};
    // Grows the wanted client size by the frame and caption, so that the client area, not the
    // whole window, is 200 by 150.
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
    window_ = CreateWindowA("D3DWindowTest", "d3d", WS_OVERLAPPEDWINDOW, 10, 10, r.right - r.left,
                            r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    ShowWindow(window_, SW_SHOW);
    // Focus has to be in place, and its events handled, before a full-screen device is made,
    // because that device is lost without it.
    platform::testing::GainFocus(window_);
    platform::testing::PumpEvents();
  }
  // The base teardown runs while the window still exists; the window goes last.
  void TearDown() override {
    DeviceTest::TearDown();
    device_ = nullptr;
    DestroyWindow(window_);
  }
  // Windowed, a size of 0 leaves the back buffer to follow the client area; full-screen, an
  // explicit 640 by 480 mode is asked for.
  D3DPRESENT_PARAMETERS Params(bool windowed) {
    D3DPRESENT_PARAMETERS p = WindowedParams(windowed ? 0 : 640, windowed ? 0 : 480);
    p.hDeviceWindow = window_;
    p.Windowed = windowed ? TRUE : FALSE;
    return p;
  }
  HWND window_ = nullptr;
};

TEST_F(WindowDeviceTest, PresentShowsTheFrameInTheWindow) {
  D3DPRESENT_PARAMETERS p = Params(true);
  ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, window_, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device_), D3D_OK);
  EXPECT_EQ(p.BackBufferWidth, 200u);  // 0 takes the client size
  EXPECT_EQ(p.BackBufferHeight, 150u);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x000000FF, 1.0f, 0);
  D3DRECT r = {50, 40, 60, 50};
  device_->Clear(1, &r, D3DCLEAR_TARGET, 0x00FFFF00, 1.0f, 0);
  ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  int w = 0, h = 0;
  std::vector<uint32_t> px = platform::testing::CaptureClient(window_, &w, &h);
  // Asserted before the pixels are read, as the row length of 200 is built into the indices below.
  ASSERT_EQ(w, 200);
  ASSERT_EQ(h, 150);
  EXPECT_EQ(px[5 * 200 + 5] & 0xFFFFFF, 0x0000FFu);
  // Column 55 of row 45 is the middle of the yellow rectangle; the mask drops the top byte, which
  // carries no colour.
  EXPECT_EQ(px[45 * 200 + 55] & 0xFFFFFF, 0xFFFF00u);
}

TEST_F(WindowDeviceTest, FullScreenDeviceFollowsTheFocus) {
  D3DPRESENT_PARAMETERS p = Params(false);
  ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, window_, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device_), D3D_OK);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);
  platform::testing::LoseFocus(window_);
  platform::testing::PumpEvents();
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICELOST);
  platform::testing::GainFocus(window_);
  platform::testing::PumpEvents();
  // Getting the focus back is not enough: the device moves from lost to not reset, and only Reset
  // makes it usable again.
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  ASSERT_EQ(device_->Reset(&p), D3D_OK);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

TEST_F(WindowDeviceTest, NoDeviceForADestroyedWindow) {
  HWND gone = CreateWindowA("D3DWindowTest", "gone", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                            nullptr);
  DestroyWindow(gone);
  D3DPRESENT_PARAMETERS p = Params(true);
  p.hDeviceWindow = gone;
  // A local pointer, so the fixture's own device_ is not involved in the refused call.
  IDirect3DDevice8* d = nullptr;
  EXPECT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, gone, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &d),
            D3DERR_INVALIDCALL);
}

}  // namespace
}  // namespace d3d8_test
