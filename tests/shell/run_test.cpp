// Whole runs on the headless platform: the hook order over one scripted run,
// the start-up failures and the ways a run ends.
#include "error_texts.h"
#include "shell_fixture.h"

namespace {

using Calls = std::vector<std::string>;
using RunTest = LaunchedShellTest;

// Size and title are set before Launch, which reads them while it makes the window and the device.
// No frame runs here until the loop, so the call list holds the three set-up hooks alone.
TEST_F(RunTest, LaunchSetsUpWindowDeviceAndFlags) {
  app.m_dwInitialWidth = 500;
  app.m_dwInitialHeight = 375;
  app.m_pszTitle = "Vantrell";
  ASSERT_EQ(S_OK, Launch());
  EXPECT_EQ((Calls{"StartUp", "CreateDeviceResources", "CreateVolatileResources"}), app.calls);
  ASSERT_NE(nullptr, app.m_hWnd);
  EXPECT_EQ(app.m_hWnd, app.m_hFocusWnd);
  EXPECT_TRUE(app.m_bShown);
  EXPECT_TRUE(app.m_bCanRender);
  EXPECT_TRUE(app.m_bWindowMode);
  EXPECT_EQ(500, app.m_rcClient.right - app.m_rcClient.left);
  EXPECT_EQ(375, app.m_rcClient.bottom - app.m_rcClient.top);
  // The mask is exactly the sum of the five styles: 0x10000000 visible, 0x00C00000 caption,
  // 0x00080000 system menu, 0x00040000 thick frame and 0x00020000 minimize box. Other style bits,
  // such as the maximize box at 0x00010000, are not checked.
  EXPECT_EQ(static_cast<DWORD>(WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX),
            app.m_dwWindowedStyle & 0x10CE0000u);
  char title[64] = "";
  GetWindowTextA(app.m_hWnd, title, sizeof(title));
  EXPECT_STREQ("Vantrell", title);
  EXPECT_NE(nullptr, GetMenu(app.m_hWnd));
  // The present parameters of the window device.
  const D3DPRESENT_PARAMETERS& pp = app.m_presentParams;
  EXPECT_EQ(500u, pp.BackBufferWidth);
  EXPECT_EQ(375u, pp.BackBufferHeight);
  EXPECT_EQ(app.m_aAdapters[0].desktopMode.Format, pp.BackBufferFormat);
  EXPECT_EQ(1u, pp.BackBufferCount);
  EXPECT_EQ(D3DSWAPEFFECT_DISCARD, pp.SwapEffect);
  EXPECT_EQ(app.m_hWnd, pp.hDeviceWindow);
  EXPECT_TRUE(pp.Windowed);
  EXPECT_FALSE(pp.EnableAutoDepthStencil);
  EXPECT_EQ(500u, app.m_backBufferDesc.Width);
  EXPECT_EQ(375u, app.m_backBufferDesc.Height);
  // The start device is the hardware device with pure hardware processing.
  EXPECT_EQ(0, std::string(app.m_szDeviceText).rfind("HAL (pure hw vp): ", 0)) << app.m_szDeviceText;
  EXPECT_TRUE(platform::testing::MessageBoxLog().empty());
  platform::testing::UserClose(app.m_hWnd);
  EXPECT_EQ(0, app.RunLoop());
}

// One run goes through a resize, full screen, the window again and Esc, five frames apart. Each
// look comes before the next key in the same Draw, so it records what the previous step left
// behind.
TEST_F(RunTest, HookOrderOverOneScriptedRun) {
  ASSERT_EQ(S_OK, Launch());
  struct Seen {
    UINT width = 0, height = 0;
    BOOL windowed = TRUE;
    D3DFORMAT format = D3DFMT_UNKNOWN;
  };
  // Keyed by Draw number. The values are copied because each later change of size or mode
  // overwrites the shell's own fields.
  std::map<int, Seen> seen;
  auto look = [&](int n) {
    seen[n] = {app.m_backBufferDesc.Width, app.m_backBufferDesc.Height, app.m_presentParams.Windowed,
               app.m_presentParams.BackBufferFormat};
  };
  const HWND hWnd = app.m_hWnd;
  const int code = RunScript({
      {5, [&] { platform::testing::UserResize(hWnd, 640, 480 + 20); }},  // menu bar above the client
      {10, [&] { look(10); AltKey(hWnd, VK_RETURN); }},
      {15, [&] { look(15); AltKey(hWnd, VK_RETURN); }},
      {20, [&] { look(20); platform::testing::TapKey(hWnd, VK_ESCAPE); }},
  });
  EXPECT_EQ(0, code);
  // A resize or a mode switch remakes only the volatile resources. The device resources are
  // created once and released once, at the close, so a second CreateDeviceResources here would
  // mean the device itself was rebuilt.
  const Calls expected = {
      "StartUp", "CreateDeviceResources", "CreateVolatileResources", "frames",
      "ReleaseVolatileResources", "CreateVolatileResources", "frames",   // resize
      "ReleaseVolatileResources", "CreateVolatileResources", "frames",   // into full screen
      "ReleaseVolatileResources", "CreateVolatileResources", "frames",   // back to the window
      "ReleaseVolatileResources", "ReleaseDeviceResources", "ShutDown"};
  EXPECT_EQ(expected, FoldedCalls());
  EXPECT_EQ(640u, seen[10].width);
  EXPECT_EQ(480u, seen[10].height);
  EXPECT_TRUE(seen[10].windowed);
  // Full screen: the default mode, 640x480 in the 16-bit format.
  const ModeRecord& mode = app.m_aAdapters[0].aDevices[0].aModes[app.m_aAdapters[0].aDevices[0].dwCurMode];
  EXPECT_EQ(mode.dwWidth, seen[15].width);
  EXPECT_EQ(mode.dwHeight, seen[15].height);
  EXPECT_EQ(mode.format, seen[15].format);
  EXPECT_EQ(D3DFMT_R5G6B5, seen[15].format);
  EXPECT_FALSE(seen[15].windowed);
  // Back in the window: the client size and the desktop format.
  EXPECT_EQ(640u, seen[20].width);
  EXPECT_EQ(480u, seen[20].height);
  EXPECT_TRUE(seen[20].windowed);
  EXPECT_EQ(app.m_aAdapters[0].desktopMode.Format, seen[20].format);
  EXPECT_FALSE(IsWindow(hWnd));
  EXPECT_TRUE(platform::testing::MessageBoxLog().empty());
}

// The first five ways act inside a Draw; kFailedFrame is scripted before the loop starts, so its
// case in the switch does nothing.
enum CloseWay { kEsc, kAltX, kPopupExit, kMenuExit, kCloseBox, kFailedFrame };

class CloseTest : public LaunchedShellTest, public ::testing::WithParamInterface<CloseWay> {};

TEST_P(CloseTest, EveryWayToCloseTearsDownInOrder) {
  const CloseWay way = GetParam();
  ASSERT_EQ(S_OK, Launch());
  const HWND hWnd = app.m_hWnd;
  // The third Advance fails, one frame after the Draw in which the other ways act, so all of them
  // end the run at about the same frame.
  if (way == kFailedFrame) app.FailOn(RecordingShell::kAdvance, 3, E_FAIL);
  const int code = RunScript({{2, [&] {
    switch (way) {
      case kEsc: platform::testing::TapKey(hWnd, VK_ESCAPE); break;
      case kAltX: AltKey(hWnd, 'X'); break;
      case kPopupExit:
        // The pick is queued before the click, so that it is waiting when the popup opens. The
        // popup log below confirms that one popup was shown.
        platform::testing::ScriptPopupPicks({CMD_EXIT});
        platform::testing::MouseButton(hWnd, 3, true, 10, 10);
        platform::testing::MouseButton(hWnd, 3, false, 10, 10);
        break;
      case kMenuExit: EXPECT_TRUE(platform::testing::PickMenuItem(hWnd, CMD_EXIT)); break;
      case kCloseBox: platform::testing::UserClose(hWnd); break;
      case kFailedFrame: break;
    }
  }}});
  EXPECT_EQ(0, code);
  // The action runs in Draw 2, which leaves room for two more frames at most. Without this check a
  // way that did nothing would still pass, since RunScript closes the window itself after 400
  // frames.
  EXPECT_LT(app.count[RecordingShell::kDraw], 5);  // closed at once, not by the guard
  const size_t n = app.calls.size();
  ASSERT_GE(n, 3u);
  EXPECT_EQ((Calls{"ReleaseVolatileResources", "ReleaseDeviceResources", "ShutDown"}),
            Calls(app.calls.end() - 3, app.calls.end()));
  // The last three calls alone would not show an earlier ShutDown, so the count is checked as
  // well.
  EXPECT_EQ(1, app.count[RecordingShell::kShutDown]);
  EXPECT_FALSE(IsWindow(hWnd));
  EXPECT_TRUE(platform::testing::MessageBoxLog().empty());  // no box, not even for a failed frame
  if (way == kPopupExit) {
    EXPECT_EQ(1u, platform::testing::PopupLog().size());
  }
  // A close sent to the destroyed window runs nothing again.
  SendMessageA(hWnd, WM_CLOSE, 0, 0);
  EXPECT_EQ(n, app.calls.size());
}

INSTANTIATE_TEST_SUITE_P(Ways, CloseTest,
                         ::testing::Values(kEsc, kAltX, kPopupExit, kMenuExit, kCloseBox, kFailedFrame));

// Direct3D is the first thing that can fail: no window exists yet and no hook has run, so the one
// fatal box is all that the start leaves behind.
TEST_F(RunTest, NoDirect3D) {
  platform::testing::FailDirect3DCall(platform::testing::Direct3DCall::kDirect3DCreate8);
  EXPECT_EQ(SHELLERR_NO_DIRECT3D, Launch());
  EXPECT_EQ(nullptr, app.m_hWnd);
  EXPECT_TRUE(app.calls.empty());
  ASSERT_EQ(1u, platform::testing::MessageBoxLog().size());
  EXPECT_EQ(ErrorText(SHELLERR_NO_DIRECT3D) + kExitNotice, platform::testing::MessageBoxLog()[0].text);
  EXPECT_EQ(MB_ICONERROR, platform::testing::MessageBoxLog()[0].type);
}

// Both cases take windowed rendering away from the hardware and the reference device. With only a
// 320x240 mode no device is usable at all; with 640x480 a device is found, but none that can start
// in a window, and the error code tells the two apart.
TEST_F(RunTest, EnumerationFailures) {
  struct Case {
    bool smallModesOnly;
    HRESULT expected;
  } cases[] = {{true, SHELLERR_NO_USABLE_DEVICE}, {false, SHELLERR_NO_WINDOWED_DEVICE}};
  for (const Case& c : cases) {
    // The fixture resets once per test, but this loop starts a new shell per case. The reset has
    // to come before that shell is built, because it forgets the shell registered so far, and the
    // cleared log lets BoxTexts hold this case's box only.
    shell_state::ResetAll();
    platform::testing::ClearMessageBoxLog();
    const D3DDISPLAYMODE desktop = {1024, 768, 60, D3DFMT_X8R8G8B8};
    std::vector<D3DDISPLAYMODE> modes = {{640, 480, 60, D3DFMT_X8R8G8B8}};
    if (c.smallModesOnly) modes = {{320, 240, 60, D3DFMT_X8R8G8B8}};
    auto adapter = platform::testing::MakeDirect3DAdapter("Only", desktop, modes);
    adapter.hal.caps.Caps2 &= ~static_cast<DWORD>(D3DCAPS2_CANRENDERWINDOWED);
    adapter.ref.caps.Caps2 &= ~static_cast<DWORD>(D3DCAPS2_CANRENDERWINDOWED);
    platform::testing::SetDirect3DAdapters({adapter});
    RecordingShell shell;
    EXPECT_EQ(c.expected, shell.Launch(GetModuleHandleA(nullptr)));
    EXPECT_EQ(nullptr, shell.m_hWnd);  // no window, no tear-down
    EXPECT_EQ(nullptr, shell.m_pDirect3D);
    EXPECT_TRUE(shell.calls.empty());
    EXPECT_EQ((std::vector<std::string>{ErrorText(c.expected) + kExitNotice}), BoxTexts());
  }
}

TEST_F(RunTest, AWindowThatCannotBeMadeEndsTheStart) {
  // The window procedure refuses the window, so CreateWindowExA fails.
  struct Refusing : RecordingShell {
    LRESULT HandleMessage(HWND h, UINT msg, WPARAM w, LPARAM l) override {
      // A result of -1 for WM_CREATE makes CreateWindowExA destroy the window and return NULL.
      // Other messages take the usual path.
      return msg == WM_CREATE ? -1 : RecordingShell::HandleMessage(h, msg, w, l);
    }
  } shell;
  EXPECT_EQ(E_FAIL, shell.Launch(GetModuleHandleA(nullptr)));
  EXPECT_EQ(nullptr, shell.m_hWnd);
  EXPECT_EQ(nullptr, shell.m_pDirect3D);
  EXPECT_TRUE(shell.calls.empty());  // no StartUp, no device, nothing to tear down
  EXPECT_EQ((std::vector<std::string>{ErrorText(E_FAIL) + kExitNotice}), BoxTexts());
}

// The window already exists when StartUp runs, so this failure has something to tear down.
// ShutDown follows even a failed StartUp, but the release hooks stay out, as no device was made.
TEST_F(RunTest, StartUpFailureTearsDown) {
  app.FailOn(RecordingShell::kStartUp, 1, E_OUTOFMEMORY);
  EXPECT_EQ(E_OUTOFMEMORY, Launch());
  EXPECT_EQ((Calls{"StartUp", "ShutDown"}), app.calls);
  EXPECT_FALSE(IsWindow(app.m_hWnd));
  EXPECT_EQ(nullptr, app.m_pDirect3D);
  EXPECT_EQ((std::vector<std::string>{ErrorText(E_OUTOFMEMORY) + kExitNotice}), BoxTexts());
}

// FailFrom covers both attempts; FailOn for call 1 would let the reference device succeed. After
// each failed CreateDeviceResources both release hooks run, although CreateVolatileResources was
// never reached, so a release hook must cope with resources that were never made. ShutDown comes
// once, after the second attempt.
TEST_F(RunTest, NoDeviceAtAll) {
  // The hardware device's resources fail, then the reference device's too.
  app.FailFrom(RecordingShell::kCreateDeviceResources, 1, E_FAIL);
  EXPECT_EQ(E_FAIL, Launch());
  EXPECT_EQ((Calls{"StartUp", "CreateDeviceResources", "ReleaseVolatileResources",
                   "ReleaseDeviceResources", "CreateDeviceResources", "ReleaseVolatileResources",
                   "ReleaseDeviceResources", "ShutDown"}),
            app.calls);
  // The first box only warns of the switch to the reference device; the second is fatal and ends
  // the start.
  EXPECT_EQ((std::vector<std::string>{ErrorText(E_FAIL) + kReferenceNotice, ErrorText(E_FAIL) + kExitNotice}),
            BoxTexts());
  EXPECT_EQ(MB_ICONWARNING, platform::testing::MessageBoxLog()[0].type);
  EXPECT_EQ(MB_ICONERROR, platform::testing::MessageBoxLog()[1].type);
  EXPECT_EQ(nullptr, app.m_pDevice);
  EXPECT_FALSE(IsWindow(app.m_hWnd));
}

TEST_F(RunTest, ACloseDuringABoxInsideDeviceCreationEndsTheStart) {
  // The hardware device fails; while its warning box is up the window gets
  // a close. Nothing is created after the tear-down, and no further box.
  platform::testing::FailDirect3DCall(platform::testing::Direct3DCall::kCreateDevice,
                                      D3DERR_OUTOFVIDEOMEMORY);
  // Set before Launch, since the box opens inside it. The close therefore arrives while device
  // creation is still on the call stack, and Launch has to notice on return that the shell is
  // gone.
  platform::testing::DuringNextMessageBox([this] { SendMessageA(app.m_hWnd, WM_CLOSE, 0, 0); });
  EXPECT_TRUE(FAILED(Launch()));
  // CreateDevice itself failed, so there were no resources to release and ShutDown follows StartUp
  // directly.
  EXPECT_EQ((Calls{"StartUp", "ShutDown"}), app.calls);
  EXPECT_EQ(nullptr, app.m_pDevice);
  EXPECT_EQ(1u, platform::testing::MessageBoxLog().size());
  EXPECT_EQ(0, app.RunLoop());
}

TEST_F(RunTest, AQuitAlreadyQueuedEndsTheLoopAtOnce) {
  ASSERT_EQ(S_OK, Launch());
  // A code other than 0 shows that RunLoop returns the value carried by the quit message. The
  // window may still be open afterwards; the fixture's TearDown closes it.
  PostQuitMessage(7);
  EXPECT_EQ(7, app.RunLoop());
  EXPECT_EQ(0, app.count[RecordingShell::kDraw]);
}

TEST_F(RunTest, APresetWindowIsUsedAsItIs) {
  WNDCLASSA wc = {};
  // The preset window uses the shell's own window procedure, so the close at the end reaches the
  // shell as it would in a window made by Launch.
  wc.lpfnWndProc = ShellWndProc;
  wc.lpszClassName = "Preset Window";
  RegisterClassA(&wc);
  const HWND preset = CreateWindowExA(0, "Preset Window", "Preset", WS_VISIBLE | WS_CAPTION, 10, 10, 320,
                                      240, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, preset);
  // Set before Launch, which then keeps this window instead of making one. The style is read from
  // the window too, so the shell's default windowed style does not apply.
  app.m_hWnd = preset;
  ASSERT_EQ(S_OK, Launch());
  EXPECT_EQ(preset, app.m_hWnd);
  EXPECT_EQ(preset, app.m_hFocusWnd);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(preset, GWL_STYLE)), app.m_dwWindowedStyle);
  RECT rc;
  GetClientRect(preset, &rc);
  // A client rectangle starts at 0,0, so right and bottom are the width and height that the shell
  // must have taken over.
  EXPECT_EQ(rc.right, app.m_rcClient.right);
  EXPECT_EQ(rc.bottom, app.m_rcClient.bottom);
  platform::testing::UserClose(preset);
  EXPECT_EQ(0, app.RunLoop());
}

}  // namespace
