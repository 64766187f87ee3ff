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
    testing_platform::ClearDialogLog();
    const D3DDISPLAYMODE desktop = {1024, 768, 60, D3DFMT_X8R8G8B8};
    const std::vector<D3DDISPLAYMODE> modes = {
        {640, 480, 60, D3DFMT_X8R8G8B8}, {800, 600, 60, D3DFMT_X8R8G8B8}, {640, 480, 60, D3DFMT_R5G6B5}};
    // Adapter 0: both devices in a window, the hardware one with 2 and 4 samples.
    d3d8::AdapterConfig zero = testing_platform::MakeDirect3DAdapter("zero", desktop, modes);
    zero.hal.multisample = {D3DMULTISAMPLE_NONE, D3DMULTISAMPLE_2_SAMPLES, D3DMULTISAMPLE_4_SAMPLES};
    // Adapter 1: a hardware device for full screen only, and a reference device
    // for which not even "none" passes the multisample check.
    d3d8::AdapterConfig one = testing_platform::MakeDirect3DAdapter("one", desktop, modes);
    one.hal.caps.Caps2 &= ~D3DCAPS2_CANRENDERWINDOWED;
    one.ref.multisample.clear();
    testing_platform::SetDirect3DAdapters({zero, one});
    ASSERT_EQ(S_OK, Launch());
    ASSERT_EQ(2u, app.m_dwAdapterCount);
    app.calls.clear();
  }

  void TearDown() override {
    testing_platform::ClearDialogLog();
    LaunchedShellTest::TearDown();
  }

  // The command F2 gives, with `user` at the dialog.
  void OpenDialog(std::function<void(HWND)> user) {
    testing_platform::ScriptDialog(std::move(user));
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
    auto adapters = testing_platform::ReadCombo(dlg, CTL_ADAPTER_LIST);
    EXPECT_EQ((Calls{"Software Rasterizer (zero)", "Software Rasterizer (one)"}), adapters.texts);
    EXPECT_EQ(0, adapters.selected);
    auto devices = testing_platform::ReadCombo(dlg, CTL_DEVICE_LIST);
    EXPECT_EQ((Calls{"HAL", "REF"}), devices.texts);
    EXPECT_EQ((std::vector<LPARAM>{0, 1}), devices.data);
    // Modes in the enumeration's order: R5G6B5 lists as 16 bits, X8R8G8B8 as 32.
    auto modes = testing_platform::ReadCombo(dlg, CTL_MODE_LIST);
    EXPECT_EQ((Calls{"640 x 480 x 16", "640 x 480 x 32", "800 x 600 x 32"}), modes.texts);
    EXPECT_EQ(0, modes.selected);
    EXPECT_FALSE(modes.enabled);  // in a window
    EXPECT_TRUE(Checked(dlg, CTL_WINDOWED_RADIO));
    EXPECT_FALSE(Checked(dlg, CTL_FULLSCREEN_RADIO));
    EXPECT_TRUE(Enabled(dlg, CTL_WINDOWED_RADIO));
    // The multisample list holds the types that pass the check.
    auto samples = testing_platform::ReadCombo(dlg, CTL_MULTISAMPLE_LIST);
    EXPECT_EQ((Calls{"none", "2 samples", "4 samples"}), samples.texts);
    EXPECT_EQ((std::vector<LPARAM>{0, 2, 4}), samples.data);
    EXPECT_EQ(0, samples.selected);
    EXPECT_TRUE(samples.enabled);
    EXPECT_EQ(CTL_ADAPTER_LIST, testing_platform::FocusedDialogControl(dlg));
    testing_platform::ClickButton(dlg, IDCANCEL);
  });
  EXPECT_EQ((Calls{"Select Device"}), testing_platform::DialogLog());
}

