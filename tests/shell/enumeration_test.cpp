// The device table: mode lists, behaviour offers, depth formats, packing,
// window capability, the default mode, the start device and its warning.
#include <cstring>

#include "fake_direct3d.h"
#include "shell_fixture.h"
#include "error_texts.h"

namespace {

// Builds a table of made-up adapters, runs EnumerateDevices over it and compares the records, the
// chosen defaults and the warning boxes with expected values. Adapters go into the fake Direct3D
// object first, since enumeration copies what it finds into m_aAdapters and the checks read it
// there. Some tests go further and call OpenDevice, which works from those records, or call
// CompareModes and PickDepthStencilFormat directly. Tests that loop over cases with a whole
// enumeration build a new shell and fake for each case, so recorded offers and records do not mix.
class EnumerationTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    shell.m_pDirect3D = &d3d;
  }
  // Members are destroyed in reverse order, so d3d goes before shell. Clearing the pointer here
  // keeps the shell from holding a dead object when its own destructor runs. The loops with a
  // local shell and fake clear theirs at the end of the body for the same reason.
  void TearDown() override { shell.m_pDirect3D = nullptr; }

  // Returns a reference into the adapters vector. The next AddAdapter may reallocate that vector,
  // so finish with one adapter before adding another.
  FakeAdapter& AddAdapter(std::vector<D3DDISPLAYMODE> modes = StandardModes({D3DFMT_X8R8G8B8})) {
    d3d.adapters.emplace_back();
    d3d.adapters.back().modes = std::move(modes);
    return d3d.adapters.back();
  }
  // The first index is the position of the record, not the Direct3D adapter number. The two differ
  // as soon as an adapter is left out.
  const DeviceRecord& Device(DWORD a, DWORD d) { return shell.m_aAdapters[a].aDevices[d]; }

  // Mode records of a device as "WxH/format".
  std::vector<std::string> Modes(DWORD a, DWORD d) {
    // The format is written as its number, so 640x480 in D3DFMT_X8R8G8B8 reads "640x480/22" and
    // R5G6B5 ends in 23.
    std::vector<std::string> out;
    const DeviceRecord& dev = Device(a, d);
    for (DWORD m = 0; m < dev.dwModeCount; ++m)
      out.push_back(std::to_string(dev.aModes[m].dwWidth) + "x" + std::to_string(dev.aModes[m].dwHeight) +
                    "/" + std::to_string(dev.aModes[m].format));
    return out;
  }

  RecordingShell shell;
  FakeDirect3D d3d;
};

TEST_F(EnumerationTest, ModeListIsFilteredDeduplicatedAndSorted) {
  // Ten modes go in and six come out. 320x240 and 639x480 are too narrow, 800x399 is too low, and
  // the 75 Hz entry repeats 640x480/22. 640x400 stays, which puts the smallest accepted size at
  // 640 by 400.
  AddAdapter({{320, 240, 60, D3DFMT_X8R8G8B8},
              {640, 400, 60, D3DFMT_R5G6B5},
              {640, 480, 60, D3DFMT_X8R8G8B8},
              {640, 480, 75, D3DFMT_X8R8G8B8},  // differs only in refresh rate
              {800, 600, 60, D3DFMT_R5G6B5},
              {639, 480, 60, D3DFMT_X8R8G8B8},
              {800, 399, 60, D3DFMT_X8R8G8B8},
              {1024, 768, 60, D3DFMT_X8R8G8B8},
              {640, 480, 60, D3DFMT_A1R5G5B5},
              {800, 600, 60, D3DFMT_A8R8G8B8}});
  ASSERT_EQ(S_OK, shell.EnumerateDevices());
  ASSERT_EQ(1u, shell.m_dwAdapterCount);
  ASSERT_EQ(2u, shell.m_aAdapters[0].dwDeviceCount);
  // Higher format numbers come first, so the order is 25, 23, 22, 21. Inside a format the width
  // rises, then the height.
  const std::vector<std::string> expected = {"640x480/25", "640x400/23", "800x600/23",
                                             "640x480/22", "1024x768/22", "800x600/21"};
  EXPECT_EQ(expected, Modes(0, 0));
  EXPECT_EQ(expected, Modes(0, 1));
  EXPECT_STREQ("HAL", Device(0, 0).pszTypeName);
  EXPECT_STREQ("REF", Device(0, 1).pszTypeName);
  EXPECT_EQ(0u, Device(0, 0).dwCurMode);  // the first 640x480 in a 16-bit format
  // No depth buffer was asked for, so the modes are kept without a depth format being picked.
  EXPECT_EQ(D3DFMT_UNKNOWN, Device(0, 0).aModes[0].depthFormat);
  EXPECT_EQ(D3DMULTISAMPLE_NONE, Device(0, 0).msWindowed);
  EXPECT_EQ(D3DMULTISAMPLE_NONE, Device(0, 0).msFullScreen);
}

