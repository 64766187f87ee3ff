// The game as its player sees it: the whole loop in a real 500 by 375 window
// on an X server of the benchmark's own, every frame shown through the
// window system. fps counts the frames presented.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "game/game_app.h"
#include "testing/testing.h"
#include "bench_main.h"
#include "x_server.h"

namespace {

class BenchGame : public GameApp {
 public:
  using GameApp::m_hWnd;
};

void GameInWindow(benchmark::State& state) {
  platform::testing::ResetDirect3DAdapters();
  platform::testing::UseTemporaryRegistry();
  BenchGame game;
  if (FAILED(game.Launch(GetModuleHandleA(nullptr)))) {
    state.SkipWithError("launch failed");
    return;
  }
  auto pump = [] {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  };
  for (int i = 0; i < 20; ++i) {
    pump();
    game.StepFrame();
  }
  const uint64_t before = platform::testing::PresentedFrameCount();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    pump();
    game.StepFrame();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.counters["fps"] = static_cast<double>(platform::testing::PresentedFrameCount() - before) / seconds;
  platform::testing::UserClose(game.m_hWnd);
  pump();
}

BENCHMARK(GameInWindow)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  XServer x(1024, 768);
  if (!x.ok()) {
    std::fprintf(stderr, "no X server (Xvfb) for the window\n");
    return 1;
  }
  x.UseInThisProcess();
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  return RunGameBenchmarks(argc, argv);
}
