// A program on the shell alone gets the device cursor copy: with the
// full-screen cursor option, full screen shows the window class's arrow,
// marked, as the device's own cursor.
#include "shell_fixture.h"

namespace {

using ShellCursorTest = LaunchedShellTest;

TEST_F(ShellCursorTest, FullScreenShowsTheMarkedClassCursor) {
  app.m_bFullScreenCursor = TRUE;
  ASSERT_EQ(S_OK, Launch());
  ASSERT_EQ(S_OK, app.ToggleFullScreen());
  ASSERT_FALSE(app.m_bWindowMode);
  IDirect3DDevice8* device = app.m_pDevice;
  device->SetCursorPosition(20, 30, 0);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x000000FF, 1.0f, 0);
  device->Present(nullptr, nullptr, nullptr, nullptr);
  const platform::testing::Frame frame = platform::testing::LastPresentedFrame();
  EXPECT_EQ(frame.At(20, 30) & 0xFFFFFF, 0x808080u);  // the mark over the arrow's tip
  EXPECT_EQ(frame.At(21, 31) & 0xFFFFFF, 0x000000u);  // the arrow's outline
  EXPECT_EQ(frame.At(22, 30) & 0xFFFFFF, 0x0000FFu);  // beside it, the cleared frame
}

}  // namespace
