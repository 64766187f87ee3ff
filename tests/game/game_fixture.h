// The real game run headless: a manual clock stepped once per frame, keys
// and actions scripted by frame number, and fresh process state per test.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

#include "arena/arena_object.h"
#include "arena/collision_world.h"
#include "arena/frame_clock.h"
#include "arena/object_list.h"
#include "arena_state.h"
#include "frame_script.h"
#include "game/game_app.h"
#include "platform_reset.h"
#include "shell/process_state.h"
#include "testing/testing.h"

// The game with a look inside and a hook after every frame's drawing.
class TestGame : public GameApp {
 public:
  using GameApp::m_backBufferDesc;
  using GameApp::m_dwInitialHeight;
  using GameApp::m_dwInitialWidth;
  using GameApp::m_hWnd;
  using GameApp::m_pDevice;
  using GameApp::m_rcClient;
  using GameApp::m_szDeviceText;
  using GameApp::m_szFrameText;

  HRESULT Draw() override {
    HRESULT hr = GameApp::Draw();
    ++frames;
    // The next frame finds time gone by.
    if (manualClock) platform::testing::AdvanceClockSeconds(1.0 / 300.0);
    if (afterFrame) afterFrame(frames);
    return hr;
  }
  HRESULT ReleaseDeviceResources() override {
    hooks.push_back("ReleaseDeviceResources");
    return GameApp::ReleaseDeviceResources();
  }
  HRESULT CreateDeviceResources() override {
    hooks.push_back("CreateDeviceResources");
    return GameApp::CreateDeviceResources();
  }
  HRESULT CreateVolatileResources() override {
    hooks.push_back("CreateVolatileResources");
    return GameApp::CreateVolatileResources();
  }

  int frames = 0;
  // Paused time (a user's resize) is measured on the real clock: a manual
  // clock that only steps in Draw would never let the next frame run.
  bool manualClock = true;
  std::vector<const char*> hooks;
  std::function<void(int)> afterFrame;
};

class GameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shell_state::ResetAll();
    ResetArenaState();
    registryDir = ResetPlatform();
    platform::testing::UseManualClock();
  }
  void TearDown() override { ResetPlatform(); }

  // Launches a game and runs it until `frames` frames have been drawn or
  // the window closes; actions[n] runs after the n-th frame. Returns the
  // loop's exit code.
  static int Run(TestGame& game, int frames, FrameActions actions = {}) {
    if (!game.manualClock) platform::testing::UseRealClock();
    if (FAILED(game.Launch(GetModuleHandleA(nullptr)))) return -1;
    if (game.manualClock) platform::testing::AdvanceClockSeconds(1.0 / 300.0);
    game.afterFrame = FrameScript(std::move(actions), frames, &game.m_hWnd);
    return game.RunLoop();
  }

  // Runs n frames by hand, as the loop would when no message waits.
  static void Step(TestGame& game, int n) {
    for (int i = 0; i < n; ++i) {
      platform::testing::AdvanceClockSeconds(1.0 / 300.0);
      MSG msg;
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
      game.StepFrame();
    }
  }

  static ArenaObject* Player() { return g_ObjectList.m_Slots[0].m_pObject; }

  std::string registryDir;
};
