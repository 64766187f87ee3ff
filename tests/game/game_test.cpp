#include <cstdlib>
#include <cstring>

#include "colours.h"
#include "game_fixture.h"
#include "platform/dinput8.h"

namespace {

// Where a point of the floor plane lands on a 500 by 375 frame under the
// game's camera (20 above the origin, a quarter-turn field of view).
void ToScreen(float x, float y, float z, int* px, int* py) {
  const float depth = 20.0f - y;
  const float halfH = depth * 0.41421356f, halfW = halfH * 500.0f / 375.0f;
  *px = static_cast<int>(250.0f + x / halfW * 250.0f);
  *py = static_cast<int>(187.5f - z / halfH * 187.5f);
}

// True when a red pixel lies within `r` pixels of (px, py).
bool RedNear(const platform::testing::Frame& f, int px, int py, int r = 4) {
  for (int y = py - r; y <= py + r; ++y)
    for (int x = px - r; x <= px + r; ++x)
      if (x >= 0 && y >= 0 && x < (int)f.width && y < (int)f.height && IsRed(f.At(x, y))) return true;
  return false;
}

int CountRows(const platform::testing::Frame& f, int y0, int y1, bool (*test)(uint32_t)) {
  return CountPixels(f, 0, y0, static_cast<int>(f.width), y1, test);
}

using GameTest_ = GameTest;

TEST_F(GameTest_, TheArenaIsDrawnFromAboveWithItsStatusLines) {
  TestGame game;
  platform::testing::Frame frame;
  EXPECT_EQ(Run(game, 5, {{5, [&] {
                           frame = platform::testing::LastPresentedFrame();
                           if (const char* raw = std::getenv("VANTRELL_FRAME_RAW")) { FILE* f = std::fopen(raw, "wb"); std::fwrite(frame.pixels.data(), 4, frame.pixels.size(), f); std::fclose(f); }
                         }}}),
            0);
  ASSERT_EQ(frame.width, 500u);
  ASSERT_EQ(frame.height, 375u);
  EXPECT_TRUE(IsBlue(frame.At(480, 100)));  // outside the walls
  EXPECT_TRUE(IsBlue(frame.At(20, 187)));
  // Every movable object where the arena table puts it, lit red.
  const float at[9][2] = {{3, 3}, {-4, -4}, {3, -4}, {0, 0}, {-1.9f, 0.5f}, {-2.8f, 3}, {3, -0.5f}, {0, -2.5f}, {-3, -1.5f}};
  for (const auto& p : at) {
    int px, py;
    ToScreen(p[0], 0.5f, p[1], &px, &py);
    EXPECT_TRUE(RedNear(frame, px, py)) << p[0] << "," << p[1];
  }
  // The four rails, 0.9 outside the walls and 2.5 below the floor.
  const float rails[4][2] = {{-6.9f, 0}, {6.9f, 0}, {0, 6.9f}, {0, -6.9f}};
  for (const auto& r : rails) {
    int px, py;
    ToScreen(r[0], -2.25f, r[1], &px, &py);
    EXPECT_TRUE(RedNear(frame, px, py)) << "rail " << r[0] << "," << r[1];
  }
  // Yellow text on the top two rows and the bottom one, none in between.
  EXPECT_GT(CountRows(frame, 0, 18, IsYellow), 20);
  EXPECT_GT(CountRows(frame, 20, 38, IsYellow), 20);
  EXPECT_GT(CountRows(frame, 355, 373, IsYellow), 20);
  EXPECT_EQ(CountRows(frame, 60, 340, IsYellow), 0);
  EXPECT_TRUE(platform::testing::MessageBoxLog().empty());
}

TEST_F(GameTest_, TheLoadingTextIsPaintedOnlyWhileLoading) {
  TestGame game;
  ASSERT_TRUE(SUCCEEDED(game.Launch(GetModuleHandleA(nullptr))));
  EXPECT_FALSE(game.m_bLoading);  // lowered at the end of the start-up
  auto inked = [&] {
    int w = 0, h = 0;
    const std::vector<uint32_t> px = platform::testing::CaptureClient(game.m_hWnd, &w, &h);
    // The text's ink, centred: dark pixels on the client's middle rows.
    int dark = 0, off = 0;
    for (int y = h / 2 - 8; y < h / 2 + 8; ++y)
      for (int x = 0; x < w; ++x) {
        const bool ink = (px[static_cast<size_t>(y) * w + x] & 0xFFFFFF) == 0;
        dark += ink && x > w / 4 && x < 3 * w / 4;
        off += ink && (x < w / 8 || x > 7 * w / 8);
      }
    return dark > 30 && off == 0;
  };
  game.m_bLoading = TRUE;
  game.HandleMessage(game.m_hWnd, WM_PAINT, 0, 0);
  EXPECT_TRUE(inked());
  game.m_bLoading = FALSE;
  Step(game, 1);  // a frame covers the window again
  game.HandleMessage(game.m_hWnd, WM_PAINT, 0, 0);
  EXPECT_FALSE(inked());
  platform::testing::UserClose(game.m_hWnd);
  Step(game, 1);
}

TEST_F(GameTest_, ArrowKeysPushThePlayerRightAndUp) {
  TestGame game;
  float x0 = 0, z0 = 0, x1 = 0, z1 = 0;
  Run(game, 120,
      {{1, [&] { x0 = Player()->m_vPosition.x; platform::testing::PressDik(game.m_hWnd, DIK_RIGHT); }},
       {40, [&] { platform::testing::ReleaseDik(game.m_hWnd, DIK_RIGHT); platform::testing::PressDik(game.m_hWnd, DIK_UP); }},
       {80, [&] { platform::testing::ReleaseDik(game.m_hWnd, DIK_UP); x1 = Player()->m_vPosition.x; z1 = Player()->m_vPosition.z; }}});
  z0 = 3.0f;
  EXPECT_GT(x1, x0 + 0.05f);
  EXPECT_GT(z1, z0 + 0.02f);
}

TEST_F(GameTest_, AKeyHeldWhenTheWindowLosesTheForegroundStopsSteering) {
  TestGame game;
  ASSERT_TRUE(SUCCEEDED(game.Launch(GetModuleHandleA(nullptr))));
  platform::testing::PressDik(game.m_hWnd, DIK_RIGHT);
  Step(game, 10);
  EXPECT_TRUE(game.m_Keys.bRight);
  platform::testing::LoseFocus(game.m_hWnd);
  Step(game, 2);
  EXPECT_FALSE(game.m_Keys.bRight);  // the read fails in the background: no key counts as down
  const float vx = Player()->m_vCarriedVelocity.x;
  Step(game, 10);
  EXPECT_LT(Player()->m_vCarriedVelocity.x, vx);  // only damped, no longer pushed
  platform::testing::GainFocus(game.m_hWnd);
  platform::testing::PressDik(game.m_hWnd, DIK_RIGHT);
  Step(game, 3);
  EXPECT_TRUE(game.m_Keys.bRight);  // back in the foreground: steering again
  platform::testing::UserClose(game.m_hWnd);
  Step(game, 1);
}

TEST_F(GameTest_, EachStoredSideTheWindowCanHaveIsKeptAndAnOutOfRangeSideTakesItsDefault) {
  // The smallest window is 100 by 100; less the menu bar, its client area is
  // 100 by 80.
  struct Case {
    DWORD width, height, expectW, expectH;
  } cases[] = {{640, 480, 640, 480},       {100, 80, 100, 80},        {16384, 16384, 16384, 16384},
               {99, 480, 500, 480},        {640, 79, 640, 375},       {0, 0, 500, 375},
               {16385, 300, 500, 300},     {0xFFFFFFFF, 0xFFFFFFFF, 500, 375}};
  for (const Case& c : cases) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\AppShell Apps\\Vantrell", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, "Width", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&c.width), sizeof c.width);
    RegSetValueExA(key, "Height", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&c.height), sizeof c.height);
    RegCloseKey(key);
    TestGame game;
    EXPECT_EQ(game.m_dwInitialWidth, c.expectW) << c.width << " x " << c.height;
    EXPECT_EQ(game.m_dwInitialHeight, c.expectH) << c.width << " x " << c.height;
  }
}

