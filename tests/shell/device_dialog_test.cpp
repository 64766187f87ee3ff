// The "Select Device" dialog over a launched shell, driven as the user would:
// what it shows for the device table, how a pick takes a record's choices,
// and what OK and Cancel do to the device.
#include <algorithm>

#include "error_texts.h"
#include "fake_direct3d.h"
#include "shell/app_timer.h"
#include "shell_fixture.h"

namespace {

using Calls = std::vector<std::string>;

class DeviceDialogTest : public LaunchedShellTest {
 protected:
  void SetUp() override {
    LaunchedShellTest::SetUp();
    platform::testing::ClearDialogLog();
    const D3DDISPLAYMODE desktop = {1024, 768, 60, D3DFMT_X8R8G8B8};
    const std::vector<D3DDISPLAYMODE> modes = {
        {640, 480, 60, D3DFMT_X8R8G8B8}, {800, 600, 60, D3DFMT_X8R8G8B8}, {640, 480, 60, D3DFMT_R5G6B5}};
    // Adapter 0: both devices in a window, the hardware one with 2 and 4 samples.
    platform::d3d8::AdapterConfig zero = platform::testing::MakeDirect3DAdapter("zero", desktop, modes);
    zero.hal.multisample = {D3DMULTISAMPLE_NONE, D3DMULTISAMPLE_2_SAMPLES, D3DMULTISAMPLE_4_SAMPLES};
    // Adapter 1: a hardware device for full screen only, and a reference device
    // for which not even "none" passes the multisample check.
    platform::d3d8::AdapterConfig one = platform::testing::MakeDirect3DAdapter("one", desktop, modes);
    one.hal.caps.Caps2 &= ~D3DCAPS2_CANRENDERWINDOWED;
    one.ref.multisample.clear();
    platform::testing::SetDirect3DAdapters({zero, one});
    ASSERT_EQ(S_OK, Launch());
    ASSERT_EQ(2u, app.m_dwAdapterCount);
    app.calls.clear();
  }

  void TearDown() override {
    platform::testing::ClearDialogLog();
    LaunchedShellTest::TearDown();
  }

  // The command F2 gives, with `user` at the dialog.
  void OpenDialog(std::function<void(HWND)> user) {
    platform::testing::ScriptDialog(std::move(user));
    SendMessageA(app.m_hWnd, WM_COMMAND, CMD_CONFIG_DISPLAY, 0);
  }

  // The hook calls but the paints of the paused window.
  Calls DeviceCalls() const {
    Calls out;
    for (const std::string& call : app.calls)
      if (call != "Draw") out.push_back(call);
    return out;
  }