TEST_F(EnumerationTest, CompareModesOrdersByFormatThenWidthThenHeight) {
  struct Case {
    // The results follow the qsort convention: negative puts a first. 800x400 against 640x480
    // shows that width decides before height, and the last pair shows that refresh rate plays no
    // part. R5G6B5 (23) sorts ahead of X8R8G8B8 (22), so the format order is descending.
    D3DDISPLAYMODE a, b;
    int expected;
  } cases[] = {
      {{640, 480, 0, D3DFMT_R5G6B5}, {640, 480, 0, D3DFMT_X8R8G8B8}, -1},
      {{640, 480, 0, D3DFMT_X8R8G8B8}, {640, 480, 0, D3DFMT_R5G6B5}, +1},
      {{640, 480, 0, D3DFMT_R5G6B5}, {800, 400, 0, D3DFMT_R5G6B5}, -1},
      {{800, 400, 0, D3DFMT_R5G6B5}, {640, 480, 0, D3DFMT_R5G6B5}, +1},
      {{640, 400, 0, D3DFMT_R5G6B5}, {640, 480, 0, D3DFMT_R5G6B5}, -1},
      {{640, 480, 60, D3DFMT_R5G6B5}, {640, 480, 85, D3DFMT_R5G6B5}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, CompareModes(&c.a, &c.b)) << c.a.Width;
}

TEST_F(EnumerationTest, BehavioursAreOfferedByCaps) {
  struct Case {
    DWORD devCaps;
    // Behaviour flags in the order they must be offered: 0x50 is pure plus hardware vertex
    // processing, 0x40 hardware, 0x80 mixed, 0x20 software. The pure cap without hardware
    // transform adds nothing, so the third case gets software alone.
    std::vector<DWORD> offers;
  } cases[] = {
      {D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE, {0x50, 0x40, 0x80, 0x20}},
      {D3DDEVCAPS_HWTRANSFORMANDLIGHT, {0x40, 0x80, 0x20}},
      {D3DDEVCAPS_PUREDEVICE, {0x20}},
      {0, {0x20}},
  };
  for (const Case& c : cases) {
    shell_state::ResetAll();
    RecordingShell s;
    FakeDirect3D fake;
    fake.adapters.emplace_back();
    fake.adapters[0].modes = StandardModes({D3DFMT_X8R8G8B8});
    fake.adapters[0].devCaps[0] = c.devCaps;
    // With the reference device failing its one format, the recorded offers come from the HAL
    // device alone.
    fake.adapters[0].deviceTypeFails = {{D3DDEVTYPE_REF, D3DFMT_X8R8G8B8}};
    s.m_pDirect3D = &fake;
    // An accepted behaviour would end the search for that format, so refusing them all exposes the
    // full list. It also leaves no device with a usable mode, hence the error code.
    s.accept = [](const D3DCAPS8*, DWORD, D3DFORMAT) { return E_FAIL; };  // reject all
    EXPECT_EQ(SHELLERR_NO_USABLE_DEVICE, s.EnumerateDevices());
    std::vector<DWORD> offered;
    for (const auto& o : s.offers) offered.push_back(o.behavior);
    // The three modes share one format and yield a single round of offers, so the hook is asked
    // per format rather than per mode.
    EXPECT_EQ(c.offers, offered) << std::hex << c.devCaps;
    s.m_pDirect3D = nullptr;
  }
}

TEST_F(EnumerationTest, TheAcceptedBehaviourIsKeptPerFormat) {
  AddAdapter(StandardModes({D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}));
  // Pure is refused everywhere; hardware only for the 16-bit format.
  shell.accept = [](const D3DCAPS8*, DWORD behavior, D3DFORMAT format) {
    // The HAL caps offer 0x50, 0x40, 0x80 and 0x20 in turn. R5G6B5 stops at 0x40, while X8R8G8B8
    // is refused twice and stops at 0x80.
    if (behavior == 0x50) return E_FAIL;
    if (behavior == 0x40 && format != D3DFMT_R5G6B5) return E_FAIL;
    return S_OK;
  };
  ASSERT_EQ(S_OK, shell.EnumerateDevices());
  const DeviceRecord& hal = Device(0, 0);
  // Two formats in three sizes each.
  ASSERT_EQ(6u, hal.dwModeCount);
  for (DWORD m = 0; m < hal.dwModeCount; ++m)
    EXPECT_EQ(hal.aModes[m].format == D3DFMT_R5G6B5 ? 0x40u : 0x80u, hal.aModes[m].dwBehaviorFlags);
  // The fake's reference device has no transform caps, so 0x20 is the one behaviour offered to it
  // and the hook accepts it.
  for (DWORD m = 0; m < Device(0, 1).dwModeCount; ++m)
    EXPECT_EQ(0x20u, Device(0, 1).aModes[m].dwBehaviorFlags);
}

TEST_F(EnumerationTest, DepthCandidatesFollowTheBitsNeeded) {
  struct Case {
    DWORD depth, stencil;
    // A candidate is tried when it has at least the depth and the stencil bits asked for. For
    // 15/1, D16, D24X8 and D32 drop out because they have no stencil. For 16/0, D15S1 drops out
    // because it is one depth bit short. Nothing reaches 33 bits, so that list is empty.
    std::vector<int> tried;
  } cases[] = {
      {16, 0, {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D32}},
      {15, 1, {D3DFMT_D15S1, D3DFMT_D24S8, D3DFMT_D24X4S4}},
      {24, 4, {D3DFMT_D24S8, D3DFMT_D24X4S4}},
      {0, 8, {D3DFMT_D24S8}},
      {32, 0, {D3DFMT_D32}},
      {33, 0, {}},
  };
  for (const Case& c : cases) {
    d3d.log.clear();
    shell.m_dwDepthBitsNeeded = c.depth;
    shell.m_dwStencilBitsNeeded = c.stencil;
    // Every candidate fails its format check, so each one is tried.
    d3d.adapters.assign(1, FakeAdapter());
    for (int f : {D3DFMT_D16, D3DFMT_D15S1, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D32})
      d3d.adapters[0].depthFormatFails.insert({D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, f});
    // A value that is not a depth format, so a write by the failing call would show.
    D3DFORMAT out = D3DFMT_A8;
    EXPECT_FALSE(shell.PickDepthStencilFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, &out));
    EXPECT_EQ(D3DFMT_A8, out);  // untouched
    std::vector<int> tried;
    // The depth format is the last number in a log line: "CheckDeviceFormat(0,1,22,80)" gives
    // "80)" after the last comma, and stoi stops at the bracket with 80. A failed format check
    // skips the match check, so there is one line per candidate.
    for (const std::string& line : d3d.log) tried.push_back(std::stoi(line.substr(line.rfind(',') + 1)));
    EXPECT_EQ(c.tried, tried) << c.depth << "/" << c.stencil;
  }
}

