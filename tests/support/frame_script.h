// Runs of a program's frames scripted by frame number, for the tests of the
// shell and of the game.
#pragma once

#include <functional>
#include <map>

#include "testing/testing.h"

using FrameActions = std::map<int, std::function<void()>>;

// What to do once frame n is drawn: its action, if it has one, and after the
// last frame the user's close of the window, so that a run always ends.
// `window` is read as each frame comes, since the program makes its window
// when it starts.
inline std::function<void(int)> FrameScript(FrameActions actions, int last, const HWND* window) {
  return [actions = std::move(actions), last, window](int n) {
    auto it = actions.find(n);
    if (it != actions.end()) it->second();
    if (n == last) platform::testing::UserClose(*window);
  };
}