TEST_F(GameTest_, TheFrameTwoHundredPushComesOnce) {
  TestGame game;
  D3DXVECTOR3 before, after;
  Run(game, 202, {{199, [&] { before = Player()->m_vCarriedVelocity; }},
                  {200, [&] { after = Player()->m_vCarriedVelocity; }}});
  EXPECT_EQ(before, D3DXVECTOR3(0, 0, 0));
  EXPECT_EQ(after, D3DXVECTOR3(-4, 0, -8));
  EXPECT_EQ(g_FrameClock.m_dwFrameCount, 202u);
}

TEST_F(GameTest_, AResizeResetsTheDeviceAndLeavesTheArenaAlone) {
  TestGame game;
  game.manualClock = false;
  D3DXVECTOR3 before;
  UINT width = 0;
  Run(game, 260, {{230, [&] { before = Player()->m_vPosition; platform::testing::UserResize(game.m_hWnd, 660, 520); }},
                  {231, [&] { width = game.m_backBufferDesc.Width; }}});
  EXPECT_NE(width, 500u);
  // Reset, not a rebuild: the arena was built once.
  int builds = 0;
  for (const char* h : game.hooks) builds += std::strcmp(h, "CreateDeviceResources") == 0;
  EXPECT_EQ(builds, 1);
  EXPECT_EQ(g_ObjectList.m_nCount, 0);  // released at the close
}

