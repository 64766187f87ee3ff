// What the sound classes reported: their trace lines on the debug output and
// the boxes shown (headless, the testing layer records them).
#pragma once

#include <string>

#include "testing/testing.h"

namespace sound_test {

inline void WatchTraces() {
  platform::testing::CaptureDebugOutput();
  platform::testing::ClearDebugOutput();
  platform::testing::ClearMessageBoxLog();
}

// The trace line of `op` from the sound component, with the code's name.
inline bool Traced(const std::string& op, const std::string& code = "") {
  std::string line = "soundutil(";
  const std::string out = platform::testing::DebugOutput();
  for (size_t at = out.find(line); at != std::string::npos; at = out.find(line, at + 1)) {
    size_t end = out.find('\n', at);
    std::string one = out.substr(at, end - at);
    if (one.find("): " + op + " (hr=" + code) != std::string::npos) return true;
  }
  return false;
}

inline bool Boxed(const std::string& op) {
  for (const auto& box : platform::testing::MessageBoxLog())
    if (box.text.find("\nCalling: " + op) != std::string::npos &&
        box.text.size() == box.text.find("\nCalling: " + op) + 10 + op.size())
      return true;
  return false;
}

inline size_t BoxCount() { return platform::testing::MessageBoxLog().size(); }

}  // namespace sound_test