TEST_F(EnumerationTest, DepthPickNeedsBothChecks) {
  FakeAdapter& a = AddAdapter();
  // D16 passes the format check and fails the match, D24X8 fails the format check, and D24S8 is
  // the first to pass both.
  a.depthMatchFails = {{D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_D16}};
  a.depthFormatFails = {{D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_D24X8}};
  D3DFORMAT out = D3DFMT_UNKNOWN;
  EXPECT_TRUE(shell.PickDepthStencilFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, &out));
  EXPECT_EQ(D3DFMT_D24S8, out);
  // 80 is D16, 77 is D24X8 and 75 is D24S8. No match check follows the failed 77, and the search
  // ends at 75 without asking about later candidates.
  const std::vector<std::string> expected = {
      "CheckDeviceFormat(0,1,22,80)", "CheckDepthStencilMatch(0,1,22,80)",
      "CheckDeviceFormat(0,1,22,77)", "CheckDeviceFormat(0,1,22,75)",
      "CheckDepthStencilMatch(0,1,22,75)"};
  EXPECT_EQ(expected, d3d.log);
}

TEST_F(EnumerationTest, AFormatWithoutADepthFormatIsDropped) {
  FakeAdapter& a = AddAdapter(StandardModes({D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}));
  // The failures are keyed to the HAL device, so the reference device keeps both formats.
  for (int f : {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D32})
    a.depthFormatFails.insert({D3DDEVTYPE_HAL, D3DFMT_R5G6B5, f});
  a.depthFormatFails.insert({D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_D16});
  shell.m_bWantDepth = TRUE;
  ASSERT_EQ(S_OK, shell.EnumerateDevices());
  // Each R5G6B5 mode is gone. X8R8G8B8 survives because losing D16 just moves the pick on to
  // D24X8.
  EXPECT_EQ((std::vector<std::string>{"640x480/22", "800x600/22", "1024x768/22"}), Modes(0, 0));
  EXPECT_EQ(D3DFMT_D24X8, Device(0, 0).aModes[0].depthFormat);
  EXPECT_EQ(6u, Device(0, 1).dwModeCount);
  EXPECT_EQ(D3DFMT_D16, Device(0, 1).aModes[0].depthFormat);
}

