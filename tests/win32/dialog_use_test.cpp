// Dialogs from the program's templates (dialog 144), driven as a person would:
// what a program's own changes send (nothing), what a user's pick, click and
// keys send, the tab order, and how a dialog ends.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "resource_ids.h"
#include "testing/testing.h"
#include "window_fixture.h"

namespace win32_test {
namespace {

// A WM_COMMAND together with the control state at that moment. Because the state is captured
// inside the procedure, the tests can prove that a control changes before its notification
// arrives.
struct Command {
  int id;
  int code;
  // What the procedure read while handling the notification.
  int selection;
  // The check states of both radio buttons, so a test can see that one was set and its partner
  // cleared by the time the command came.
  LRESULT window_check;
  LRESULT full_screen_check;
};

std::vector<Command> g_commands;
// Separates a dialog that never started from one that started and ended at once, since neither of
// them leaves a record in g_commands.
bool g_init_ran = false;
bool g_full_screen = false;     // which radio button starts checked
INT_PTR g_end_in_init = 0;      // EndDialog with this from WM_INITDIALOG when nonzero
// The last argument of DialogBoxParamA as WM_INITDIALOG delivered it; Run passes 1234.
LPARAM g_param_seen = 0;

// Addresses a control by its id. The defaults suit messages without arguments, such as BM_GETCHECK
// or CB_RESETCONTENT.
LRESULT Send(HWND dlg, int id, UINT msg, WPARAM w = 0, LPARAM l = 0) {
  return SendMessageA(GetDlgItem(dlg, id), msg, w, l);
}

// Puts the dialog in its starting state from g_full_screen, so a test has to set that flag before
// calling Run. The mode list is enabled only for full screen, which changes the number of tab
// stops.
void Fill(HWND dlg) {
  for (int id : {CTL_ADAPTER_LIST, CTL_DEVICE_LIST, CTL_MODE_LIST, CTL_MULTISAMPLE_LIST}) {
    Send(dlg, id, CB_RESETCONTENT);
    for (const char* text : {"first", "second", "third"}) {
      // The returned index feeds the item data, tying each value to its entry: "first" gets 100,
      // "second" 101 and "third" 102.
      LRESULT at = Send(dlg, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
      Send(dlg, id, CB_SETITEMDATA, static_cast<WPARAM>(at), 100 + at);
    }
    Send(dlg, id, CB_SETCURSEL, 0);
  }
  // BM_SETCHECK does not clear the other button of a group, so both are set explicitly.
  Send(dlg, CTL_WINDOWED_RADIO, BM_SETCHECK, g_full_screen ? BST_UNCHECKED : BST_CHECKED);
  Send(dlg, CTL_FULLSCREEN_RADIO, BM_SETCHECK, g_full_screen ? BST_CHECKED : BST_UNCHECKED);
  EnableWindow(GetDlgItem(dlg, CTL_MODE_LIST), g_full_screen);
}

// Records each command before acting on it. OK ends the dialog with 77 instead of its own id,
// which shows that the value given to EndDialog is what DialogBoxParamA returns.
INT_PTR CALLBACK TestDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG:
      g_init_ran = true;
      g_param_seen = lParam;
      Fill(dlg);
      // Ending here means the dialog is over before its message loop starts; the list filling
      // above has already happened.
      if (g_end_in_init) EndDialog(dlg, g_end_in_init);
      return TRUE;
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      // For control notifications lParam is the sender's window, so the selection is read from the
      // control that notified. The value is meaningful only when that sender is a list.
      g_commands.push_back({id, HIWORD(wParam),
                            static_cast<int>(SendMessageA(reinterpret_cast<HWND>(lParam), CB_GETCURSEL, 0, 0)),
                            Send(dlg, CTL_WINDOWED_RADIO, BM_GETCHECK),
                            Send(dlg, CTL_FULLSCREEN_RADIO, BM_GETCHECK)});
      if (id == IDOK || id == IDCANCEL) EndDialog(dlg, id == IDOK ? 77 : IDCANCEL);
      return TRUE;
    }
    default: return FALSE;
  }
}

// Gives each test an open owner window and a clean record. Tests pass their user actions to Run
// and then examine g_commands and the result.
class DialogUseTest : public RecordingWindow {
 protected:
  // The record and the switches are globals and would otherwise carry over from the test before.
  // Drain handles the messages from opening the owner, so they do not mix with those of the
  // dialog.
  void SetUp() override {
    RecordingWindow::SetUp();
    platform::testing::ClearDialogLog();
    g_commands.clear();
    g_init_ran = false;
    g_full_screen = false;
    g_end_in_init = 0;
    owner_ = Open();
    Drain();
  }

