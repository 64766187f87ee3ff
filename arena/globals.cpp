// The arena's static objects, defined in one place so that they are built in
// this order: the frame clock, the object list, the collision world.
#include "arena/collision_world.h"
#include "arena/frame_clock.h"
#include "arena/object_list.h"

FrameClock g_FrameClock(300.0f);
ObjectList g_ObjectList;
CollisionWorld g_CollisionWorld;
