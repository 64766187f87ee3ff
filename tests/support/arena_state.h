// Puts the arena's static objects back as they are at process start.
#pragma once

#include "arena/arena_object.h"
#include "arena/collision_world.h"
#include "arena/frame_clock.h"
#include "arena/object_list.h"

inline void ResetArenaState() {
  g_FrameClock = FrameClock(300.0f);
  g_ObjectList = ObjectList();
  static const CollisionWorld empty;
  g_CollisionWorld = empty;
  g_wNextObjectId = 1;
}
