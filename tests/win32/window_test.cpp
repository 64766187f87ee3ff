/*
 * Acts on a window whose procedure logs chosen messages, then compares the log, the window's
 * rectangles and the queue with exact expectations. Most tests open a window, drain the messages
 * of its opening and clear the log, so that what follows comes from the tested action alone.
 * Simulated user actions are followed by PumpEvents before their results are read. Drain then
 * dispatches what is still queued, and the fixture's TearDown destroys a window left open.
 */
#include "window_fixture.h"

namespace win32_test {
namespace {

using WindowTest = RecordingWindow;

TEST_F(WindowTest, ClientAreaIsWhatWasAskedForWithAndWithoutMenu) {
  for (bool menu : {false, true}) {
    HWND h = Open(500, 375, menu);
    ASSERT_NE(h, nullptr);
    RECT c, w;
    GetClientRect(h, &c);
    GetWindowRect(h, &w);
    EXPECT_EQ(c.right, 500);
    EXPECT_EQ(c.bottom, 375);
    // The menu bar adds 20 pixels, 395 in all, and the frame adds none: without a menu the window
    // is exactly as high as its client area.
    EXPECT_EQ(w.bottom - w.top, menu ? 375 + 20 : 375);
    EXPECT_EQ(GetWindowLongA(h, GWL_STYLE), static_cast<LONG>(0x10CE0000));
    // The fixture remembers only the last window opened, so each pass destroys its own.
    DestroyWindow(h);
  }
}

TEST_F(WindowTest, UserResizeIsOneMoveSizeLoopWithFinalRects) {
  HWND h = Open(400, 300);
  Drain();
  Log().clear();
  RECT seen_at_exit = {};
  platform::testing::UserResize(h, 640, 480);
  platform::testing::PumpEvents();
  // The size limits are asked for before the size is set, and a single WM_SIZE carries the final
  // size, width in the low word.
  std::vector<UINT> expected = {WM_ENTERSIZEMOVE, WM_GETMINMAXINFO, WM_SIZE, WM_EXITSIZEMOVE};
  EXPECT_EQ(Messages(), expected);
  GetClientRect(h, &seen_at_exit);
  EXPECT_EQ(seen_at_exit.right, 640);
  EXPECT_EQ(seen_at_exit.bottom, 480);
  EXPECT_EQ(Log()[2].wParam, static_cast<WPARAM>(SIZE_RESTORED));
  EXPECT_EQ(Log()[2].lParam, MAKELPARAM(640, 480));
  // The resized window needs painting: one WM_PAINT, then none.
  EXPECT_EQ(Drain(), std::vector<UINT>{WM_PAINT});
  EXPECT_TRUE(Drain().empty());
}

TEST_F(WindowTest, UserResizeBelowTheMinimumTrackingSizeStopsThere) {
  HWND h = Open(400, 300);
  platform::testing::UserResize(h, 40, 30);
  platform::testing::PumpEvents();
  RECT w;
  GetWindowRect(h, &w);
  // The fixture answers WM_GETMINMAXINFO with 100 x 100, so 40 and 30 are both raised to 100. The
  // limit holds for the whole window, not its client area.
  EXPECT_EQ(w.right - w.left, 100);
  EXPECT_EQ(w.bottom - w.top, 100);
}

TEST_F(WindowTest, UserMoveIsAPairWithoutSize) {
  HWND h = Open();
  Drain();
  Log().clear();
  platform::testing::UserMove(h, 300, 200);
  platform::testing::PumpEvents();
  // The log also records WM_SIZE and WM_GETMINMAXINFO, so this shows that a plain move sends
  // neither.
  EXPECT_EQ(Messages(), (std::vector<UINT>{WM_ENTERSIZEMOVE, WM_MOVE, WM_EXITSIZEMOVE}));
  RECT w;
  GetWindowRect(h, &w);
  EXPECT_EQ(w.left, 300);
  EXPECT_EQ(w.top, 200);
}

TEST_F(WindowTest, ProgrammaticChangesAreNeverAUserLoop) {
  HWND h = Open();
  Drain();
  Log().clear();
  SetWindowPos(h, HWND_NOTOPMOST, 10, 20, 300, 200, SWP_SHOWWINDOW);
  // Switching to another style and back must leave position and width as SetWindowPos set them,
  // which the last two checks confirm.
  SetWindowLongA(h, GWL_STYLE, static_cast<LONG>(0x90080000));
  SetWindowLongA(h, GWL_STYLE, static_cast<LONG>(0x10CE0000));
  for (const auto& r : Log()) {
    EXPECT_NE(r.msg, static_cast<UINT>(WM_ENTERSIZEMOVE));
    EXPECT_NE(r.msg, static_cast<UINT>(WM_EXITSIZEMOVE));
  }
  RECT w;
  GetWindowRect(h, &w);
  EXPECT_EQ(w.left, 10);
  EXPECT_EQ(w.right - w.left, 300);
}

TEST_F(WindowTest, PaintComesOnlyWhileInvalidAndAfterOtherMessages) {
  HWND h = Open();
  // The new window is already waiting to be painted, yet this later message is retrieved first:
  // WM_PAINT is handed out only when no posted message is left.
  PostMessageA(h, WM_USER, 0, 0);
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
  // Not removed by PM_REMOVE: it stays until the window is validated.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_PAINT));
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_PAINT));
  DispatchMessageA(&msg);  // default handling validates
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  InvalidateRect(h, nullptr, FALSE);
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_PAINT));
  // Validating is enough to withdraw the pending WM_PAINT, without retrieving or dispatching it.
  ValidateRect(h, nullptr);
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
}

