// Pauses, minimising, resizing and the full-screen switch as the window
// system delivers them.
#include "error_texts.h"
#include "shell/app_timer.h"
#include "shell_fixture.h"

namespace {

using Calls = std::vector<std::string>;

class WindowEventsTest : public LaunchedShellTest {
 protected:
  void SetUp() override {
    LaunchedShellTest::SetUp();
    ASSERT_EQ(S_OK, Launch());
    // Launching records calls of its own. They are dropped here so that each test compares only
    // what its own events cause.
    app.calls.clear();
  }
};

TEST_F(WindowEventsTest, PausesNest) {
  // By hand the clock moves only when the test advances it, so whether app time changed depends on
  // the pause alone and not on how fast the test runs.
  platform::testing::UseManualClock(5000000000);
  AppTimer(TimerStart);
  struct Step {
    BOOL pause;
    int count;
    bool canRender;
    bool timeMoves;
  } steps[] = {{TRUE, 1, false, false}, {TRUE, 2, false, false}, {FALSE, 1, false, false},
               {FALSE, 0, true, true}};
  // The count goes 1, 2, 1, 0. The first release still leaves one pause open, so drawing and time
  // stay stopped until the second brings the count to 0.
  for (const Step& s : steps) {
    app.SetPaused(s.pause);
    EXPECT_EQ(s.count, s_nPauseCount);
    EXPECT_EQ(s.canRender, app.m_bCanRender != FALSE);
    const float before = AppTimer(TimerGetAppTime);
    platform::testing::AdvanceClockSeconds(1);
    EXPECT_EQ(s.timeMoves, AppTimer(TimerGetAppTime) != before);
  }
  // With scene time stopped a pause leaves the timer alone.
  app.m_bTimeRunning = FALSE;
  // The flag is cleared without stopping the timer itself, so app time still runs here. The pause
  // must stop drawing yet not stop a timer it does not own, since the matching release would
  // otherwise have to start it again.
  app.SetPaused(TRUE);
  const float before = AppTimer(TimerGetAppTime);
  platform::testing::AdvanceClockSeconds(1);
  EXPECT_NE(before, AppTimer(TimerGetAppTime));
  EXPECT_FALSE(app.m_bCanRender);
  app.SetPaused(FALSE);
  EXPECT_TRUE(app.m_bCanRender);
}

TEST_F(WindowEventsTest, MenuAndSizeLoopsPauseAndDeviceCommandsWait) {
  for (UINT enter : {static_cast<UINT>(WM_ENTERMENULOOP), static_cast<UINT>(WM_ENTERSIZEMOVE)}) {
    SendMessageA(app.m_hWnd, enter, 0, 0);
    EXPECT_FALSE(app.m_bCanRender);
    // The device commands do nothing while paused.
    SendMessageA(app.m_hWnd, WM_COMMAND, CMD_TOGGLE_FULLSCREEN, 0);
    SendMessageA(app.m_hWnd, WM_COMMAND, CMD_CONFIG_DISPLAY, 0);
    EXPECT_TRUE(app.m_bWindowMode);
    // Still the one pause of the loop itself: the two refused commands neither added a pause nor
    // released this one.
    EXPECT_EQ(1, s_nPauseCount);
    // A paint while paused redraws the last scene.
    const int draws = app.count[RecordingShell::kDraw];
    const uint64_t presents = platform::testing::PresentedFrameCount();
    SendMessageA(app.m_hWnd, WM_PAINT, 0, 0);
    EXPECT_EQ(draws + 1, app.count[RecordingShell::kDraw]);
    EXPECT_EQ(presents + 1, platform::testing::PresentedFrameCount());
    // Each exit message is numbered one above its enter message: 0x0211 and 0x0212 for the menu
    // loop, 0x0231 and 0x0232 for the size loop.
    SendMessageA(app.m_hWnd, enter + 1, 0, 0);  // the matching exit message
    EXPECT_TRUE(app.m_bCanRender);
    EXPECT_EQ(0, s_nPauseCount);
  }
  // One repaint for each of the two loops and nothing else, so the refused commands released and
  // created no resources.
  EXPECT_EQ((Calls{"Draw", "Draw"}), app.calls);
}

TEST_F(WindowEventsTest, MinimisedTheLoopWaitsAndDrawsNothing) {
  const HWND hWnd = app.m_hWnd;
  int idle = 0;
  int drawsWhileMinimised = -1;
  // The handler stands in for the user while the loop has nothing to draw. On its third call it
  // notes the draw count and restores the window; without that the script would never reach frame
  // 6, as no more frames would come.
  platform::testing::SetIdleHandler([&] {
    ++idle;
    if (idle == 3) {
      drawsWhileMinimised = app.count[RecordingShell::kDraw];
      platform::testing::UserRestore(hWnd);
    }
    return idle < 50;
  });
  const int code = RunScript({
      {3, [&] { platform::testing::UserMinimize(hWnd); }},
      {6, [&] { platform::testing::TapKey(hWnd, VK_ESCAPE); }},
  });
  EXPECT_EQ(0, code);
  // The window is minimised once frame 3 is drawn, so the count must still be 3 on the third idle
  // call. The initial -1 would show that the handler never got that far.
  EXPECT_EQ(3, drawsWhileMinimised);  // no frame ran while the loop waited
  EXPECT_GE(idle, 3);
  // Three frames before the minimise and three after the restore; Escape, pressed at frame 6, ends
  // the run before a seventh.
  EXPECT_EQ(6, app.count[RecordingShell::kDraw]);
}

TEST_F(WindowEventsTest, CommandsWhileMinimisedDoNothing) {
  SendMessageA(app.m_hWnd, WM_SIZE, SIZE_MINIMIZED, 0);
  EXPECT_FALSE(app.m_bShown);
  SendMessageA(app.m_hWnd, WM_COMMAND, CMD_TOGGLE_FULLSCREEN, 0);
  EXPECT_TRUE(app.m_bWindowMode);
  // Checked before the window is restored, so the list covers exactly the minimise and the refused
  // command.
  EXPECT_TRUE(app.calls.empty());
  SendMessageA(app.m_hWnd, WM_SIZE, SIZE_RESTORED, 0);
  EXPECT_TRUE(app.m_bShown);
}

TEST_F(WindowEventsTest, MoveAndResize) {
  const HWND hWnd = app.m_hWnd;
  // A copy, because the program updates its own rectangle as the window moves.
  const RECT before = app.m_rcWindow;
  RunScript({{2, [&] { platform::testing::UserMove(hWnd, before.left + 30, before.top + 40); }},
             {4, [&] { platform::testing::UserResize(hWnd, 640, 500); }},
             {6, [&] { platform::testing::UserResize(hWnd, 20, 20); }},
             {8, [&] { platform::testing::TapKey(hWnd, VK_ESCAPE); }}});
  // The move refreshed the rectangles without a reset; each size change
  // reset once, with the new client size.
  EXPECT_EQ((Calls{"frames", "ReleaseVolatileResources", "CreateVolatileResources", "frames",
                   "ReleaseVolatileResources", "CreateVolatileResources", "frames",
                   "ReleaseVolatileResources", "ReleaseDeviceResources", "ShutDown"}),
            FoldedCalls());
  // Both resizes keep the top left corner, so the left edge still shows the move alone.
  EXPECT_EQ(before.left + 30, app.m_rcWindow.left);
  // The window is never smaller than 100 by 100 (outer size).
  EXPECT_EQ(100, app.m_rcWindow.right - app.m_rcWindow.left);
  // The last resize asked for 20 by 20 and was raised to the minimum. The back buffer is compared
  // with the client area below, which is what is left of those 100 by 100 inside the frame.
  EXPECT_EQ(100, app.m_rcWindow.bottom - app.m_rcWindow.top);
  EXPECT_EQ(static_cast<UINT>(app.m_rcClient.right), app.m_presentParams.BackBufferWidth);
  EXPECT_EQ(static_cast<UINT>(app.m_rcClient.bottom), app.m_presentParams.BackBufferHeight);
}

TEST_F(WindowEventsTest, AFailedResetAfterAResizeEndsTheRun) {
  const HWND hWnd = app.m_hWnd;
  // Set up before the run, so that the reset which the resize causes is the one that fails.
  platform::testing::FailDirect3DCall(platform::testing::Direct3DCall::kReset);
  // No Escape or close is scripted: the failure itself has to end the run, and the exit code is
  // still 0.
  EXPECT_EQ(0, RunScript({{2, [&] { platform::testing::UserResize(hWnd, 700, 520); }}}));
  // (A paint during the box may redraw the paused window.)
  EXPECT_EQ((Calls{"ReleaseVolatileResources", "ReleaseVolatileResources", "ReleaseDeviceResources",
                   "ShutDown"}),
            app.CallsOf({RecordingShell::kReleaseVolatileResources, RecordingShell::kReleaseDeviceResources,
                         RecordingShell::kShutDown, RecordingShell::kCreateVolatileResources}));
  // The volatile resources are released once for the reset and once more in the final clean-up,
  // with no creation in between. A release must therefore cope with resources that are already
  // gone.
  EXPECT_EQ((std::vector<std::string>{ErrorText(SHELLERR_RESET_FAILED) + kExitNotice}), BoxTexts());
  EXPECT_FALSE(IsWindow(hWnd));
}

TEST_F(WindowEventsTest, FullScreenKeepsTheWindowFrameOut) {
  SendMessageA(app.m_hWnd, WM_COMMAND, CMD_TOGGLE_FULLSCREEN, 0);
  ASSERT_FALSE(app.m_bWindowMode);
  EXPECT_EQ(static_cast<LONG>(WS_POPUP | WS_SYSMENU | WS_VISIBLE), GetWindowLongA(app.m_hWnd, GWL_STYLE));
  EXPECT_EQ(HTCLIENT, SendMessageA(app.m_hWnd, WM_NCHITTEST, 0, 0));
  // TRUE means the program has dealt with the command itself, so moving, sizing, maximising, the
  // key menu and monitor power-down do not reach the default handling.
  for (WPARAM sc : {SC_MOVE, SC_SIZE, SC_MAXIMIZE, SC_KEYMENU, SC_MONITORPOWER})
    EXPECT_EQ(TRUE, SendMessageA(app.m_hWnd, WM_SYSCOMMAND, sc, 0)) << sc;
  EXPECT_EQ(TRUE, SendMessageA(app.m_hWnd, WM_SETCURSOR, 0, 0));
  // No context menu in full screen.
  platform::testing::ScriptPopupPicks({0});
  SendMessageA(app.m_hWnd, WM_CONTEXTMENU, 0, MAKELONG(10, 10));
  EXPECT_TRUE(platform::testing::PopupLog().empty());

  SendMessageA(app.m_hWnd, WM_COMMAND, CMD_TOGGLE_FULLSCREEN, 0);
  ASSERT_TRUE(app.m_bWindowMode);
  // Leaving full screen has to bring back the saved window style in place of the popup style
  // checked above.
  EXPECT_EQ(static_cast<LONG>(app.m_dwWindowedStyle), GetWindowLongA(app.m_hWnd, GWL_STYLE));
  // A suspend query is always allowed.
  EXPECT_EQ(TRUE, SendMessageA(app.m_hWnd, WM_POWERBROADCAST, PBT_APMQUERYSUSPEND, 0));
  // The pauses taken during the two switches have all been released again; one left over would
  // keep the program from drawing for good.
  EXPECT_EQ(0, s_nPauseCount);
  EXPECT_TRUE(app.m_bCanRender);
}

TEST_F(WindowEventsTest, TheDeviceCommandPausesAndFromFullScreenGoesToTheWindowFirst) {
  // Headless and unanswered, the dialog ends as Cancel: nothing is created
  // anew, though the paused window may be repainted meanwhile.
  SendMessageA(app.m_hWnd, WM_COMMAND, CMD_CONFIG_DISPLAY, 0);
  // The number of repaints is left open, but a release or a creation in the list would mean that
  // the device was touched.
  for (const std::string& call : app.calls) EXPECT_EQ("Draw", call);
  EXPECT_EQ(0, s_nPauseCount);
  EXPECT_TRUE(app.m_bCanRender);

  ASSERT_EQ(S_OK, app.ToggleFullScreen());
  // The switch into full screen resets the device too, and its calls must not be mixed up with
  // those of the way back.
  app.calls.clear();
  platform::testing::TapKey(app.m_hWnd, VK_F2);
  MSG msg;
  // No frame loop runs in this test, so the messages are pumped by hand. The key has to pass
  // through the accelerator table to become the device command; dispatched as a plain key press it
  // would not.
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
    if (!TranslateAcceleratorA(app.m_hWnd, LoadAcceleratorsA(nullptr, MAKEINTRESOURCEA(ACCEL_MAIN)), &msg))
      DispatchMessageA(&msg);
  // A single pair, from the switch back to the window. The cancelled dialog adds no second one.
  EXPECT_EQ((Calls{"ReleaseVolatileResources", "CreateVolatileResources"}), app.calls);
  EXPECT_TRUE(app.m_bWindowMode);  // Cancel leaves the program in the window
  EXPECT_EQ(0, s_nPauseCount);
  EXPECT_TRUE(app.m_bCanRender);
}

TEST_F(WindowEventsTest, AFailedSwitchBeforeTheDeviceDialogIsFatal) {
  ASSERT_EQ(S_OK, app.ToggleFullScreen());
  // Set only after the switch into full screen has succeeded, so the failure hits the reset on the
  // way back to the window.
  platform::testing::FailDirect3DCall(platform::testing::Direct3DCall::kReset);
  SendMessageA(app.m_hWnd, WM_COMMAND, CMD_CONFIG_DISPLAY, 0);
  // Failing back into the window falls back to a new device in the window,
  // which works here; so the dialog ran.
  EXPECT_TRUE(app.m_bWindowMode);
  EXPECT_TRUE(BoxTexts().empty());

  ASSERT_EQ(S_OK, app.ToggleFullScreen());
  // A fall-back that cannot make a device either: fatal.
  platform::testing::FailDirect3DCall(platform::testing::Direct3DCall::kReset);
  // With the device resources failing as well, the new device that saved the first attempt cannot
  // be completed, and the program has to give up.
  app.FailFrom(RecordingShell::kCreateDeviceResources, 1, E_OUTOFMEMORY);
  SendMessageA(app.m_hWnd, WM_COMMAND, CMD_CONFIG_DISPLAY, 0);
  EXPECT_FALSE(IsWindow(app.m_hWnd));
  const std::vector<std::string> boxes = BoxTexts();
  // An assertion that stops the test, since back() on an empty vector is undefined. Only the last
  // box is compared, so others may come before it.
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(ErrorText(SHELLERR_RESET_FAILED) + kExitNotice, boxes.back());
  EXPECT_EQ(1, app.count[RecordingShell::kShutDown]);
}

TEST_F(WindowEventsTest, CursorOptionsInFullScreen) {
  app.m_bFullScreenClip = TRUE;
  app.m_bFullScreenCursor = TRUE;
  auto clip = [] {
    RECT r;
    GetClipCursor(&r);
    return r;
  };
  // Taken while still in the window, this is the unrestricted clip that the later checks expect to
  // see again.
  const RECT screen = clip();
  ASSERT_EQ(S_OK, app.ToggleFullScreen());
  RECT window;
  GetWindowRect(app.m_hWnd, &window);
  // In full screen the cursor is confined to the program's window.
  EXPECT_EQ(window.right, clip().right);
  EXPECT_EQ(window.bottom, clip().bottom);
  EXPECT_EQ(TRUE, SendMessageA(app.m_hWnd, WM_SETCURSOR, 0, 0));
  // Minimised, the clip is released.
  SendMessageA(app.m_hWnd, WM_SIZE, SIZE_MINIMIZED, 0);
  EXPECT_EQ(screen.right, clip().right);
  SendMessageA(app.m_hWnd, WM_SIZE, SIZE_RESTORED, 0);
  ASSERT_EQ(S_OK, app.ToggleFullScreen());
  // Leaving full screen releases the clip as well, although restoring the window had come in
  // between.
  EXPECT_EQ(screen.right, clip().right);
  EXPECT_EQ(screen.bottom, clip().bottom);
}

TEST_F(WindowEventsTest, ContextMenuAtSignedScreenCoordinates) {
  platform::testing::ScriptPopupPicks({0});
  SendMessageA(app.m_hWnd, WM_CONTEXTMENU, 0, MAKELONG(-20, 30));
  ASSERT_EQ(1u, platform::testing::PopupLog().size());
  // The coordinates are packed into 16-bit halves, so -20 travels as 0xFFEC. Read as unsigned it
  // would be 65516; a monitor left of the main one does give negative values.
  EXPECT_EQ(-20, platform::testing::PopupLog()[0].x);
  EXPECT_EQ(30, platform::testing::PopupLog()[0].y);
  EXPECT_EQ((std::vector<UINT>{CMD_CONFIG_DISPLAY, CMD_EXIT}), platform::testing::PopupLog()[0].commands);
}

TEST_F(WindowEventsTest, AFailedSwitchIntoFullScreenIsFatal) {
  platform::testing::FailDirect3DCall(platform::testing::Direct3DCall::kReset);
  SendMessageA(app.m_hWnd, WM_COMMAND, CMD_TOGGLE_FULLSCREEN, 0);
  EXPECT_EQ((std::vector<std::string>{ErrorText(SHELLERR_RESET_FAILED) + kExitNotice}), BoxTexts());
  // Unlike the way back to the window, a failed switch into full screen tries no new device: the
  // resources are released and the program shuts down at once.
  EXPECT_EQ((Calls{"ReleaseVolatileResources", "ReleaseVolatileResources", "ReleaseDeviceResources",
                   "ShutDown"}),
            app.calls);
  EXPECT_FALSE(IsWindow(app.m_hWnd));
  // The loop must return at once with 0 now that the window is gone, instead of waiting for
  // messages.
  EXPECT_EQ(0, app.RunLoop());
}

}  // namespace