TEST_F(DeviceDialogTest, EveryEndWithoutAChangedChoiceCreatesNothingAnew) {
  struct Case {
    const char* what;
    std::function<void(HWND)> user;
  };
  const Case cases[] = {
      {"OK untouched", [](HWND d) { testing_platform::ClickButton(d, IDOK); }},
      {"OK after picking what was chosen",
       [](HWND d) {
         testing_platform::PickComboItem(d, CTL_DEVICE_LIST, 1);
         testing_platform::PickComboItem(d, CTL_DEVICE_LIST, 0);
         testing_platform::PressDialogKey(d, VK_RETURN);
       }},
      {"Cancel after a change",
       [](HWND d) {
         testing_platform::PickComboItem(d, CTL_MULTISAMPLE_LIST, 1);
         testing_platform::ClickButton(d, IDCANCEL);
       }},
      {"Esc", [](HWND d) { testing_platform::PressDialogKey(d, VK_ESCAPE); }},
      {"the caption's close", [](HWND d) { testing_platform::CloseDialog(d); }},
      {"no dialog", nullptr},
  };
  IDirect3DDevice8* device = app.m_pDevice;
  for (const Case& c : cases) {
    if (c.user)
      OpenDialog(c.user);
    else {
      testing_platform::FailNextDialog();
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
    ASSERT_TRUE(testing_platform::PickComboItem(dlg, CTL_ADAPTER_LIST, 1));
    EXPECT_EQ(1, testing_platform::ReadCombo(dlg, CTL_DEVICE_LIST).selected);
    EXPECT_EQ(2, testing_platform::ReadCombo(dlg, CTL_MODE_LIST).selected);
    EXPECT_TRUE(Checked(dlg, CTL_WINDOWED_RADIO));
    // The hardware device of adapter 1 cannot render in a window.
    ASSERT_TRUE(testing_platform::PickComboItem(dlg, CTL_DEVICE_LIST, 0));
    EXPECT_EQ(1, testing_platform::ReadCombo(dlg, CTL_MODE_LIST).selected);
    EXPECT_FALSE(Enabled(dlg, CTL_WINDOWED_RADIO));
    EXPECT_FALSE(Checked(dlg, CTL_WINDOWED_RADIO));
    EXPECT_TRUE(Checked(dlg, CTL_FULLSCREEN_RADIO));
    EXPECT_TRUE(testing_platform::ReadCombo(dlg, CTL_MODE_LIST).enabled);
    EXPECT_FALSE(testing_platform::ClickButton(dlg, CTL_WINDOWED_RADIO));
    testing_platform::ClickButton(dlg, IDCANCEL);
  });
  // Cancel wrote nothing.
  EXPECT_EQ(0u, app.m_dwCurAdapter);
  EXPECT_EQ(1u, app.m_aAdapters[1].dwCurDevice);
}