TEST_F(EnumerationTest, RecordsArePackedAndKeepTheAdapterOrdinal) {
  // Both modes are below the minimum size, so this adapter ends up without a record and the later
  // ones move down a place.
  FakeAdapter& small = AddAdapter({{320, 240, 60, D3DFMT_X8R8G8B8}, {640, 399, 60, D3DFMT_X8R8G8B8}});
  small.description = "Small";
  FakeAdapter& noHal = AddAdapter();
  noHal.description = "No HAL";
  noHal.deviceTypeFails = {{D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8}};
  FakeAdapter& full = AddAdapter();
  full.description = "Full";
  ASSERT_EQ(S_OK, shell.EnumerateDevices());
  ASSERT_EQ(2u, shell.m_dwAdapterCount);
  EXPECT_STREQ("No HAL", shell.m_aAdapters[0].id.Description);
  // Record 0 describes adapter 1. Calls into Direct3D need the ordinal, and the record index would
  // address the wrong adapter.
  EXPECT_EQ(1u, shell.m_aAdapters[0].ordinal);
  ASSERT_EQ(1u, shell.m_aAdapters[0].dwDeviceCount);
  // Devices are packed too: without a HAL record the reference device takes index 0.
  EXPECT_EQ(D3DDEVTYPE_REF, Device(0, 0).devType);
  EXPECT_STREQ("Full", shell.m_aAdapters[1].id.Description);
  EXPECT_EQ(2u, shell.m_aAdapters[1].ordinal);
  EXPECT_EQ(2u, shell.m_aAdapters[1].dwDeviceCount);
  // The start device is record 0's reference device (hardware before
  // reference only within an adapter), with its warning.
  EXPECT_EQ(0u, shell.m_dwCurAdapter);
  EXPECT_EQ(1u, platform::testing::MessageBoxLog().size());
}