  // Registers the action and then blocks until the dialog ends. Returns the value given to
  // EndDialog, or -1 if the dialog could not be created.
  INT_PTR Run(std::function<void(HWND)> action) {
    platform::testing::ScriptDialog(std::move(action));
    return DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(DLG_SELECT_DEVICE), owner_, &TestDialogProc,
                           1234);
  }

  HWND owner_ = nullptr;
};

TEST_F(DialogUseTest, TheProgramsOwnChangesSendNothingAndTheListsAnswerAsUnsortedLists) {
  Run([](HWND dlg) {
    EXPECT_TRUE(g_commands.empty());  // everything Fill did was silent
    HWND list = GetDlgItem(dlg, CTL_DEVICE_LIST);
    EXPECT_EQ(SendMessageA(list, CB_GETCOUNT, 0, 0), 3);
    // "a" would come first in a sorted list; index 3 shows that it was added at the end.
    EXPECT_EQ(SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("a")), 3);  // appended
    EXPECT_EQ(SendMessageA(list, CB_GETITEMDATA, 1, 0), 101);
    EXPECT_EQ(SendMessageA(list, CB_GETITEMDATA, 9, 0), CB_ERR);
    // Code that passes on the result of CB_GETCURSEL with nothing selected asks for index -1. It
    // must get CB_ERR back, not some entry's data.
    EXPECT_EQ(SendMessageA(list, CB_GETITEMDATA, static_cast<WPARAM>(CB_ERR), 0), CB_ERR);
    EXPECT_EQ(SendMessageA(list, CB_SETCURSEL, 2, 0), 2);
    EXPECT_EQ(SendMessageA(list, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(SendMessageA(list, CB_SETCURSEL, 9, 0), CB_ERR);  // out of range clears the selection
    EXPECT_EQ(SendMessageA(list, CB_GETCURSEL, 0, 0), CB_ERR);
    SendMessageA(list, CB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessageA(list, CB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessageA(list, CB_GETCURSEL, 0, 0), CB_ERR);
    // A programmatic check changes that one button only.
    Send(dlg, CTL_FULLSCREEN_RADIO, BM_SETCHECK, BST_CHECKED);
    EXPECT_EQ(Send(dlg, CTL_WINDOWED_RADIO, BM_GETCHECK), BST_CHECKED);
    EnableWindow(GetDlgItem(dlg, CTL_ADAPTER_LIST), FALSE);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, CTL_ADAPTER_LIST)));
    EXPECT_TRUE(g_commands.empty());
    // Clicking Cancel ends the dialog and adds a command, so it has to come after the last check
    // for an empty record.
    platform::testing::ClickButton(dlg, IDCANCEL);
  });
  EXPECT_EQ(g_param_seen, 1234);
}

// Each accepted action leaves exactly one record, holding state that is already updated. The
// refused ones in between must not disturb the count of three.
TEST_F(DialogUseTest, APickAndARadioClickChangeTheControlBeforeTheirOneNotification) {
  INT_PTR result = Run([](HWND dlg) {
    EXPECT_TRUE(platform::testing::PickComboItem(dlg, CTL_ADAPTER_LIST, 2));
    EXPECT_TRUE(platform::testing::ClickButton(dlg, CTL_FULLSCREEN_RADIO));
    // Disabled controls and missing entries take nothing and send nothing.
    EnableWindow(GetDlgItem(dlg, CTL_DEVICE_LIST), FALSE);
    EXPECT_FALSE(platform::testing::PickComboItem(dlg, CTL_DEVICE_LIST, 1));
    // The list holds entries 0 to 2, so 3 is the first index past the end.
    EXPECT_FALSE(platform::testing::PickComboItem(dlg, CTL_ADAPTER_LIST, 3));
    EnableWindow(GetDlgItem(dlg, CTL_WINDOWED_RADIO), FALSE);
    EXPECT_FALSE(platform::testing::ClickButton(dlg, CTL_WINDOWED_RADIO));
    EXPECT_TRUE(platform::testing::ClickButton(dlg, IDOK));
  });
  EXPECT_EQ(result, 77);
  ASSERT_EQ(g_commands.size(), 3u);
  EXPECT_EQ(g_commands[0].id, CTL_ADAPTER_LIST);
  EXPECT_EQ(g_commands[0].code, CBN_SELENDOK);
  // The procedure read 2 while handling the notification, so the selection had already moved from
  // 0.
  EXPECT_EQ(g_commands[0].selection, 2);
  EXPECT_EQ(g_commands[1].id, CTL_FULLSCREEN_RADIO);
  EXPECT_EQ(g_commands[1].code, BN_CLICKED);
  EXPECT_EQ(g_commands[1].window_check, BST_UNCHECKED);
  EXPECT_EQ(g_commands[1].full_screen_check, BST_CHECKED);
  EXPECT_EQ(g_commands[2].id, IDOK);
  EXPECT_EQ(platform::testing::DialogLog(), std::vector<std::string>{"Select Device"});
}

