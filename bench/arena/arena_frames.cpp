// Runs the arena benchmark's work without timing it, for an instruction
// count: arena_frames OBJECTS FRAMES builds the arena with OBJECTS objects
// and runs FRAMES frames of the script. The benchmark counts it under
// callgrind with FRAMES and with 0 frames; the difference is the frames' own.
#include <cstdio>
#include <cstdlib>

#include "bench/arena/arena_workload.h"
#include "d3d8/null_device.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: arena_frames OBJECTS FRAMES\n");
    return 2;
  }
  const long objects = std::strtol(argv[1], nullptr, 10);
  const long frames = std::strtol(argv[2], nullptr, 10);
  if (objects < 13 || objects > 50 || frames < 0) {
    std::fprintf(stderr, "arena_frames: OBJECTS from 13 to 50, FRAMES 0 or more\n");
    return 2;
  }
  platform::d3d8::NullDevice device;
  try {
    BuildWorkload(&device, static_cast<int>(objects));
    for (long f = 0; f < frames; ++f) RunWorkloadFrame(f % kScriptFrames);
    DestroyWorkload();
  } catch (long n) {
    std::fprintf(stderr, "ERROR %ld\n", n);
    return 1;
  }
  return 0;
}
