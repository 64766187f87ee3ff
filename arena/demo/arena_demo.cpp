// A small demonstration of the arena without a window: builds the arena on the
// platform's null device, which draws nothing, runs it frame by frame at 300 frames per second
// and prints where the objects are. Usage: arena_demo [frames] [every]
#include <cstdio>
#include <cstdlib>

#include "arena/arena_scene.h"
#include "arena/collision_world.h"
#include "arena/frame_clock.h"
#include "arena/object_list.h"
#include "arena/arena_object.h"
#include "d3d8/null_device.h"

int main(int argc, char** argv) {
  const long frames = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 600;
  const long every = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 50;
  platform::d3d8::NullDevice device;  // draws nothing
  try {
    BuildArena(&device);
    for (long f = 1; f <= frames; ++f) {
      RunArenaFrame({});
      if (every > 0 && f % every != 0) continue;
      std::printf("frame %ld, contacts so far %u\n", f, g_CollisionWorld.m_nCollisions);
      g_ObjectList.Rewind();
      int i = 0;
      while (ArenaObject* o = g_ObjectList.Next()) {
        if (o->IsMovable())
          std::printf("  #%-2d type %d  x %8.4f  z %8.4f  yaw %6.4f\n", ++i, o->GetType(), o->GetPosX(),
                      o->GetPosZ(), o->m_vAngles.y);
      }
    }
    DestroyArena();
  } catch (long n) {
    std::fprintf(stderr, "ERROR %ld\n", n);
    return static_cast<int>(n);
  }
  return 0;
}