TEST_F(EnumerationTest, WindowCapabilityNeedsTheDesktopFormatAndTheCap) {
  FakeAdapter& a = AddAdapter(StandardModes({D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}));
  a.caps2[1] = 0;                                             // REF: no window rendering
  a.deviceTypeFails = {{D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8}};    // HAL: desktop format unusable
  // Each device lacks one of the two conditions: HAL has the cap but not the desktop format, REF
  // has the format but not the cap. The records are still filled in when this code comes back, so
  // they can be checked.
  EXPECT_EQ(SHELLERR_NO_WINDOWED_DEVICE, shell.EnumerateDevices());
  ASSERT_EQ(2u, shell.m_aAdapters[0].dwDeviceCount);
  EXPECT_FALSE(Device(0, 0).bWindowCapable);
  EXPECT_FALSE(Device(0, 0).bWindowMode);
  EXPECT_FALSE(Device(0, 1).bWindowCapable);
  EXPECT_EQ(3u, Device(0, 0).dwModeCount);  // full screen in R5G6B5 still works
  EXPECT_TRUE(platform::testing::MessageBoxLog().empty());
}

TEST_F(EnumerationTest, DefaultModeRule) {
  struct Case {
    std::vector<D3DDISPLAYMODE> modes;
    // An index into the sorted list, not into the modes above. A 640x480 mode in a 16-bit format
    // wins, the first one if there are several. Without one, the second case picks the later
    // 640x480: X8R8G8B8 sorts to 0, A8R8G8B8 to 1. With no 640x480 at all, index 0 stays.
    DWORD expected;
  } cases[] = {
      {{{640, 480, 0, D3DFMT_R5G6B5}, {800, 600, 0, D3DFMT_R5G6B5}, {640, 480, 0, D3DFMT_X8R8G8B8}}, 0},
      {{{640, 480, 0, D3DFMT_X8R8G8B8}, {640, 480, 0, D3DFMT_A8R8G8B8}}, 1},
      {{{800, 600, 0, D3DFMT_X8R8G8B8}}, 0},
      {{{800, 600, 0, D3DFMT_X8R8G8B8}, {640, 480, 0, D3DFMT_X8R8G8B8}, {640, 480, 0, D3DFMT_X1R5G5B5},
        {640, 480, 0, D3DFMT_R5G6B5}},
       0},  // sorted: X1R5G5B5 first
  };
  for (const Case& c : cases) {
    shell_state::ResetAll();
    RecordingShell s;
    FakeDirect3D fake;
    fake.adapters.emplace_back();
    fake.adapters[0].modes = c.modes;
    s.m_pDirect3D = &fake;
    ASSERT_EQ(S_OK, s.EnumerateDevices());
    EXPECT_EQ(c.expected, s.m_aAdapters[0].aDevices[0].dwCurMode) << c.modes.size();
    s.m_pDirect3D = nullptr;
  }
}

