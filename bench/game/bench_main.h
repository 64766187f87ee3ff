// The main of the game's benchmarks, after each has set up where its windows
// go: the test layer stands in for the user (a box the game raises is
// answered), and frames are counted, not kept, since the real program keeps
// no copy either.
#pragma once

#include <benchmark/benchmark.h>

#include "testing/testing.h"

inline int RunGameBenchmarks(int argc, char** argv) {
  platform::testing::Install();
  platform::testing::KeepPresentedFrames(false);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