// Each case opens its own dialog and must produce one command, whichever way it was closed.
TEST_F(DialogUseTest, EnterIsTheDefaultButtonOrTheFocusedOneEscAndTheCaptionAreCancel) {
  struct Case {
    const char* what;
    std::function<void(HWND)> act;
    int command;
  };
  const Case cases[] = {
      {"Enter on a list", [](HWND d) { platform::testing::PressDialogKey(d, VK_RETURN); }, IDOK},
      {"Enter on Cancel",
       [](HWND d) {
         // The windowed start has the mode list disabled, so five Tabs go from the adapter list
         // through the device list, the checked radio button, the multisample list and OK to
         // Cancel.
         for (int i = 0; i < 5; ++i) platform::testing::PressDialogKey(d, VK_TAB);
         EXPECT_EQ(platform::testing::FocusedDialogControl(d), IDCANCEL);
         platform::testing::PressDialogKey(d, VK_RETURN);
       },
       IDCANCEL},
      {"Esc", [](HWND d) { platform::testing::PressDialogKey(d, VK_ESCAPE); }, IDCANCEL},
      {"caption close", [](HWND d) { platform::testing::CloseDialog(d); }, IDCANCEL},
      {"Alt+F4", [](HWND d) { platform::testing::PressDialogKey(d, VK_F4, false, true); }, IDCANCEL},
  };
  for (const Case& c : cases) {
    // SetUp runs once per test, not once per case, so the record is emptied here for the count
    // below to hold.
    g_commands.clear();
    INT_PTR result = Run(c.act);
    ASSERT_EQ(g_commands.size(), 1u) << c.what;
    EXPECT_EQ(g_commands[0].id, c.command) << c.what;
    // Only OK is translated to 77 by the procedure; the other cases return IDCANCEL itself.
    EXPECT_EQ(result, c.command == IDOK ? 77 : IDCANCEL) << c.what;
  }
}

// Walks forward through a full cycle and then backwards, once with the windowed button checked and
// once with the full-screen one.
TEST_F(DialogUseTest, TabWalksTheStopsInTemplateOrderSkippingDisabledOnesAndARadioGroupIsOneStop) {
  struct Case {
    bool full_screen;
    std::vector<int> forward;  // the focus after each Tab, from the first stop
  };
  const Case cases[] = {
      // In a window the mode list is disabled and the group's stop is its checked button.
      {false, {CTL_DEVICE_LIST, CTL_WINDOWED_RADIO, CTL_MULTISAMPLE_LIST, IDOK, IDCANCEL, CTL_ADAPTER_LIST}},
      {true, {CTL_DEVICE_LIST, CTL_FULLSCREEN_RADIO, CTL_MODE_LIST, CTL_MULTISAMPLE_LIST, IDOK, IDCANCEL,
              CTL_ADAPTER_LIST}},
  };
  for (const Case& c : cases) {
    // Must be set before Run, because Fill reads it during WM_INITDIALOG.
    g_full_screen = c.full_screen;
    Run([&c](HWND d) {
      EXPECT_EQ(platform::testing::FocusedDialogControl(d), CTL_ADAPTER_LIST);
      // The last id in each list is the adapter list again, so this loop also covers the wrap from
      // Cancel back to the first stop.
      for (int id : c.forward) {
        platform::testing::PressDialogKey(d, VK_TAB);
        EXPECT_EQ(platform::testing::FocusedDialogControl(d), id) << c.full_screen;
      }
      // The condition tests i and then lowers it, so the body starts at the second-to-last entry.
      // With six entries it visits 4 down to 0: Shift+Tab first wraps from the adapter list to
      // Cancel, then goes back to the device list.
      for (size_t i = c.forward.size() - 1; i-- > 0;) {
        platform::testing::PressDialogKey(d, VK_TAB, true);
        EXPECT_EQ(platform::testing::FocusedDialogControl(d), c.forward[i]) << c.full_screen;
      }
      platform::testing::PressDialogKey(d, VK_ESCAPE);
    });
  }
  EXPECT_EQ(g_commands.size(), 2u);  // only the two Esc presses notified anyone
}