TEST_F(GameTest_, ALostDeviceSkipsFramesAndComesBackAfterTheReset) {
  TestGame game;
  ASSERT_TRUE(SUCCEEDED(game.Launch(GetModuleHandleA(nullptr))));
  Step(game, 20);
  const DWORD count = g_FrameClock.m_dwFrameCount;
  const D3DXVECTOR3 where = Player()->m_vPosition;
  platform::testing::ForceDeviceLoss(game.m_pDevice);
  Step(game, 10);
  EXPECT_EQ(g_FrameClock.m_dwFrameCount, count);  // no update, no drawing
  platform::testing::EndDeviceLoss(game.m_pDevice);
  game.hooks.clear();
  Step(game, 5);
  EXPECT_GT(g_FrameClock.m_dwFrameCount, count);
  ASSERT_FALSE(game.hooks.empty());
  EXPECT_STREQ(game.hooks.front(), "CreateVolatileResources");  // a reset, not a rebuild
  EXPECT_EQ(Player()->m_vPosition, where);                      // the steps since were idle
  EXPECT_TRUE(platform::testing::MessageBoxLog().empty());
  platform::testing::UserClose(game.m_hWnd);
  Step(game, 1);
}

TEST_F(GameTest_, TheWindowSizeIsStoredAtAnOrderlyExitAndUsedNextTime) {
  LONG width = 0, height = 0;
  {
    TestGame game;
    game.manualClock = false;
    EXPECT_EQ(game.m_dwInitialWidth, 500u);  // first run: the defaults
    EXPECT_EQ(game.m_dwInitialHeight, 375u);
    EXPECT_EQ(Run(game, 20, {{10, [&] { platform::testing::UserResize(game.m_hWnd, 700, 540); }}}), 0);
    width = game.m_rcClient.right;
    height = game.m_rcClient.bottom;
  }
  EXPECT_NE(width, 500);
  shell_state::ResetAll();
  {
    TestGame next;
    EXPECT_EQ(next.m_dwInitialWidth, static_cast<DWORD>(width));
    EXPECT_EQ(next.m_dwInitialHeight, static_cast<DWORD>(height));
    // Dragged smaller than the window can be: it stops at its smallest size,
    // and that is what the next run opens with.
    next.manualClock = false;
    EXPECT_EQ(Run(next, 20, {{10, [&] { platform::testing::UserResize(next.m_hWnd, 30, 30); }}}), 0);
  }
  shell_state::ResetAll();
  TestGame smallest;
  EXPECT_EQ(smallest.m_dwInitialWidth, 100u);
  EXPECT_EQ(smallest.m_dwInitialHeight, 80u);
}

TEST_F(GameTest_, AnErrorPromptAnsweredYesGoesOn) {
  // A full object list makes every object of the arena report 4442. The
  // fillers are listed, so the game deletes them at the close.
  for (int i = 0; i < 50; ++i) g_ObjectList.Add(new ArenaObject);
  TestGame game;
  platform::testing::ScriptMessageBoxAnswers(std::vector<int>(13, IDYES));
  EXPECT_EQ(Run(game, 5), 0);
  int prompts = 0;
  for (const auto& box : platform::testing::MessageBoxLog())
    prompts += box.text == "Error 4442  Contine? (or NO to throw)";
  EXPECT_EQ(prompts, 13);
}

TEST_F(GameTest_, AnErrorPromptAnsweredNoEndsTheProgramWithItsNumber) {
  for (int i = 0; i < 50; ++i) g_ObjectList.Add(new ArenaObject);
  platform::testing::ScriptMessageBoxAnswers({IDNO});
  char none[1] = {0};
  EXPECT_EQ(WinMain(GetModuleHandleA(nullptr), nullptr, none, SW_SHOWDEFAULT), 4442);
}

}  // namespace
