/*
 * Answers message boxes in place of a user. InstallMessageBoxes makes Answer the hook; for each
 * box it runs one queued action, takes one queued answer or else the default for the box type, and
 * logs the result.
 */
#include <deque>
#include <functional>

#include "testing/install.h"
#include "testing/testing.h"
#include "win32/message_box_hook.h"

namespace platform::testing {
namespace {

std::deque<int>& Answers() {
  static std::deque<int> answers;
  return answers;
}

std::deque<std::function<void()>>& Actions() {
  static std::deque<std::function<void()>> actions;
  return actions;
}

std::vector<MessageBoxRecord>& Log() {
  static std::vector<MessageBoxRecord> log;
  return log;
}

int Answer(HWND, const char* text, const char* caption, UINT type) {
  if (!Actions().empty()) {
    auto action = std::move(Actions().front());
    // Removed before it runs, so a box raised by the action gets the next action and not this one
    // again.
    Actions().pop_front();
    action();
  }
  // Chosen after the action, which may therefore still queue the answer for this very box. Boxes
  // raised inside the action take their answers first and are logged first.
  int answer = platform::win32::DefaultMessageBoxAnswer(type);
  if (!Answers().empty()) {
    answer = Answers().front();
    Answers().pop_front();
  }
  Log().push_back({text, caption, type, answer});
  return answer;
}

}  // namespace

// Every box a test raises is logged and answered here.
void InstallMessageBoxes() { platform::win32::SetMessageBoxHook(&Answer); }

void ScriptMessageBoxAnswers(const std::vector<int>& answers) {
  Answers().insert(Answers().end(), answers.begin(), answers.end());
}

const std::vector<MessageBoxRecord>& MessageBoxLog() { return Log(); }

void ClearMessageBoxLog() {
  Log().clear();
  Answers().clear();
  Actions().clear();
}

void DuringNextMessageBox(std::function<void()> action) { Actions().push_back(std::move(action)); }

}  // namespace platform::testing