// The arrow keys act on whichever control has the focus, so the Tabs in between decide whether a
// list or the radio group responds.
TEST_F(DialogUseTest, ArrowsCheckTheNextRadioButtonAndStepThroughAListEachWithItsNotification) {
  Run([](HWND d) {
    platform::testing::PressDialogKey(d, VK_DOWN);  // the adapter list: first -> second
    EXPECT_EQ(platform::testing::ReadCombo(d, CTL_ADAPTER_LIST).selected, 1);
    platform::testing::PressDialogKey(d, VK_UP);
    // The selection is already 0 and cannot move, so this press must leave no record.
    platform::testing::PressDialogKey(d, VK_UP);  // already at the top: nothing
    platform::testing::PressDialogKey(d, VK_TAB);
    platform::testing::PressDialogKey(d, VK_TAB);  // the window button
    // In a radio group an arrow key moves the focus and the check together, and the newly checked
    // button reports a click.
    platform::testing::PressDialogKey(d, VK_DOWN);
    EXPECT_EQ(platform::testing::FocusedDialogControl(d), CTL_FULLSCREEN_RADIO);
    EXPECT_EQ(IsDlgButtonChecked(d, CTL_FULLSCREEN_RADIO), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(d, CTL_WINDOWED_RADIO), static_cast<UINT>(BST_UNCHECKED));
    platform::testing::PressDialogKey(d, VK_ESCAPE);
  });
  // Down, the first Up, the radio change and Esc account for the four. Neither the Tabs nor the
  // second Up notify.
  ASSERT_EQ(g_commands.size(), 4u);
  EXPECT_EQ(g_commands[0].code, CBN_SELENDOK);
  EXPECT_EQ(g_commands[0].selection, 1);
  EXPECT_EQ(g_commands[1].selection, 0);
  EXPECT_EQ(g_commands[2].id, CTL_FULLSCREEN_RADIO);
  EXPECT_EQ(g_commands[2].code, BN_CLICKED);
  EXPECT_EQ(g_commands[3].id, IDCANCEL);
}

TEST_F(DialogUseTest, MnemonicsFocusTheLabelledControlOrClickTheButton) {
  Run([](HWND d) {
    // The last argument holds Alt, as in the Alt+F4 case; the one before it is Shift, as in the
    // backward Tab walk.
    platform::testing::PressDialogKey(d, 'F', false, true);  // "&Fullscreen mode:"
    EXPECT_EQ(IsDlgButtonChecked(d, CTL_FULLSCREEN_RADIO), static_cast<UINT>(BST_CHECKED));
    platform::testing::PressDialogKey(d, 'M', false, true);  // "&Multisample Type:" labels the list
    EXPECT_EQ(platform::testing::FocusedDialogControl(d), CTL_MULTISAMPLE_LIST);
    platform::testing::PressDialogKey(d, VK_ESCAPE);
  });
  // The full-screen click and Esc are the two commands. Moving the focus to the list by its label
  // sends none.
  ASSERT_EQ(g_commands.size(), 2u);
  EXPECT_EQ(g_commands[0].id, CTL_FULLSCREEN_RADIO);
}

// The script only looks and never ends the dialog, so the run has to finish through the automatic
// cancel.
TEST_F(DialogUseTest, TheOwnerIsDisabledOnlyWhileTheDialogRunsAndADialogLeftOpenIsCancelled) {
  INT_PTR result = Run([this](HWND d) {
    EXPECT_FALSE(IsWindowEnabled(owner_));
    EXPECT_TRUE(IsWindowVisible(d));
    RECT r;
    GetWindowRect(d, &r);
    // The pixel sizes agree with base units of 7 x 13: 267 * 7 / 4 = 467.25 and 138 * 13 / 8 =
    // 224.25, each cut to a whole pixel.
    EXPECT_EQ(r.right - r.left, 467);  // 267 x 138 dialog units
    EXPECT_EQ(r.bottom - r.top, 224);
  });
  EXPECT_EQ(result, IDCANCEL);
  ASSERT_EQ(g_commands.size(), 1u);
  EXPECT_EQ(g_commands[0].id, IDCANCEL);  // through the procedure, as a close
  EXPECT_TRUE(IsWindowEnabled(owner_));
  EXPECT_EQ(GetForegroundWindow(), owner_);
}