TEST_F(DeviceDialogTest, AMultisampleTypeTheNewChoiceLacksFallsBackToNone) {
  OpenDialog([](HWND dlg) {
    ASSERT_TRUE(testing_platform::PickComboItem(dlg, CTL_MULTISAMPLE_LIST, 2));
    EXPECT_EQ(2, testing_platform::ReadCombo(dlg, CTL_MULTISAMPLE_LIST).selected);
    // The reference device offers "none" only: one entry, disabled.
    testing_platform::PickComboItem(dlg, CTL_DEVICE_LIST, 1);
    auto samples = testing_platform::ReadCombo(dlg, CTL_MULTISAMPLE_LIST);
    EXPECT_EQ((Calls{"none"}), samples.texts);
    EXPECT_FALSE(samples.enabled);
    // Back on the hardware device the edited type is none by now.
    testing_platform::PickComboItem(dlg, CTL_DEVICE_LIST, 0);
    EXPECT_EQ(0, testing_platform::ReadCombo(dlg, CTL_MULTISAMPLE_LIST).selected);
    EXPECT_EQ(3u, testing_platform::ReadCombo(dlg, CTL_MULTISAMPLE_LIST).texts.size());
    // Full screen keeps a type of its own: the window's 2 samples stay apart.
    testing_platform::PickComboItem(dlg, CTL_MULTISAMPLE_LIST, 1);
    testing_platform::ClickButton(dlg, CTL_FULLSCREEN_RADIO);
    EXPECT_EQ(0, testing_platform::ReadCombo(dlg, CTL_MULTISAMPLE_LIST).selected);
    testing_platform::ClickButton(dlg, CTL_WINDOWED_RADIO);
    EXPECT_EQ(1, testing_platform::ReadCombo(dlg, CTL_MULTISAMPLE_LIST).selected);
    testing_platform::ClickButton(dlg, IDCANCEL);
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
    EXPECT_EQ((Calls{"none", "4 samples"}), testing_platform::ReadCombo(dlg, CTL_MULTISAMPLE_LIST).texts);
    testing_platform::PickComboItem(dlg, CTL_MULTISAMPLE_LIST, 1);
    testing_platform::ClickButton(dlg, CTL_FULLSCREEN_RADIO);  // mode 0: 640 x 480 in R5G6B5
    auto samples = testing_platform::ReadCombo(dlg, CTL_MULTISAMPLE_LIST);
    EXPECT_EQ((Calls{"none", "2 samples"}), samples.texts);
    EXPECT_EQ(0, samples.selected);  // full screen has a type of its own
    testing_platform::PickComboItem(dlg, CTL_MULTISAMPLE_LIST, 1);
    testing_platform::PickComboItem(dlg, CTL_MODE_LIST, 1);  // X8R8G8B8: 2 samples gone
    EXPECT_EQ((Calls{"none"}), testing_platform::ReadCombo(dlg, CTL_MULTISAMPLE_LIST).texts);
    testing_platform::ClickButton(dlg, CTL_WINDOWED_RADIO);  // the window's 4 samples were kept
    EXPECT_EQ(1, testing_platform::ReadCombo(dlg, CTL_MULTISAMPLE_LIST).selected);
    testing_platform::ClickButton(dlg, IDCANCEL);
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
    testing_platform::PickComboItem(dlg, CTL_MULTISAMPLE_LIST, 1);  // 2 samples
    testing_platform::ClickButton(dlg, IDOK);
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
    testing_platform::PressDialogKey(dlg, 'F', false, true);  // "&Fullscreen mode:"
    testing_platform::PressDialogKey(dlg, VK_TAB);             // to the mode list
    EXPECT_EQ(CTL_MODE_LIST, testing_platform::FocusedDialogControl(dlg));
    testing_platform::PressDialogKey(dlg, VK_DOWN);            // 640 x 480 x 32
    testing_platform::PressDialogKey(dlg, VK_RETURN);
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
    testing_platform::ClickButton(dlg, IDCANCEL);
  });
  EXPECT_EQ((Calls{"ReleaseVolatileResources", "CreateVolatileResources"}), DeviceCalls());
  EXPECT_TRUE(app.m_bWindowMode);
}

TEST_F(DeviceDialogTest, AChoiceWithAnEmptyMultisampleListIsWrittenWithoutMultisampling) {
  OpenDialog([](HWND dlg) {
    testing_platform::PickComboItem(dlg, CTL_ADAPTER_LIST, 1);
    testing_platform::PickComboItem(dlg, CTL_DEVICE_LIST, 1);  // adapter 1's reference device
    auto samples = testing_platform::ReadCombo(dlg, CTL_MULTISAMPLE_LIST);
    EXPECT_TRUE(samples.texts.empty());
    EXPECT_EQ(CB_ERR, samples.selected);
    EXPECT_FALSE(samples.enabled);
    testing_platform::ClickButton(dlg, IDOK);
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
    testing_platform::PickComboItem(dlg, CTL_MULTISAMPLE_LIST, 1);
    device->AddRef();
    testing_platform::ClickButton(dlg, IDOK);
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
    testing_platform::PickComboItem(dlg, CTL_MULTISAMPLE_LIST, 1);
    testing_platform::ClickButton(dlg, IDOK);
  });
  EXPECT_FALSE(IsWindow(app.m_hWnd));
  EXPECT_EQ(1, app.count[RecordingShell::kShutDown]);
  const std::vector<std::string> boxes = BoxTexts();
  ASSERT_EQ(2u, boxes.size());  // the switch to the reference device, then the end
  EXPECT_NE(std::string::npos, boxes[0].find(kReferenceNotice));
  EXPECT_NE(std::string::npos, boxes[1].find(kExitNotice));
}

}  // namespace
