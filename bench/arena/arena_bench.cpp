// One arena frame (all five steps): the game's 13 objects, and more movable
// objects up to the list's 50. Reports nanoseconds per frame and heap
// allocations per frame.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "arena/arena_scene.h"
#include "arena/collision_world.h"
#include "arena/frame_clock.h"
#include "arena/object_kinds.h"
#include "arena/object_list.h"
#include "testing/recording_device.h"

namespace {
std::atomic<long> g_allocations{0};
}

// Counting replacements of the global allocation functions.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

void ArenaFrame(benchmark::State& state) {
  platform::testing::RecordingDevice device;
  BuildArena(&device);
  // Extra spheres on a grid fill the list up to the asked number of objects.
  for (int i = 13; i < state.range(0); ++i)
    new SphereObject(-5.0f + 1.6f * static_cast<float>(i % 7), -5.0f + 1.6f * static_cast<float>((i / 7) % 7), 1);
  // Run past the frame-200 push so that objects move and collide.
  for (int i = 0; i < 300; ++i) RunArenaFrame({});
  long frames = 0;
  const long before = g_allocations.load();
  for (auto _ : state) {
    RunArenaFrame({.right = (frames / 60) % 2 == 0, .up = (frames / 90) % 2 == 0, .x = (frames / 45) % 3 == 0});
    ++frames;
  }
  state.counters["allocs/frame"] =
      benchmark::Counter(static_cast<double>(g_allocations.load() - before) / static_cast<double>(frames));
  state.counters["objects"] = static_cast<double>(g_ObjectList.m_nCount);
  DestroyArena();
  g_FrameClock.m_dwFrameCount = 0;
}

BENCHMARK(ArenaFrame)->Arg(13)->Arg(25)->Arg(50)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
