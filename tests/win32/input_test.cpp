// Keys, accelerators, menus and message boxes as the user drives them.
#include "window_fixture.h"

namespace win32_test {
namespace {

using InputTest = RecordingWindow;

// The low word of wParam is the command id. The high word tells an accelerator (1) from a menu
// (0), so it is dropped to let both compare as the same number.
std::vector<WPARAM> Commands(const std::vector<Received>& log) {
  std::vector<WPARAM> out;
  for (const auto& r : log)
    if (r.msg == WM_COMMAND) out.push_back(LOWORD(r.wParam));
  return out;
}

TEST_F(InputTest, AcceleratorTableMatchesKeysAndModifiersExactly) {
  HWND h = Open();
  Drain();
  HACCEL table = LoadAcceleratorsA(nullptr, MAKEINTRESOURCEA(113));
  ASSERT_NE(table, nullptr);
  // Keys in hold go down in order before key and come up in reverse after it. The rows with
  // command 0 are near misses: Alt+X is 40006, but X alone and Ctrl+Alt+X must give nothing, so a
  // missing modifier and an extra one both count.
  struct Case {
    std::vector<int> hold;
    int key;
    int command;  // 0: not an accelerator
  } cases[] = {
      {{}, VK_ESCAPE, 40006},           {{}, VK_F2, 40002},          {{VK_MENU}, VK_RETURN, 40003},
      {{VK_MENU}, 'X', 40006},          {{}, VK_RETURN, 0},          {{}, 'X', 0},
      {{VK_CONTROL, VK_MENU}, 'X', 0},  {{VK_SHIFT}, VK_ESCAPE, 0},  {{VK_MENU}, VK_F2, 0},
  };
  for (const Case& c : cases) {
    Log().clear();
    for (int k : c.hold) platform::testing::PressKey(h, k);
    platform::testing::PressKey(h, c.key);
    platform::testing::ReleaseKey(h, c.key);
    for (auto k = c.hold.rbegin(); k != c.hold.rend(); ++k) platform::testing::ReleaseKey(h, *k);
    MSG msg;
    int consumed = 0;
    // The loop is written out to count the translated messages. TranslateAcceleratorA sends the
    // WM_COMMAND itself, so a message it takes must not be dispatched as well, or the window would
    // also see the raw key.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (TranslateAcceleratorA(h, table, &msg)) {
        ++consumed;
        continue;
      }
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    std::vector<WPARAM> want;
    if (c.command) want.push_back(static_cast<WPARAM>(c.command));
    EXPECT_EQ(Commands(Log()), want) << "key " << c.key;
    // Only the key-down is taken, so an accelerator counts once although its key also sends a
    // key-up and its modifiers send messages of their own.
    EXPECT_EQ(consumed, c.command ? 1 : 0) << "key " << c.key;
  }
}

TEST_F(InputTest, AltHeldKeysAreSystemKeys) {
  HWND h = Open();
  Drain();
  Log().clear();
  // The low bit of GetKeyState flips with each press and the high bit is set while the key is
  // down. The starting values are kept because the toggle may already be on.
  SHORT enter_before = GetKeyState(VK_RETURN);
  SHORT caps_before = GetKeyState(VK_CAPITAL);
  platform::testing::PressKey(h, VK_MENU);
  platform::testing::TapKey(h, VK_RETURN);
  platform::testing::ReleaseKey(h, VK_MENU);
  platform::testing::TapKey(h, VK_RETURN);
  Drain();
  std::vector<UINT> keys;
  for (const auto& r : Log())
    if (r.wParam == VK_RETURN) keys.push_back(r.msg);
  EXPECT_EQ(keys, (std::vector<UINT>{WM_SYSKEYDOWN, WM_SYSKEYUP, WM_KEYDOWN, WM_KEYUP}));
  // As of the messages retrieved: two presses of Enter toggled it back.
  EXPECT_EQ(GetKeyState(VK_RETURN), enter_before);
  EXPECT_EQ(GetKeyState(VK_MENU) & 0x8000, 0);
  platform::testing::PressKey(h, VK_CAPITAL);
  EXPECT_EQ(GetKeyState(VK_CAPITAL), caps_before) << "not yet retrieved";
  Drain();
  // The key is down, so the high bit is set, and the toggle is the opposite of what it was: 0
  // before gives 0x8001, 1 before gives 0x8000. The cast is needed because a SHORT with its high
  // bit set is negative.
  EXPECT_EQ(static_cast<uint16_t>(GetKeyState(VK_CAPITAL)), 0x8000u | ((caps_before & 1) ^ 1));
  platform::testing::ReleaseKey(h, VK_CAPITAL);
  Drain();
  EXPECT_EQ(GetKeyState(VK_CAPITAL), (caps_before & 1) ^ 1);
}

TEST_F(InputTest, MenuBarPickPostsTheCommandAfterTheLoop) {
  HWND h = Open(400, 300, true);
  Drain();
  Log().clear();
  // The refused pick comes first on purpose: the log below holds a single enter and exit pair, so
  // the refusal must not have sent messages either.
  EXPECT_FALSE(platform::testing::PickMenuItem(h, 40003)) << "not on the menu";
  ASSERT_TRUE(platform::testing::PickMenuItem(h, 40002));
  EXPECT_EQ(Messages(), (std::vector<UINT>{WM_ENTERMENULOOP, WM_EXITMENULOOP}));
  Drain();
  EXPECT_EQ(Messages(), (std::vector<UINT>{WM_ENTERMENULOOP, WM_EXITMENULOOP, WM_COMMAND}));
  EXPECT_EQ(Log().back().wParam, 40002u);
}

TEST_F(InputTest, RightClickOpensTheContextMenuAndItsPickIsPostedAfterTheLoop) {
  HWND h = Open(400, 300, true);
  Drain();
  RECT w;
  GetWindowRect(h, &w);
  POINT where = {};
  // The handler writes to the local variable where through a reference. The signed GET_X_LPARAM
  // and GET_Y_LPARAM keep screen positions left of or above the main monitor negative, which
  // LOWORD would not.
  OnMessage() = [&](HWND hwnd, UINT m, WPARAM, LPARAM l) {
    if (m != WM_CONTEXTMENU) return false;
    where = {GET_X_LPARAM(l), GET_Y_LPARAM(l)};
    HMENU menu = LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(142));
    // A loaded menu is a bar, and its first submenu is the popup that can be tracked. Without
    // TPM_RETURNCMD the pick arrives as a WM_COMMAND message instead of the return value. The call
    // returns once the popup is gone, so the menu can be destroyed right after it.
    TrackPopupMenuEx(GetSubMenu(menu, 0), TPM_RIGHTBUTTON, where.x, where.y, hwnd, nullptr);
    DestroyMenu(menu);
    return true;
  };
  platform::testing::ClearPopupLog();
  // The pick is scripted before the click because TrackPopupMenuEx doesn't return until something
  // is chosen.
  platform::testing::ScriptPopupPicks({40006});
  platform::testing::MouseButton(h, 3, true, 30, 40);
  platform::testing::MouseButton(h, 3, false, 30, 40);
  Log().clear();
  Drain();
  EXPECT_EQ(where.x, w.left + 30);
  // The message carries screen coordinates. With the window at (100, 100), the click at (30, 40)
  // has to arrive as (130, 160), 20 of it for the space above the client area.
  EXPECT_EQ(where.y, w.top + 20 + 40);
  ASSERT_EQ(platform::testing::PopupLog().size(), 1u);
  EXPECT_EQ(platform::testing::PopupLog()[0].commands, (std::vector<UINT>{40002, 40006}));
  std::vector<UINT> order;
  for (const auto& r : Log())
    if (r.msg != WM_RBUTTONUP) order.push_back(r.msg);
  EXPECT_EQ(order, (std::vector<UINT>{WM_CONTEXTMENU, WM_ENTERMENULOOP, WM_EXITMENULOOP, WM_COMMAND}));
  EXPECT_EQ(Commands(Log()), std::vector<WPARAM>{40006});
}