TEST_F(DialogUseTest, AnOpenDialogWaitsOnTheIdleScriptAndIsCancelledOnlyWhenItEnds) {
  // With no display the dialog's wait runs the script: what it does reaches
  // the dialog, and the dialog ends only when it is told to or nothing more
  // can come.
  HWND dialog = nullptr;
  int waits = 0;
  // The handler's result says whether it did something. True makes the dialog carry on waiting;
  // false means no further input can come.
  platform::testing::SetIdleHandler([&] {
    ++waits;
    if (waits == 1) return platform::testing::PickComboItem(dialog, CTL_DEVICE_LIST, 2);
    if (waits == 2) return platform::testing::ClickButton(dialog, IDOK);
    return false;
  });
  // The action only stores the dialog's handle, which the idle handler needs from its first call
  // on. The pick takes the first wait and OK the second, so the dialog ends with 77 without a
  // third.
  EXPECT_EQ(Run([&](HWND d) { dialog = d; }), 77);
  // The handler refers to this test's local variables, so it must be removed before they go out of
  // scope.
  platform::testing::SetIdleHandler(nullptr);
  EXPECT_EQ(waits, 2);
  ASSERT_EQ(g_commands.size(), 2u);
  EXPECT_EQ(g_commands[0].id, CTL_DEVICE_LIST);
  EXPECT_EQ(g_commands[0].selection, 2);
  EXPECT_EQ(g_commands[1].id, IDOK);

  waits = 10;  // the script has nothing more: the dialog is cancelled
  // Starting from 10, the first call raises waits to 11 and returns false. The final value of 11
  // shows that the handler was asked once before the dialog was cancelled.
  platform::testing::SetIdleHandler([&] { return ++waits < 10; });
  EXPECT_EQ(Run([&](HWND d) { dialog = d; }), IDCANCEL);
  platform::testing::SetIdleHandler(nullptr);
  EXPECT_EQ(waits, 11);
}

// The signal is raised from inside the running dialog. The dialog must be cancelled first, while
// the owner stays open until its messages are next handled.
TEST_F(DialogUseTest, ASignalToQuitEndsAnOpenDialogThenClosesTheWindowAsTheUserWould) {
  // SIGTERM (as Ctrl+C) while the dialog is up: the dialog goes as if closed,
  // then the program's window gets the close box's command. (Once per
  // process: a second signal ends the process.)
  EXPECT_EQ(Run([](HWND) { std::raise(SIGTERM); }), IDCANCEL);
  ASSERT_EQ(g_commands.size(), 1u);
  EXPECT_EQ(g_commands[0].id, IDCANCEL);
  EXPECT_TRUE(IsWindow(owner_)) << "the window waits for the dialog to go";
  Drain();
  bool closed = false;
  // The close has to arrive as WM_SYSCOMMAND with SC_CLOSE, the command the caption's close box
  // sends, and not just as a destroyed window.
  for (const Received& r : Log()) closed = closed || (r.msg == WM_SYSCOMMAND && r.wParam == SC_CLOSE);
  EXPECT_TRUE(closed);
  EXPECT_FALSE(IsWindow(owner_));
}

// Covers a forced failure, an unknown template and a dialog ended during initialisation. The
// actions report a failure if they run at all.
TEST_F(DialogUseTest, ADialogThatCannotBeShownOrEndsAtOnceNeverRunsItsLoop) {
  platform::testing::FailNextDialog();
  EXPECT_EQ(Run([](HWND) { ADD_FAILURE() << "no dialog"; }), -1);
  // The forced failure comes before WM_INITDIALOG, so the procedure never got as far as filling
  // the controls.
  EXPECT_FALSE(g_init_ran);
  platform::testing::ClearDialogLog();
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(999), owner_, &TestDialogProc, 0), -1);
  // With this set the procedure ends the dialog itself, so 5 comes back and no command is
  // recorded.
  g_end_in_init = 5;
  EXPECT_EQ(Run([](HWND) { ADD_FAILURE() << "ended in WM_INITDIALOG"; }), 5);
  EXPECT_TRUE(g_init_ran);
  EXPECT_TRUE(g_commands.empty());
  EXPECT_TRUE(IsWindowEnabled(owner_));
}

}  // namespace
}  // namespace win32_test
