// One arena frame (all five steps): the game's 13 objects, and more movable
// objects up to the list's 50. Reports beside each other the time per frame,
// the instructions per frame and the heap allocations per frame.
//
// The instructions are counted by callgrind, free of the machine's noise: it
// runs arena_frames (beside this program) with one pass of the script and
// with none, and the difference is divided by the frames. Without valgrind, or
// with VANTRELL_BENCH_INSTRUCTIONS=0 (for quick timing runs), the count is
// left out.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <string>

#include "bench/arena/arena_workload.h"
#include "d3d8/null_device.h"

extern char** environ;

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

std::string OwnDirectory() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  std::string s(path, static_cast<size_t>(n));
  return s.substr(0, s.rfind('/'));
}

// The instructions callgrind counts in a run of arena_frames, or -1 when it
// cannot be run.
double CountInstructions(int objects, long frames) {
  const std::string frames_program = OwnDirectory() + "/arena_frames";
  const std::string objects_arg = std::to_string(objects), frames_arg = std::to_string(frames);
  const char* argv[] = {"valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null", frames_program.c_str(),
                        objects_arg.c_str(), frames_arg.c_str(), nullptr};
  int out[2];
  if (pipe(out) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  pid_t pid;
  const int spawned = posix_spawnp(&pid, "valgrind", &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    return -1;
  }
  std::string log;
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) log.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  const size_t at = log.find("Collected : ");
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || at == std::string::npos) return -1;
  return std::strtod(log.c_str() + at + 12, nullptr);
}

// Instructions per frame over one pass of the script, counted once per size.
double InstructionsPerFrame(int objects) {
  const char* wanted = std::getenv("VANTRELL_BENCH_INSTRUCTIONS");
  if (wanted && std::string(wanted) == "0") return -1;
  static std::map<int, double> counted;
  auto found = counted.find(objects);
  if (found != counted.end()) return found->second;
  const double all = CountInstructions(objects, kScriptFrames);
  const double none = all < 0 ? -1 : CountInstructions(objects, 0);
  const double perFrame = none < 0 ? -1 : (all - none) / static_cast<double>(kScriptFrames);
  counted[objects] = perFrame;
  return perFrame;
}

void ArenaFrame(benchmark::State& state) {
  const int objects = static_cast<int>(state.range(0));
  platform::d3d8::NullDevice device;
  BuildWorkload(&device, objects);
  long index = 0;
  long frames = 0;
  long excluded = 0;
  const long before = g_allocations.load();
  for (auto _ : state) {
    if (index == kScriptFrames) {
      // The script starts again on a fresh arena, built outside the timing.
      state.PauseTiming();
      const long building = g_allocations.load();
      DestroyWorkload();
      BuildWorkload(&device, objects);
      excluded += g_allocations.load() - building;
      index = 0;
      state.ResumeTiming();
    }
    RunWorkloadFrame(index++);
    ++frames;
  }
  state.counters["allocs/frame"] =
      benchmark::Counter(static_cast<double>(g_allocations.load() - before - excluded) / static_cast<double>(frames));
  DestroyWorkload();
  const double instructions = InstructionsPerFrame(objects);
  if (instructions >= 0) state.counters["instr/frame"] = instructions;
}

BENCHMARK(ArenaFrame)->Arg(13)->Arg(25)->Arg(50)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
