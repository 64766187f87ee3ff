// Puts the platform's test controls back to where a test starts: no scripted
// answers or logged boxes, dialogs and popups, the built-in Direct3D adapter
// with no failures, frames kept, the real clock, no idle handler, and a new
// empty registry folder (its path is returned).
#pragma once

#include <string>

#include "testing/testing.h"

inline std::string ResetPlatform() {
  platform::testing::ClearMessageBoxLog();
  platform::testing::ClearDialogLog();
  platform::testing::ClearPopupLog();
  platform::testing::ResetDirect3DAdapters();
  platform::testing::ClearDirect3DFailures();
  platform::testing::KeepPresentedFrames(true);
  platform::testing::UseRealClock();
  platform::testing::SetIdleHandler(nullptr);
  return platform::testing::UseTemporaryRegistry();
}
