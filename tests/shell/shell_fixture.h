// Common set-up of the shell tests: the shell's process state and the
// platform's test controls start fresh for every test, and a launched shell
// can be run with actions scripted by frame number.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "frame_script.h"
#include "platform_reset.h"
#include "recording_shell.h"
#include "shell/process_state.h"
#include "testing/testing.h"

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shell_state::ResetAll();
    ResetPlatform();
  }

  static std::vector<std::string> BoxTexts() {
    std::vector<std::string> texts;
    for (const auto& box : platform::testing::MessageBoxLog()) texts.push_back(box.text);
    return texts;
  }
};

// A shell launched on the platform's headless window system and Direct3D.
class LaunchedShellTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    g_pAppShell = &app;  // the state reset above forgot the shell built before it
  }
  void TearDown() override {
    // A run the test left open is closed, so nothing it made outlives it.
    if (app.m_hWnd && IsWindow(app.m_hWnd)) SendMessageA(app.m_hWnd, WM_CLOSE, 0, 0);
    if (app.m_pDevice || app.m_pDirect3D) app.TearDown();
    ResetPlatform();
  }

  HRESULT Launch() { return app.Launch(GetModuleHandleA(nullptr)); }

  // Runs the loop; actions[n] runs inside the n-th Draw. After maxFrames
  // frames the window is closed, so a run always ends.
  int RunScript(FrameActions actions, int maxFrames = 400) {
    app.onHook = [script = FrameScript(std::move(actions), maxFrames, &app.m_hWnd)](RecordingShell::Hook hook, int n) {
      if (hook == RecordingShell::kDraw) script(n);
    };
    int code = app.RunLoop();
    app.onHook = nullptr;
    return code;
  }

  // The calls with every run of frames (Advance and Draw) folded to "frames".
  std::vector<std::string> FoldedCalls() const {
    std::vector<std::string> out;
    for (const std::string& call : app.calls) {
      const bool frame = call == "Advance" || call == "Draw";
      if (frame && !out.empty() && out.back() == "frames") continue;
      out.push_back(frame ? "frames" : call);
    }
    return out;
  }

  static void AltKey(HWND hWnd, int vk) {
    platform::testing::PressKey(hWnd, VK_MENU);
    platform::testing::TapKey(hWnd, vk);
    platform::testing::ReleaseKey(hWnd, VK_MENU);
  }

  RecordingShell app;
};
