// Device creation and its fall-back to the reference device, the device
// description line, full-screen-only devices and stray references.
#include "error_texts.h"
#include "shell_fixture.h"

namespace {

using Calls = std::vector<std::string>;

// Fixture for tests that describe the adapters first, then launch, since launching builds the
// app's records from the fake Direct3D. Expectations come from three places: the app's records and
// present parameters, the live device, and the logs of hook calls and message boxes. Tests that
// need a device launching would not pick move to it afterwards with Reopen.
class DeviceTest : public LaunchedShellTest {
 protected:
  // Both devices render in a window unless a flag is false, which clears that device's windowed
  // capability bit and leaves it full screen only.
  static platform::d3d8::AdapterConfig Adapter(const char* name, bool halWindow = true, bool refWindow = true) {
    const D3DDISPLAYMODE desktop = {1024, 768, 60, D3DFMT_X8R8G8B8};
    auto a = platform::testing::MakeDirect3DAdapter(
        name, desktop, {{640, 480, 60, D3DFMT_X8R8G8B8}, {800, 600, 60, D3DFMT_X8R8G8B8}});
    if (!halWindow) a.hal.caps.Caps2 &= ~static_cast<DWORD>(D3DCAPS2_CANRENDERWINDOWED);
    if (!refWindow) a.ref.caps.Caps2 &= ~static_cast<DWORD>(D3DCAPS2_CANRENDERWINDOWED);
    return a;
  }
  // Asks the live device rather than the app's records, so a record that disagrees with what was
  // really created shows up. Needs an open device.
  D3DDEVICE_CREATION_PARAMETERS Creation() {
    D3DDEVICE_CREATION_PARAMETERS p = {};
    app.m_pDevice->GetCreationParameters(&p);
    return p;
  }
  // Replaces the device by one for the given choice, as a device change
  // does.
  void Reopen(DWORD adapter, DWORD device, BOOL window) {
    // Resources go before the device that made them, the volatile ones first, the same order the
    // app's own device change logs.
    app.ReleaseVolatileResources();
    app.ReleaseDeviceResources();
    app.m_pDevice->Release();
    app.m_pDevice = nullptr;
    app.m_dwCurAdapter = adapter;
    app.m_aAdapters[adapter].dwCurDevice = device;
    // The window setting lives both in the device record and in the app, so both are set to agree
    // before the device is opened.
    app.m_aAdapters[adapter].aDevices[device].bWindowMode = window;
    app.m_bWindowMode = window;
    // A failed ASSERT leaves only this helper, not the calling test, which runs on.
    ASSERT_EQ(S_OK, app.OpenDevice());
  }
};

// The later the failure, the more there is to undo. A failed device creation releases nothing,
// while a failed hook brings both release hooks before the second try, even when
// CreateVolatileResources never ran. StartUp runs once in each case.
TEST_F(DeviceTest, FallBackToTheReferenceDevice) {
  enum Failure { kCreate, kDeviceResources, kVolatileResources };
  struct Case {
    Failure failure;
    HRESULT code;
    Calls calls;
  } cases[] = {
      {kCreate, D3DERR_OUTOFVIDEOMEMORY, {"StartUp", "CreateDeviceResources", "CreateVolatileResources"}},
      {kDeviceResources, E_OUTOFMEMORY,
       {"StartUp", "CreateDeviceResources", "ReleaseVolatileResources", "ReleaseDeviceResources",
        "CreateDeviceResources", "CreateVolatileResources"}},
      {kVolatileResources, E_FAIL,
       {"StartUp", "CreateDeviceResources", "CreateVolatileResources", "ReleaseVolatileResources",
        "ReleaseDeviceResources", "CreateDeviceResources", "CreateVolatileResources"}},
  };
  for (const Case& c : cases) {
    // The cases share global state and logs, so these are cleared before each new shell; a
    // leftover box would break the exact box comparison below.
    shell_state::ResetAll();
    platform::testing::ClearMessageBoxLog();
    platform::testing::ClearDirect3DFailures();
    RecordingShell shell;
    // Only the first attempt may fail: the reference device goes through the same creation call
    // and the same hooks, and has to succeed for Launch to return S_OK.
    if (c.failure == kCreate)
      platform::testing::FailDirect3DCall(platform::testing::Direct3DCall::kCreateDevice, c.code);
    if (c.failure == kDeviceResources) shell.FailOn(RecordingShell::kCreateDeviceResources, 1, c.code);
    if (c.failure == kVolatileResources) shell.FailOn(RecordingShell::kCreateVolatileResources, 1, c.code);
    ASSERT_EQ(S_OK, shell.Launch(GetModuleHandleA(nullptr))) << c.failure;
    EXPECT_EQ(c.calls, shell.calls) << c.failure;
    EXPECT_EQ((std::vector<std::string>{ErrorText(c.code) + kReferenceNotice}), BoxTexts()) << c.failure;
    EXPECT_STREQ("REF (sw vp)", shell.m_szDeviceText);
    EXPECT_EQ(1u, shell.m_aAdapters[0].dwCurDevice);
    EXPECT_TRUE(shell.m_bWindowMode);
    // Closes the window and lets the loop finish, so this shell has ended before the next case
    // resets the shared state.
    platform::testing::UserClose(shell.m_hWnd);
    EXPECT_EQ(0, shell.RunLoop());
  }
}

TEST_F(DeviceTest, TheFallBackGoesToAdapterZeroWithItsWindowSetting) {
  // Adapter 0 renders only in full screen, so the start device is adapter 1's
  // hardware device; when it fails, adapter 0's reference device takes over
  // in full screen.
  platform::testing::SetDirect3DAdapters({Adapter("First", false, false), Adapter("Second")});
  platform::testing::FailDirect3DCall(platform::testing::Direct3DCall::kCreateDevice, E_FAIL);
  ASSERT_EQ(S_OK, Launch());
  EXPECT_EQ(0u, app.m_dwCurAdapter);
  EXPECT_EQ(D3DDEVTYPE_REF, Creation().DeviceType);
  EXPECT_EQ(0u, Creation().AdapterOrdinal);
  // Adapter 0's reference device cannot render in a window either, so the app leaves window mode
  // and the back buffer takes the 640 x 480 mode's width.
  EXPECT_FALSE(app.m_bWindowMode);
  EXPECT_FALSE(app.m_presentParams.Windowed);
  EXPECT_EQ(640u, app.m_presentParams.BackBufferWidth);
  EXPECT_EQ((std::vector<std::string>{ErrorText(E_FAIL) + kReferenceNotice}), BoxTexts());
}

TEST_F(DeviceTest, TheDeviceIsMadeOnTheAdaptersOwnOrdinal) {
  // Adapter 0 yields no device record, so record 0 is adapter 1.
  auto small = Adapter("Small");
  small.modes = {{320, 240, 60, D3DFMT_X8R8G8B8}};
  platform::testing::SetDirect3DAdapters({small, Adapter("Second")});
  ASSERT_EQ(S_OK, Launch());
  ASSERT_EQ(1u, app.m_dwAdapterCount);
  // Record index and Direct3D ordinal differ here: record 0 holds ordinal 1. Creating by the index
  // would open adapter 0 instead.
  EXPECT_EQ(1u, app.m_aAdapters[0].ordinal);
  EXPECT_EQ(1u, Creation().AdapterOrdinal);
  EXPECT_EQ(D3DDEVTYPE_HAL, Creation().DeviceType);
  EXPECT_STREQ("HAL (pure hw vp): Software Rasterizer (Second)", app.m_szDeviceText);
}

TEST_F(DeviceTest, AFullScreenOnlyDeviceFallsBackToTheFirstWindowDevice) {
  platform::testing::SetDirect3DAdapters({Adapter("First"), Adapter("Second", false, false)});
  ASSERT_EQ(S_OK, Launch());
  // Launch settles on a device that can use a window, so the full-screen-only one has to be opened
  // by hand.
  Reopen(1, 0, FALSE);  // adapter 1's hardware device, full screen only
  ASSERT_FALSE(app.m_bWindowMode);
  app.calls.clear();
  EXPECT_EQ(S_OK, app.ToggleFullScreen());
  // The fall-back moves to another adapter, which takes a new device, so the device resources are
  // rebuilt along with the volatile ones.
  EXPECT_EQ((Calls{"ReleaseVolatileResources", "ReleaseDeviceResources", "CreateDeviceResources",
                   "CreateVolatileResources"}),
            app.calls);
  EXPECT_TRUE(app.m_bWindowMode);
  EXPECT_TRUE(app.m_bCanRender);
  EXPECT_EQ(0u, app.m_dwCurAdapter);
  EXPECT_EQ(0u, Creation().AdapterOrdinal);
  EXPECT_TRUE(app.m_presentParams.Windowed);
  EXPECT_TRUE(app.m_aAdapters[0].aDevices[0].bWindowMode);
}

TEST_F(DeviceTest, AStrayReferenceIsFatal) {
  platform::testing::SetDirect3DAdapters({Adapter("First"), Adapter("Second", false, false)});
  ASSERT_EQ(S_OK, Launch());
  Reopen(1, 0, FALSE);
  IDirect3DDevice8* device = app.m_pDevice;
  // With this extra reference the app's own Release cannot bring the count to zero, which is how
  // the stray holder is noticed.
  device->AddRef();  // something still holds the device
  app.calls.clear();
  // Through the command: the fall-back's box, then the switch's own box.
  SendMessageA(app.m_hWnd, WM_COMMAND, CMD_TOGGLE_FULLSCREEN, 0);
  EXPECT_EQ((std::vector<std::string>{ErrorText(SHELLERR_DEVICE_STILL_REFERENCED) + kExitNotice,
                                      ErrorText(SHELLERR_RESET_FAILED) + kExitNotice}),
            BoxTexts());
  // No create hook follows the releases: the change stops at the old device and goes straight to
  // ShutDown.
  EXPECT_EQ((Calls{"ReleaseVolatileResources", "ReleaseDeviceResources", "ShutDown"}), app.calls);
  EXPECT_FALSE(IsWindow(app.m_hWnd));
  EXPECT_EQ(nullptr, app.m_pDirect3D);
  // Gives back the test's own reference, through the pointer saved before the app let go of the
  // device.
  device->Release();
  EXPECT_EQ(0, app.RunLoop());
}

TEST_F(DeviceTest, TheNullReferenceWarningDoesNotStopCreation) {
  // Without a windowed hardware device the launch turns to the reference device, which brings the
  // first box; the null reference capability adds the second, a mere warning.
  auto a = Adapter("First", false);
  a.ref.caps.PrimitiveMiscCaps |= D3DPMISCCAPS_NULLREFERENCE;
  platform::testing::SetDirect3DAdapters({a});
  ASSERT_EQ(S_OK, Launch());
  EXPECT_EQ(D3DDEVTYPE_REF, Creation().DeviceType);
  EXPECT_EQ((std::vector<std::string>{ErrorText(SHELLERR_HARDWARE_NO_WINDOW) + kReferenceNotice,
                                      ErrorText(SHELLERR_NULL_REFERENCE_DEVICE)}),
            BoxTexts());
  EXPECT_EQ(MB_ICONWARNING, platform::testing::MessageBoxLog()[1].type);
}

TEST_F(DeviceTest, FullScreenParametersBothWays) {
  // Set before Launch, which already opens a device; the depth format and auto depth checks below
  // rest on it.
  app.m_bWantDepth = TRUE;
  ASSERT_EQ(S_OK, Launch());
  DeviceRecord& dev = app.m_aAdapters[0].aDevices[0];
  // Picks the last mode, so the sizes below show that the switch follows dwCurMode. dev is a
  // reference and sees the app's later changes, while mode is a copy.
  dev.dwCurMode = dev.dwModeCount - 1;
  const ModeRecord mode = dev.aModes[dev.dwCurMode];
  ASSERT_EQ(S_OK, app.ToggleFullScreen());
  EXPECT_FALSE(app.m_bWindowMode);
  EXPECT_FALSE(dev.bWindowMode);
  EXPECT_FALSE(app.m_presentParams.Windowed);
  EXPECT_EQ(mode.dwWidth, app.m_presentParams.BackBufferWidth);
  EXPECT_EQ(mode.dwHeight, app.m_presentParams.BackBufferHeight);
  EXPECT_EQ(mode.format, app.m_presentParams.BackBufferFormat);
  EXPECT_EQ(mode.depthFormat, app.m_presentParams.AutoDepthStencilFormat);
  EXPECT_EQ(mode.dwWidth, app.m_backBufferDesc.Width);
  ASSERT_EQ(S_OK, app.ToggleFullScreen());
  EXPECT_TRUE(app.m_presentParams.Windowed);
  // Back in a window, the size comes from the client area and the format from the desktop, no
  // longer from the chosen mode.
  EXPECT_EQ(static_cast<UINT>(app.m_rcClient.right), app.m_presentParams.BackBufferWidth);
  EXPECT_EQ(static_cast<UINT>(app.m_rcClient.bottom), app.m_presentParams.BackBufferHeight);
  EXPECT_EQ(app.m_aAdapters[0].desktopMode.Format, app.m_presentParams.BackBufferFormat);
  EXPECT_TRUE(app.m_presentParams.EnableAutoDepthStencil);
}

}  // namespace