TEST_F(InputTest, PostedKeyMessagesOutsideTheVirtualKeysChangeNoKeyState) {
  HWND h = Open();
  Drain();
  SHORT before[256];
  for (int vk = 0; vk < 256; ++vk) before[vk] = GetKeyState(vk);
  Log().clear();
  // Cut to eight bits, each of these would land on a real entry of the key table: 256 and 0x10000
  // on 0, 257 on 1, 511 and the all-ones value on 255.
  const WPARAM codes[] = {256, 257, 511, 0x10000, ~WPARAM{0}};
  for (WPARAM w : codes) {
    PostMessageA(h, WM_KEYDOWN, w, 0);
    // Bit 29 of lParam says that Alt is held, as it is in a real WM_SYSKEYDOWN.
    PostMessageA(h, WM_SYSKEYDOWN, w, 1L << 29);
  }
  Drain();
  // The messages still arrive as they were posted; only the key state ignores them.
  size_t seen = 0;
  for (const auto& r : Log()) {
    if (r.msg == WM_KEYDOWN || r.msg == WM_SYSKEYDOWN) {
      ASSERT_LT(seen, 2 * std::size(codes));
      // Each code was posted twice, so messages 0 and 1 match codes[0], 2 and 3 match codes[1],
      // and so on. The assertion above keeps the index inside the array.
      EXPECT_EQ(r.wParam, codes[seen++ / 2]);
    }
  }
  EXPECT_EQ(seen, 2 * std::size(codes));
  for (int vk = 0; vk < 256; ++vk) EXPECT_EQ(GetKeyState(vk), before[vk]) << "key " << vk;
}

TEST_F(InputTest, WhileABoxIsUpOnlyPaintsReachTheWindow) {
  HWND h = Open();
  Drain();
  Log().clear();
  platform::testing::ClearMessageBoxLog();
  platform::testing::ScriptMessageBoxAnswers({IDNO});
  // The callback runs while MessageBoxA is still waiting, so its close, key and expose all happen
  // with the box up. The box is given no owner, and h must be held back all the same.
  platform::testing::DuringNextMessageBox([h] {
    platform::testing::UserClose(h);
    platform::testing::PressKey(h, VK_ESCAPE);
    platform::testing::Expose(h);
  });
  int answer = MessageBoxA(nullptr, "Error 4434  Contine? (or NO to throw)", "ERROR", 0x2014);
  EXPECT_EQ(answer, IDNO);
  EXPECT_EQ(Messages(), std::vector<UINT>{WM_PAINT});
  EXPECT_TRUE(IsWindow(h));
  ASSERT_EQ(platform::testing::MessageBoxLog().size(), 1u);
  EXPECT_EQ(platform::testing::MessageBoxLog()[0].type, 0x2014u);
  // The close and the key come once the box is gone.
  Drain();
  EXPECT_FALSE(IsWindow(h));
}

}  // namespace
}  // namespace win32_test
