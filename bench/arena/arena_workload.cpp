#include "bench/arena/arena_workload.h"

#include "arena/arena_scene.h"
#include "arena/frame_clock.h"
#include "arena/object_kinds.h"

void BuildWorkload(IDirect3DDevice8* device, int objects) {
  BuildArena(device);
  // The extra spheres stand on a grid over the floor.
  for (int i = 13; i < objects; ++i)
    new SphereObject(-5.0f + 1.6f * static_cast<float>(i % 7), -5.0f + 1.6f * static_cast<float>((i / 7) % 7), 1);
  // Past the frame-200 push, so that objects move and collide.
  for (int i = 0; i < 300; ++i) RunArenaFrame({});
}

void RunWorkloadFrame(long index) {
  // The player is pushed right and up by turns, and spun now and then.
  RunArenaFrame({.right = (index / 60) % 2 == 0, .up = (index / 90) % 2 == 0, .x = (index / 45) % 3 == 0});
}

void DestroyWorkload() {
  DestroyArena();
  g_FrameClock.m_dwFrameCount = 0;
}
