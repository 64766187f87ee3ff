// Error boxes: the text by code, the suffix and icon by kind, the caption,
// and the close that follows a fatal box.
#include "error_texts.h"
#include "shell_fixture.h"

namespace {

using ShowErrorTest = ShellTest;

TEST_F(ShowErrorTest, TextsIconsAndCaption) {
  const HRESULT codes[] = {
      SHELLERR_NO_DIRECT3D, SHELLERR_NO_USABLE_DEVICE, SHELLERR_NO_WINDOWED_DEVICE,
      SHELLERR_NO_HARDWARE, SHELLERR_HARDWARE_UNSUITABLE, SHELLERR_HARDWARE_NO_WINDOW,
      SHELLERR_HARDWARE_NO_DESKTOP, SHELLERR_HARDWARE_UNSUITABLE_DESKTOP,
      SHELLERR_DEVICE_STILL_REFERENCED, SHELLERR_MEDIA_MISSING, SHELLERR_RESET_FAILED,
      SHELLERR_NULL_REFERENCE_DEVICE, E_OUTOFMEMORY, D3DERR_OUTOFVIDEOMEMORY,
      // The generic message: S_OK, E_FAIL and codes of the shell's range
      // without a message of their own.
      S_OK, E_FAIL, static_cast<HRESULT>(0x82000002), static_cast<HRESULT>(0x8200000E)};
  struct Kind {
    DWORD kind;
    std::string suffix;
    UINT icon;
  } kinds[] = {{ERRKIND_WARNING, "", MB_ICONWARNING},
               {ERRKIND_FATAL, kExitNotice, MB_ICONERROR},
               {ERRKIND_SWITCHED_TO_REF, kReferenceNotice, MB_ICONWARNING},
               {7, "", MB_ICONWARNING}};
  RecordingShell shell;
  shell.m_pszTitle = "Vantrell";
  for (HRESULT code : codes) {
    for (const Kind& k : kinds) {
      platform::testing::ClearMessageBoxLog();
      EXPECT_EQ(code, shell.ShowError(code, k.kind));
      const auto& boxes = platform::testing::MessageBoxLog();
      ASSERT_EQ(1u, boxes.size());
      EXPECT_EQ(ErrorText(code) + k.suffix, boxes[0].text) << std::hex << code << " kind " << k.kind;
      EXPECT_EQ("Vantrell", boxes[0].caption);
      EXPECT_EQ(k.icon, boxes[0].type);
    }
  }
  // Before the window exists a fatal box closes nothing.
  EXPECT_TRUE(shell.calls.empty());
}

TEST_F(ShowErrorTest, TheLongestTextFitsTheBuffer) {
  RecordingShell shell;
  shell.ShowError(SHELLERR_NULL_REFERENCE_DEVICE, ERRKIND_SWITCHED_TO_REF);
  ASSERT_EQ(1u, platform::testing::MessageBoxLog().size());
  const std::string expected = ErrorText(SHELLERR_NULL_REFERENCE_DEVICE) + kReferenceNotice;
  EXPECT_LT(expected.size(), 512u);
  EXPECT_EQ(expected, platform::testing::MessageBoxLog()[0].text);
}

class FatalErrorTest : public LaunchedShellTest {};

TEST_F(FatalErrorTest, AFatalBoxClosesTheWindowAndTearsDown) {
  ASSERT_EQ(S_OK, Launch());
  const HWND hWnd = app.m_hWnd;
  app.calls.clear();
  EXPECT_EQ(E_OUTOFMEMORY, app.ShowError(E_OUTOFMEMORY, ERRKIND_FATAL));
  EXPECT_EQ((std::vector<std::string>{"ReleaseVolatileResources", "ReleaseDeviceResources", "ShutDown"}),
            app.calls);
  EXPECT_FALSE(IsWindow(hWnd));
  EXPECT_EQ(nullptr, app.m_pDevice);
  EXPECT_EQ(nullptr, app.m_pDirect3D);
  EXPECT_FALSE(app.m_bShown);
  EXPECT_FALSE(app.m_bCanRender);
  // A second fatal box (as after a failed fall-back) shows, closes nothing.
  EXPECT_EQ(SHELLERR_RESET_FAILED, app.ShowError(SHELLERR_RESET_FAILED, ERRKIND_FATAL));
  EXPECT_EQ(3u, app.calls.size());
  EXPECT_EQ(2u, platform::testing::MessageBoxLog().size());
  // The quit message ends the loop with 0.
  EXPECT_EQ(0, app.RunLoop());
}

}  // namespace