TEST_F(WindowTest, QuitComesAfterQueuedMessages) {
  HWND h = Open();
  Drain();
  PostMessageA(h, WM_USER, 1, 0);
  // The quit request is held back until the queue is empty, so even the message posted after it
  // arrives first. GetMessageA then returns 0, which ends the loop, but still fills msg with the
  // exit code 3.
  PostQuitMessage(3);
  PostMessageA(h, WM_USER, 2, 0);
  MSG msg;
  std::vector<std::pair<UINT, WPARAM>> got;
  while (GetMessageA(&msg, nullptr, 0, 0)) got.push_back({msg.message, msg.wParam});
  EXPECT_EQ(got, (std::vector<std::pair<UINT, WPARAM>>{{WM_USER, 1}, {WM_USER, 2}}));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 3u);
}

TEST_F(WindowTest, CloseBoxClosesAndNothingReachesTheDestroyedWindow) {
  HWND h = Open();
  Drain();
  Log().clear();
  platform::testing::UserClose(h);
  platform::testing::PumpEvents();
  // Default handling turns WM_SYSCOMMAND into WM_CLOSE, on which the fixture's procedure destroys
  // the window and posts the quit message.
  EXPECT_EQ(Messages(), (std::vector<UINT>{WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY}));
  EXPECT_FALSE(IsWindow(h));
  Log().clear();
  // For a destroyed window sending gives 0 and posting fails, and neither reaches the procedure.
  EXPECT_EQ(SendMessageA(h, WM_CLOSE, 0, 0), 0);
  EXPECT_FALSE(PostMessageA(h, WM_USER, 0, 0));
  EXPECT_TRUE(Log().empty());
  // WM_QUIT belongs to the thread, not the window, so it outlives it. Draining also keeps it from
  // the next test.
  EXPECT_EQ(Drain(), std::vector<UINT>{WM_QUIT});
}

TEST_F(WindowTest, MinimiseAndRestoreAreSizeMessages) {
  HWND h = Open();
  Drain();
  Log().clear();
  platform::testing::UserMinimize(h);
  // Pumping after each action delivers the two size changes separately, in order.
  platform::testing::PumpEvents();
  platform::testing::UserRestore(h);
  platform::testing::PumpEvents();
  ASSERT_EQ(Messages(), (std::vector<UINT>{WM_SIZE, WM_SIZE}));
  EXPECT_EQ(Log()[0].wParam, static_cast<WPARAM>(SIZE_MINIMIZED));
  EXPECT_EQ(Log()[1].wParam, static_cast<WPARAM>(SIZE_RESTORED));
}

}  // namespace
}  // namespace win32_test