  static bool Checked(HWND dlg, int id) { return IsDlgButtonChecked(dlg, id) == BST_CHECKED; }
  static bool Enabled(HWND dlg, int id) { return IsWindowEnabled(GetDlgItem(dlg, id)) != FALSE; }
};

TEST_F(DeviceDialogTest, TheControlsShowTheCurrentChoice) {
  OpenDialog([](HWND dlg) {
    auto adapters = platform::testing::ReadCombo(dlg, CTL_ADAPTER_LIST);
    EXPECT_EQ((Calls{"Software Rasterizer (zero)", "Software Rasterizer (one)"}), adapters.texts);
    EXPECT_EQ(0, adapters.selected);
    auto devices = platform::testing::ReadCombo(dlg, CTL_DEVICE_LIST);
    EXPECT_EQ((Calls{"HAL", "REF"}), devices.texts);
    EXPECT_EQ((std::vector<LPARAM>{0, 1}), devices.data);
    // Modes in the enumeration's order: R5G6B5 lists as 16 bits, X8R8G8B8 as 32.
    auto modes = platform::testing::ReadCombo(dlg, CTL_MODE_LIST);
    EXPECT_EQ((Calls{"640 x 480 x 16", "640 x 480 x 32", "800 x 600 x 32"}), modes.texts);
    EXPECT_EQ(0, modes.selected);
    EXPECT_FALSE(modes.enabled);  // in a window
    EXPECT_TRUE(Checked(dlg, CTL_WINDOWED_RADIO));
    EXPECT_FALSE(Checked(dlg, CTL_FULLSCREEN_RADIO));
    EXPECT_TRUE(Enabled(dlg, CTL_WINDOWED_RADIO));
    // The multisample list holds the types that pass the check.
    auto samples = platform::testing::ReadCombo(dlg, CTL_MULTISAMPLE_LIST);
    EXPECT_EQ((Calls{"none", "2 samples", "4 samples"}), samples.texts);
    EXPECT_EQ((std::vector<LPARAM>{0, 2, 4}), samples.data);
    EXPECT_EQ(0, samples.selected);
    EXPECT_TRUE(samples.enabled);
    EXPECT_EQ(CTL_ADAPTER_LIST, platform::testing::FocusedDialogControl(dlg));
    platform::testing::ClickButton(dlg, IDCANCEL);
  });
  EXPECT_EQ((Calls{"Select Device"}), platform::testing::DialogLog());
}

TEST_F(DeviceDialogTest, EveryEndWithoutAChangedChoiceCreatesNothingAnew) {
  struct Case {
    const char* what;
    std::function<void(HWND)> user;
  };
  const Case cases[] = {
      {"OK untouched", [](HWND d) { platform::testing::ClickButton(d, IDOK); }},
      {"OK after picking what was chosen",
       [](HWND d) {
         platform::testing::PickComboItem(d, CTL_DEVICE_LIST, 1);
         platform::testing::PickComboItem(d, CTL_DEVICE_LIST, 0);
         platform::testing::PressDialogKey(d, VK_RETURN);
       }},
      {"Cancel after a change",
       [](HWND d) {
         platform::testing::PickComboItem(d, CTL_MULTISAMPLE_LIST, 1);
         platform::testing::ClickButton(d, IDCANCEL);
       }},
      {"Esc", [](HWND d) { platform::testing::PressDialogKey(d, VK_ESCAPE); }},
      {"the caption's close", [](HWND d) { platform::testing::CloseDialog(d); }},
      {"no dialog", nullptr},
  };
  IDirect3DDevice8* device = app.m_pDevice;
  for (const Case& c : cases) {
    if (c.user)
      OpenDialog(c.user);
    else {
      platform::testing::FailNextDialog();
      SendMessageA(app.m_hWnd, WM_COMMAND, CMD_CONFIG_DISPLAY, 0);
    }
    EXPECT_EQ(Calls{}, DeviceCalls()) << c.what;
    EXPECT_EQ(device, app.m_pDevice) << c.what;
    EXPECT_EQ(D3DMULTISAMPLE_NONE, app.m_aAdapters[0].aDevices[0].msWindowed) << c.what;
    EXPECT_EQ(0, s_nPauseCount) << c.what;
    EXPECT_TRUE(app.m_bCanRender) << c.what;
  }
}

TEST_F(DeviceDialogTest, AnAdapterOrDevicePickTakesThatRecordsChoices) {
  // Adapter 1's current device is its reference device, on its third mode.
  app.m_aAdapters[1].dwCurDevice = 1;
  app.m_aAdapters[1].aDevices[1].dwCurMode = 2;
  app.m_aAdapters[1].aDevices[0].dwCurMode = 1;
  OpenDialog([](HWND dlg) {
    ASSERT_TRUE(platform::testing::PickComboItem(dlg, CTL_ADAPTER_LIST, 1));
    EXPECT_EQ(1, platform::testing::ReadCombo(dlg, CTL_DEVICE_LIST).selected);
    EXPECT_EQ(2, platform::testing::ReadCombo(dlg, CTL_MODE_LIST).selected);
    EXPECT_TRUE(Checked(dlg, CTL_WINDOWED_RADIO));
    // The hardware device of adapter 1 cannot render in a window.
    ASSERT_TRUE(platform::testing::PickComboItem(dlg, CTL_DEVICE_LIST, 0));
    EXPECT_EQ(1, platform::testing::ReadCombo(dlg, CTL_MODE_LIST).selected);
    EXPECT_FALSE(Enabled(dlg, CTL_WINDOWED_RADIO));
    EXPECT_FALSE(Checked(dlg, CTL_WINDOWED_RADIO));
    EXPECT_TRUE(Checked(dlg, CTL_FULLSCREEN_RADIO));
    EXPECT_TRUE(platform::testing::ReadCombo(dlg, CTL_MODE_LIST).enabled);
    EXPECT_FALSE(platform::testing::ClickButton(dlg, CTL_WINDOWED_RADIO));
    platform::testing::ClickButton(dlg, IDCANCEL);
  });
  // Cancel wrote nothing.
  EXPECT_EQ(0u, app.m_dwCurAdapter);
  EXPECT_EQ(1u, app.m_aAdapters[1].dwCurDevice);
}

TEST_F(DeviceDialogTest, AMultisampleTypeTheNewChoiceLacksFallsBackToNone) {
  OpenDialog([](HWND dlg) {
    ASSERT_TRUE(platform::testing::PickComboItem(dlg, CTL_MULTISAMPLE_LIST, 2));
    EXPECT_EQ(2, platform::testing::ReadCombo(dlg, CTL_MULTISAMPLE_LIST).selected);
    // The reference device offers "none" only: one entry, disabled.
    platform::testing::PickComboItem(dlg, CTL_DEVICE_LIST, 1);
    auto samples = platform::testing::ReadCombo(dlg, CTL_MULTISAMPLE_LIST);
    EXPECT_EQ((Calls{"none"}), samples.texts);
    EXPECT_FALSE(samples.enabled);
    // Back on the hardware device the edited type is none by now.
    platform::testing::PickComboItem(dlg, CTL_DEVICE_LIST, 0);
    EXPECT_EQ(0, platform::testing::ReadCombo(dlg, CTL_MULTISAMPLE_LIST).selected);
    EXPECT_EQ(3u, platform::testing::ReadCombo(dlg, CTL_MULTISAMPLE_LIST).texts.size());
    // Full screen keeps a type of its own: the window's 2 samples stay apart.
    platform::testing::PickComboItem(dlg, CTL_MULTISAMPLE_LIST, 1);
    platform::testing::ClickButton(dlg, CTL_FULLSCREEN_RADIO);
    EXPECT_EQ(0, platform::testing::ReadCombo(dlg, CTL_MULTISAMPLE_LIST).selected);
    platform::testing::ClickButton(dlg, CTL_WINDOWED_RADIO);
    EXPECT_EQ(1, platform::testing::ReadCombo(dlg, CTL_MULTISAMPLE_LIST).selected);
    platform::testing::ClickButton(dlg, IDCANCEL);
  });
}

// Multisample checks that depend on the surface format and the window flag:
// 4 samples in a window on the X8R8G8B8 desktop, 2 in full screen on R5G6B5.
class FormatChecks : public FakeDirect3D {
 public:
  std::vector<std::pair<D3DFORMAT, BOOL>> asked;
  HRESULT CheckDeviceMultiSampleType(UINT, D3DDEVTYPE, D3DFORMAT surface, BOOL windowed,
                                     D3DMULTISAMPLE_TYPE samples) override {
    if (samples == D3DMULTISAMPLE_2_SAMPLES) asked.push_back({surface, windowed});
    bool pass = samples == D3DMULTISAMPLE_NONE ||
                (samples == D3DMULTISAMPLE_4_SAMPLES && windowed && surface == D3DFMT_X8R8G8B8) ||
                (samples == D3DMULTISAMPLE_2_SAMPLES && !windowed && surface == D3DFMT_R5G6B5);
    return pass ? S_OK : D3DERR_NOTAVAILABLE;
  }
};

TEST_F(DeviceDialogTest, TheMultisampleListIsCheckedForTheDesktopInAWindowAndForTheModeInFullScreen) {
  FormatChecks checks;
  IDirect3D8* direct3d = app.m_pDirect3D;
  app.m_pDirect3D = &checks;  // the dialog's checks only; Cancel creates nothing
  OpenDialog([](HWND dlg) {
    EXPECT_EQ((Calls{"none", "4 samples"}), platform::testing::ReadCombo(dlg, CTL_MULTISAMPLE_LIST).texts);
    platform::testing::PickComboItem(dlg, CTL_MULTISAMPLE_LIST, 1);
    platform::testing::ClickButton(dlg, CTL_FULLSCREEN_RADIO);  // mode 0: 640 x 480 in R5G6B5
    auto samples = platform::testing::ReadCombo(dlg, CTL_MULTISAMPLE_LIST);
    EXPECT_EQ((Calls{"none", "2 samples"}), samples.texts);
    EXPECT_EQ(0, samples.selected);  // full screen has a type of its own
    platform::testing::PickComboItem(dlg, CTL_MULTISAMPLE_LIST, 1);
    platform::testing::PickComboItem(dlg, CTL_MODE_LIST, 1);  // X8R8G8B8: 2 samples gone
    EXPECT_EQ((Calls{"none"}), platform::testing::ReadCombo(dlg, CTL_MULTISAMPLE_LIST).texts);
    platform::testing::ClickButton(dlg, CTL_WINDOWED_RADIO);  // the window's 4 samples were kept
    EXPECT_EQ(1, platform::testing::ReadCombo(dlg, CTL_MULTISAMPLE_LIST).selected);
    platform::testing::ClickButton(dlg, IDCANCEL);
  });
  app.m_pDirect3D = direct3d;
  ASSERT_FALSE(checks.asked.empty());
  EXPECT_EQ(std::make_pair(D3DFMT_X8R8G8B8, TRUE), checks.asked.front());  // the desktop's format
  EXPECT_NE(checks.asked.end(), std::find(checks.asked.begin(), checks.asked.end(),
                                          std::make_pair(D3DFMT_R5G6B5, FALSE)));
  EXPECT_EQ(Calls{}, DeviceCalls());
}

TEST_F(DeviceDialogTest, OkWithAChangeRebuildsTheDeviceThroughTheHooksInOrder) {
  app.m_bTimeRunning = FALSE;
  OpenDialog([](HWND dlg) {
    platform::testing::PickComboItem(dlg, CTL_MULTISAMPLE_LIST, 1);  // 2 samples
    platform::testing::ClickButton(dlg, IDOK);
  });
  EXPECT_EQ((Calls{"ReleaseVolatileResources", "ReleaseDeviceResources", "CreateDeviceResources",
                   "CreateVolatileResources"}),
            DeviceCalls());
  EXPECT_EQ(D3DMULTISAMPLE_2_SAMPLES, app.m_aAdapters[0].aDevices[0].msWindowed);
  EXPECT_EQ(D3DMULTISAMPLE_2_SAMPLES, app.m_presentParams.MultiSampleType);
  EXPECT_TRUE(app.m_presentParams.Windowed);
  EXPECT_TRUE(app.m_bStepOnce);  // time stopped: the new scene advances once
  EXPECT_EQ(0, s_nPauseCount);
  EXPECT_TRUE(app.m_bCanRender);

  // Full screen in the chosen mode, by the keyboard.
  app.calls.clear();
  OpenDialog([](HWND dlg) {
    platform::testing::PressDialogKey(dlg, 'F', false, true);  // "&Fullscreen mode:"
    platform::testing::PressDialogKey(dlg, VK_TAB);             // to the mode list
    EXPECT_EQ(CTL_MODE_LIST, platform::testing::FocusedDialogControl(dlg));
    platform::testing::PressDialogKey(dlg, VK_DOWN);            // 640 x 480 x 32
    platform::testing::PressDialogKey(dlg, VK_RETURN);
  });
  EXPECT_EQ(4u, DeviceCalls().size());
  EXPECT_FALSE(app.m_bWindowMode);
  EXPECT_FALSE(app.m_presentParams.Windowed);
  EXPECT_EQ(1u, app.m_aAdapters[0].aDevices[0].dwCurMode);
  EXPECT_EQ(640u, app.m_presentParams.BackBufferWidth);
  EXPECT_EQ(D3DFMT_X8R8G8B8, app.m_presentParams.BackBufferFormat);
}

TEST_F(DeviceDialogTest, OpeningFromFullScreenGoesToTheWindowFirstAndCancelStaysThere) {
  ASSERT_EQ(S_OK, app.ToggleFullScreen());
  app.calls.clear();
  OpenDialog([this](HWND dlg) {
    EXPECT_TRUE(app.m_bWindowMode);
    EXPECT_TRUE(app.m_presentParams.Windowed);
    EXPECT_TRUE(Checked(dlg, CTL_WINDOWED_RADIO));
    platform::testing::ClickButton(dlg, IDCANCEL);
  });
  EXPECT_EQ((Calls{"ReleaseVolatileResources", "CreateVolatileResources"}), DeviceCalls());
  EXPECT_TRUE(app.m_bWindowMode);
}

TEST_F(DeviceDialogTest, AChoiceWithAnEmptyMultisampleListIsWrittenWithoutMultisampling) {
  OpenDialog([](HWND dlg) {
    platform::testing::PickComboItem(dlg, CTL_ADAPTER_LIST, 1);
    platform::testing::PickComboItem(dlg, CTL_DEVICE_LIST, 1);  // adapter 1's reference device
    auto samples = platform::testing::ReadCombo(dlg, CTL_MULTISAMPLE_LIST);
    EXPECT_TRUE(samples.texts.empty());
    EXPECT_EQ(CB_ERR, samples.selected);
    EXPECT_FALSE(samples.enabled);
    platform::testing::ClickButton(dlg, IDOK);
  });
  // The list's error value is no multisample type: none is written. (This
  // device then fails to open, as nothing passes its checks.)
  EXPECT_EQ(1u, app.m_aAdapters[1].dwCurDevice);
  EXPECT_EQ(D3DMULTISAMPLE_NONE, app.m_aAdapters[1].aDevices[1].msWindowed);
  EXPECT_EQ(D3DMULTISAMPLE_NONE, app.m_presentParams.MultiSampleType);
}

TEST_F(DeviceDialogTest, AStrayReferenceOnTheOldDeviceEndsTheProgram) {
  IDirect3DDevice8* device = app.m_pDevice;
  OpenDialog([device](HWND dlg) {
    platform::testing::PickComboItem(dlg, CTL_MULTISAMPLE_LIST, 1);
    device->AddRef();
    platform::testing::ClickButton(dlg, IDOK);
  });
  EXPECT_FALSE(IsWindow(app.m_hWnd));
  EXPECT_EQ(1, app.count[RecordingShell::kShutDown]);
  ASSERT_FALSE(BoxTexts().empty());
  EXPECT_EQ(ErrorText(SHELLERR_DEVICE_STILL_REFERENCED) + kExitNotice, BoxTexts().back());
  device->Release();
}

TEST_F(DeviceDialogTest, ANewDeviceThatWillNotOpenEvenOnTheReferenceDeviceEndsTheProgram) {
  app.FailFrom(RecordingShell::kCreateDeviceResources, 2, E_OUTOFMEMORY);
  OpenDialog([](HWND dlg) {
    platform::testing::PickComboItem(dlg, CTL_MULTISAMPLE_LIST, 1);
    platform::testing::ClickButton(dlg, IDOK);
  });
  EXPECT_FALSE(IsWindow(app.m_hWnd));
  EXPECT_EQ(1, app.count[RecordingShell::kShutDown]);
  const std::vector<std::string> boxes = BoxTexts();
  ASSERT_EQ(2u, boxes.size());  // the switch to the reference device, then the end
  EXPECT_NE(std::string::npos, boxes[0].find(kReferenceNotice));
  EXPECT_NE(std::string::npos, boxes[1].find(kExitNotice));
}

}  // namespace
