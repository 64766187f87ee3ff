// The whole game loop headless at 500 by 375: frames per second on the HAL
// device (tiled, worker threads) and on the reference device (one thread),
// and the time from start to the first presented frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "game/game_app.h"
#include "bench_main.h"
#include "testing/testing.h"

namespace {

// The game with the HAL device taken away, so that it opens the reference
// device (after its warning box, answered by the default button).
void OfferOnly(D3DDEVTYPE type) {
  platform::testing::ResetDirect3DAdapters();
  if (type == D3DDEVTYPE_HAL) return;
  D3DDISPLAYMODE desktop{640, 480, 60, D3DFMT_X8R8G8B8};
  auto adapter = platform::testing::MakeDirect3DAdapter("Software Rasterizer", desktop, {desktop});
  adapter.hal.present = false;
  platform::testing::SetDirect3DAdapters({adapter});
}

class BenchGame : public GameApp {
 public:
  using GameApp::m_hWnd;
};

void GameLoop(benchmark::State& state, D3DDEVTYPE type) {
  OfferOnly(type);
  platform::testing::UseTemporaryRegistry();
  BenchGame game;
  if (FAILED(game.Launch(GetModuleHandleA(nullptr)))) {
    state.SkipWithError("launch failed");
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    game.StepFrame();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.counters["fps"] = static_cast<double>(state.iterations()) / seconds;
  platform::testing::UserClose(game.m_hWnd);
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

void StartToFirstFrame(benchmark::State& state) {
  OfferOnly(D3DDEVTYPE_HAL);
  platform::testing::UseTemporaryRegistry();
  for (auto _ : state) {
    const uint64_t presented = platform::testing::PresentedFrameCount();
    BenchGame game;
    game.Launch(GetModuleHandleA(nullptr));
    while (platform::testing::PresentedFrameCount() == presented) game.StepFrame();
    state.PauseTiming();
    platform::testing::UserClose(game.m_hWnd);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    state.ResumeTiming();
  }
}

BENCHMARK_CAPTURE(GameLoop, hal, D3DDEVTYPE_HAL)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(GameLoop, ref, D3DDEVTYPE_REF)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(StartToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  // Headless: the dummy drivers of the window system and sound.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("VANTRELL_HEADLESS", "1", 1);
  return RunGameBenchmarks(argc, argv);
}
