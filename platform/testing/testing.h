// The test-control API: what tests call to drive the platform headless.
// Linked only into tests and benchmarks; the real program never uses it.
#pragma once

#include <string>
#include <vector>

#include "platform/win32.h"
#include "testing/d3d8.h"
#include "testing/direct3d.h"

namespace platform::testing {

// Puts the test layer in place of the user and the outside world: message
// boxes, dialogs and popup menus are answered by the scripts below, and
// Direct3D calls can be made to fail and their frames read back. Called
// once, before the first test; the shared test main does it.
void Install();

// ---- message boxes ----------------------------------------------------------
struct MessageBoxRecord {
  std::string text;
  std::string caption;
  UINT type;
  int answer;
};

// Queues answers for the next boxes, first in first out. A box that finds the
// queue empty is answered by its default button.
void ScriptMessageBoxAnswers(const std::vector<int>& answers);
// Every box shown since the last ClearMessageBoxLog, in order.
const std::vector<MessageBoxRecord>& MessageBoxLog();
void ClearMessageBoxLog();

}  // namespace platform::testing
#include "testing/audio.h"
#include "testing/win32.h"
#include "testing/dialog.h"
#include "testing/dmusic.h"