TEST_F(EnumerationTest, StartDeviceAndItsWarning) {
  enum Setup { kGood, kNoHardware, kHalRejected, kHalNoWindow, kHalNoDesktop, kHalDesktopRejected,
               kCrossAdapter };
  struct Case {
    Setup setup;
    // The reference device sits at index 0 when the HAL device has no usable mode and gets no
    // record, and at index 1 when HAL is kept but cannot be used in a window.
    DWORD adapter, device;
    HRESULT warning;  // S_OK: no box
  } cases[] = {
      {kGood, 0, 0, S_OK},
      {kNoHardware, 0, 0, SHELLERR_NO_HARDWARE},
      {kHalRejected, 0, 0, SHELLERR_HARDWARE_UNSUITABLE},
      {kHalNoWindow, 0, 1, SHELLERR_HARDWARE_NO_WINDOW},
      {kHalNoDesktop, 0, 1, SHELLERR_HARDWARE_NO_DESKTOP},
      {kHalDesktopRejected, 0, 1, SHELLERR_HARDWARE_UNSUITABLE_DESKTOP},
      {kCrossAdapter, 0, 1, SHELLERR_HARDWARE_UNSUITABLE_DESKTOP},
  };
  for (const Case& c : cases) {
    shell_state::ResetAll();
    // The check below expects one box for this case, so boxes from earlier cases must not be
    // counted.
    platform::testing::ClearMessageBoxLog();
    RecordingShell s;
    s.m_pszTitle = "Title";
    FakeDirect3D fake;
    fake.adapters.emplace_back();
    FakeAdapter& a = fake.adapters[0];
    a.modes = StandardModes({D3DFMT_X8R8G8B8, D3DFMT_R5G6B5});
    switch (c.setup) {
      case kGood: break;
      case kNoHardware:
        // Both formats have to fail. With R5G6B5 left working, the HAL device would keep
        // full-screen modes, as in kHalNoDesktop.
        a.deviceTypeFails = {{D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8}, {D3DDEVTYPE_HAL, D3DFMT_R5G6B5}};
        break;
      case kHalRejected:
        s.accept = [](const D3DCAPS8* caps, DWORD, D3DFORMAT) {
          return caps->DeviceType == D3DDEVTYPE_HAL ? E_FAIL : S_OK;
        };
        break;
      case kHalNoWindow: a.caps2[0] = 0; break;
      case kHalNoDesktop: a.deviceTypeFails = {{D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8}}; break;
      case kHalDesktopRejected:
        s.accept = [](const D3DCAPS8* caps, DWORD, D3DFORMAT format) {
          // Refusing just the desktop format leaves HAL its R5G6B5 modes, so it stays in the table
          // but cannot start in a window.
          return caps->DeviceType == D3DDEVTYPE_HAL && format == D3DFMT_X8R8G8B8 ? E_FAIL : S_OK;
        };
        break;
      case kCrossAdapter:
        // The HAL device is the one from kHalNoWindow; what changes the warning is the second
        // adapter, whose HAL device can render into a window. The start device still comes from
        // adapter 0. The first adapter is set up before emplace_back, which may invalidate the
        // reference a.
        a.caps2[0] = 0;
        fake.adapters.emplace_back();
        fake.adapters[1].modes = StandardModes({D3DFMT_X8R8G8B8});
        break;
    }
    s.m_pDirect3D = &fake;
    ASSERT_EQ(S_OK, s.EnumerateDevices()) << c.setup;
    EXPECT_EQ(c.adapter, s.m_dwCurAdapter) << c.setup;
    EXPECT_EQ(c.device, s.m_aAdapters[c.adapter].dwCurDevice) << c.setup;
    EXPECT_TRUE(s.m_bWindowMode);
    const auto& boxes = platform::testing::MessageBoxLog();
    if (c.warning == S_OK) {
      EXPECT_TRUE(boxes.empty()) << c.setup;
    } else {
      ASSERT_EQ(1u, boxes.size()) << c.setup;
      EXPECT_EQ(ErrorText(c.warning) + kReferenceNotice, boxes[0].text) << c.setup;
      EXPECT_EQ(MB_ICONWARNING, boxes[0].type);
      EXPECT_EQ("Title", boxes[0].caption);
    }
    s.m_pDirect3D = nullptr;
  }
}

TEST_F(EnumerationTest, CapacitiesAreNeverOverrun) {
  // 12 adapters: 10 records. The first has 150 distinct modes in 3 formats
  // (100 kept), the second 30 formats (the desktop format and 19 more kept).
  for (int i = 0; i < 12; ++i) {
    // The three standard modes come on top of the extra ones, so the first adapter lists 153 modes
    // and the second 31 formats.
    std::vector<D3DDISPLAYMODE> modes = StandardModes({D3DFMT_X8R8G8B8});
    if (i == 0)
      for (int f = 0; f < 3; ++f)
        for (UINT w = 0; w < 50; ++w) modes.push_back({700 + w, 480, 60, static_cast<D3DFORMAT>(23 + f)});
    if (i == 1)
      for (int f = 0; f < 30; ++f) modes.push_back({640, 480, 60, static_cast<D3DFORMAT>(40 + f)});
    AddAdapter(std::move(modes));
  }
  ASSERT_EQ(S_OK, shell.EnumerateDevices());
  EXPECT_EQ(kMaxAdapters, shell.m_dwAdapterCount);
  EXPECT_EQ(100u, Device(0, 0).dwModeCount);
  // The desktop format brings three sizes, and each of the 19 other formats one mode: 22 in all.
  EXPECT_EQ(3u + 19u, Device(1, 0).dwModeCount);
  EXPECT_EQ(9u, shell.m_aAdapters[9].ordinal);
}

