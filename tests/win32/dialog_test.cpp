// The device dialog's template run by a small dialog procedure, driven as the
// user would.
#include <algorithm>

#include "window_fixture.h"

namespace win32_test {
namespace {

// One WM_COMMAND as Proc received it. Records are kept in arrival order, so a test can check both
// what was sent and in which sequence.
struct Seen {
  int id;
  int code;
  UINT radio_checked_then;  // the windowed radio's state when it arrived
};
std::vector<Seen> g_commands;
// Starts true and is overwritten in WM_INITDIALOG, so a run whose initialisation never happened
// cannot pass the check that the owner was disabled.
bool g_owner_enabled_inside = true;
// Set by RunDialog before the dialog is created, because Proc reads it during WM_INITDIALOG,
// inside the DialogBoxParamA call.
HWND g_owner = nullptr;

// Fills the controls on WM_INITDIALOG and afterwards only records commands. Returning FALSE leaves
// a message to the dialog's default handling.
INT_PTR CALLBACK Proc(HWND dlg, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_INITDIALOG) {
    EXPECT_EQ(l, 1234);
    g_owner_enabled_inside = IsWindowEnabled(g_owner) != FALSE;
    HWND list = GetDlgItem(dlg, 1002);
    SendMessageA(list, CB_RESETCONTENT, 0, 0);
    // CB_ADDSTRING answers with the new entry's index, hence 0 and then 1. "Second" would come
    // before "Software Rasterizer" in a sorted list, so the two indexes also show that the list
    // keeps insertion order.
    EXPECT_EQ(SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Software Rasterizer")), 0);
    EXPECT_EQ(SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Second")), 1);
    SendMessageA(list, CB_SETITEMDATA, 1, 77);
    SendMessageA(list, CB_SETCURSEL, 0, 0);
    EXPECT_EQ(SendMessageA(GetDlgItem(dlg, 1005), CB_GETCURSEL, 0, 0), CB_ERR) << "empty list";
    EnableWindow(GetDlgItem(dlg, 1005), FALSE);
    SendMessageA(GetDlgItem(dlg, 1016), BM_SETCHECK, BST_CHECKED, 0);
    SendMessageA(GetDlgItem(dlg, 1018), BM_SETCHECK, BST_UNCHECKED, 0);
    return TRUE;
  }
  if (msg == WM_COMMAND) {
    // The radio is read at the moment of the command. A check made after the dialog ended could
    // not tell whether the button changed before or after its notification.
    UINT radio = static_cast<UINT>(SendMessageA(GetDlgItem(dlg, 1016), BM_GETCHECK, 0, 0));
    g_commands.push_back({LOWORD(w), HIWORD(w), radio});
    // The control's id becomes the dialog's result, so RunDialog returns IDOK or IDCANCEL
    // directly.
    if (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL) EndDialog(dlg, LOWORD(w));
    return TRUE;
  }
  return FALSE;
}

using DialogTest = RecordingWindow;

// Empties the record before each run, so what g_commands holds afterwards belongs to the latest
// dialog alone. The call blocks until the dialog ends, which is why a script has to be registered
// beforehand.
INT_PTR RunDialog(HWND owner) {
  g_commands.clear();
  g_owner = owner;
  return DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(144), owner, &Proc, 1234);
}

TEST_F(DialogTest, UserPicksNotifyOnceAndProgramChangesNever) {
  HWND owner = Open();
  Drain();
  // The script runs after WM_INITDIALOG, so it finds the lists already filled. Its expectations
  // run while the dialog is still open.
  platform::testing::ScriptDialog([](HWND dlg) {
    EXPECT_TRUE(g_commands.empty()) << "the filling sent nothing";
    auto list = platform::testing::ReadCombo(dlg, 1002);
    EXPECT_EQ(list.texts, (std::vector<std::string>{"Software Rasterizer", "Second"}));
    EXPECT_EQ(list.data[1], 77);
    EXPECT_EQ(list.selected, 0);
    EXPECT_TRUE(platform::testing::PickComboItem(dlg, 1002, 1));
    EXPECT_EQ(SendMessageA(GetDlgItem(dlg, 1002), CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(SendMessageA(GetDlgItem(dlg, 1002), CB_GETITEMDATA, 1, 0), 77);
    EXPECT_EQ(SendMessageA(GetDlgItem(dlg, 1002), CB_GETITEMDATA, 9, 0), CB_ERR);
    EXPECT_FALSE(platform::testing::PickComboItem(dlg, 1005, 0)) << "disabled";
    EXPECT_FALSE(platform::testing::PickComboItem(dlg, 1002, 5)) << "no such entry";
    // The radio checks itself and clears its partner before the click arrives.
    EXPECT_TRUE(platform::testing::ClickButton(dlg, 1018));
    EXPECT_EQ(IsDlgButtonChecked(dlg, 1018), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dlg, 1016), static_cast<UINT>(BST_UNCHECKED));
    platform::testing::PressDialogKey(dlg, VK_RETURN);
  });
  EXPECT_EQ(RunDialog(owner), IDOK);
  // The pick, the radio click and Enter make three records. The refused picks on the disabled list
  // 1005 and on the absent entry 5 add none.
  ASSERT_EQ(g_commands.size(), 3u);
  EXPECT_EQ(g_commands[0].id, 1002);
  EXPECT_EQ(g_commands[0].code, CBN_SELENDOK);
  EXPECT_EQ(g_commands[1].id, 1018);
  EXPECT_EQ(g_commands[1].code, BN_CLICKED);
  EXPECT_EQ(g_commands[1].radio_checked_then, static_cast<UINT>(BST_UNCHECKED));
  EXPECT_EQ(g_commands[2].id, IDOK);
  EXPECT_FALSE(g_owner_enabled_inside) << "the owner is disabled while the dialog runs";
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(platform::testing::DialogLog().back(), "Select Device");
}

TEST_F(DialogTest, EscapeCaptionCloseAndNoDriverAllCancel) {
  HWND owner = Open();
  Drain();
  platform::testing::ScriptDialog([](HWND dlg) { platform::testing::PressDialogKey(dlg, VK_ESCAPE); });
  EXPECT_EQ(RunDialog(owner), IDCANCEL);
  platform::testing::ScriptDialog([](HWND dlg) { platform::testing::CloseDialog(dlg); });
  EXPECT_EQ(RunDialog(owner), IDCANCEL);
  EXPECT_EQ(g_commands.back().id, IDCANCEL);
  EXPECT_EQ(RunDialog(owner), IDCANCEL) << "nobody answered";
  // This applies to the next dialog only. RunDialog clears the record before trying, so the empty
  // g_commands below shows that Proc got no command from the failed attempt.
  platform::testing::FailNextDialog();
  EXPECT_EQ(RunDialog(owner), -1);
  EXPECT_TRUE(g_commands.empty()) << "a failed dialog runs nothing";
  EXPECT_EQ(GetForegroundWindow(), owner) << "the owner has the keyboard again";
}

TEST_F(DialogTest, OwnerGetsOnlyPaintsWhileTheDialogRuns) {
  HWND owner = Open();
  Drain();
  platform::testing::ScriptDialog([owner](HWND dlg) {
    // Drops whatever the owner received while the dialog was opening, so the comparison below
    // covers only the three inputs that follow.
    Log().clear();
    // The owner is disabled here, so the key does not reach it and the close is held back. The
    // exposed area must still be repainted while the dialog is up.
    platform::testing::PressKey(owner, VK_F2);
    platform::testing::UserClose(owner);
    platform::testing::Expose(owner);
    platform::testing::ClickButton(dlg, IDOK);
  });
  EXPECT_EQ(RunDialog(owner), IDOK);
  std::vector<UINT> got = Messages();
  // Activation messages accompany the focus moving between dialog and owner. They are removed so
  // that only input and painting are compared.
  got.erase(std::remove(got.begin(), got.end(), static_cast<UINT>(WM_ACTIVATE)), got.end());
  EXPECT_EQ(got, std::vector<UINT>{WM_PAINT});
  EXPECT_TRUE(IsWindow(owner));
  // The held close is delivered now, and handling it destroys the window.
  Drain();
  EXPECT_FALSE(IsWindow(owner)) << "the close came after the dialog";
}

// With no template 4321, the call returns -1 and writes a debug line that names the function. The
// buffer is emptied first so that earlier output cannot satisfy the search.
TEST(DialogBadInput, UnknownTemplateFails) {
  platform::testing::CaptureDebugOutput();
  platform::testing::ClearDebugOutput();
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(4321), nullptr, &Proc, 0), -1);
  EXPECT_NE(platform::testing::DebugOutput().find("DialogBoxParamA"), std::string::npos);
  platform::testing::StopCapturingDebugOutput();
}

}  // namespace
}  // namespace win32_test
