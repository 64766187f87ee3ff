// The arena's static objects, defined in one place so that they are built in
// this order: the frame clock, the object list, the collision world.
#include "arena/frame_clock.h"

FrameClock g_FrameClock(300.0f);