TEST_F(EnumerationTest, DeviceTextByTypeAndBehaviour) {
  struct Case {
    DWORD device;
    DWORD behavior;
    const char* text;
  } cases[] = {
      {0, 0x50, "HAL (pure hw vp): Named"},    {0, 0x40, "HAL (hw vp): Named"},
      {0, 0x80, "HAL (mixed vp): Named"},      {0, 0x20, "HAL (sw vp): Named"},
      {1, 0x50, "REF (simulated pure hw vp)"}, {1, 0x40, "REF (simulated hw vp)"},
      {1, 0x80, "REF (simulated mixed vp)"},   {1, 0x20, "REF (sw vp)"},
  };
  AddAdapter().description = "Named";
  ASSERT_EQ(S_OK, shell.EnumerateDevices());
  for (const Case& c : cases) {
    DeviceRecord& dev = shell.m_aAdapters[0].aDevices[c.device];
    // Overwriting the flags after enumeration reaches behaviours that enumeration would not
    // choose, such as 0x50 on REF. All modes are set, so it does not matter which one is current.
    for (DWORD m = 0; m < dev.dwModeCount; ++m) dev.aModes[m].dwBehaviorFlags = c.behavior;
    shell.m_aAdapters[0].dwCurDevice = c.device;
    ASSERT_EQ(S_OK, shell.OpenDevice());
    EXPECT_STREQ(c.text, shell.m_szDeviceText);
    EXPECT_EQ(c.behavior, d3d.creates.back().behavior);
    // The device is released and the pointer cleared so the next OpenDevice starts without one.
    shell.m_pDevice->Release();
    shell.m_pDevice = nullptr;
  }
  // A long adapter name is cut to the line's room.
  std::snprintf(shell.m_aAdapters[0].id.Description, sizeof(shell.m_aAdapters[0].id.Description), "%s",
                std::string(300, 'n').c_str());
  // The loop ended on the reference device, whose text does not carry the adapter name.
  shell.m_aAdapters[0].dwCurDevice = 0;
  ASSERT_EQ(S_OK, shell.OpenDevice());
  // HAL still has 0x20 from its last case, so "HAL (sw vp): " takes 13 characters and 76 of the
  // name follow.
  EXPECT_EQ(89u, std::strlen(shell.m_szDeviceText));
  shell.m_pDevice->Release();
  shell.m_pDevice = nullptr;
}

TEST_F(EnumerationTest, CreationAndTheFallBackUseTheAdapterOrdinal) {
  AddAdapter({{320, 240, 60, D3DFMT_X8R8G8B8}});  // no record
  AddAdapter();
  // Enumeration creates no device, so both results are still queued when OpenDevice runs.
  d3d.createResults = {E_FAIL, E_FAIL};           // HAL, then the REF retry
  ASSERT_EQ(S_OK, shell.EnumerateDevices());
  EXPECT_EQ(E_FAIL, shell.OpenDevice());
  ASSERT_EQ(2u, d3d.creates.size());
  // The one record has index 0 but ordinal 1, and both attempts must go to adapter 1.
  EXPECT_EQ(1u, d3d.creates[0].adapter);
  EXPECT_EQ(D3DDEVTYPE_HAL, d3d.creates[0].type);
  EXPECT_EQ(1u, d3d.creates[1].adapter);
  EXPECT_EQ(D3DDEVTYPE_REF, d3d.creates[1].type);
  EXPECT_EQ(nullptr, shell.m_pDevice);
  // The retry's failure does not fall back again; one warning was shown.
  EXPECT_EQ((std::vector<std::string>{ErrorText(E_FAIL) + kReferenceNotice}), BoxTexts());
  // With no device created, none of the recorded hooks may have run.
  EXPECT_TRUE(shell.calls.empty());
}

}  // namespace
