// The game's arena as a whole: building and destroying its 13 objects and
// running one frame of the simulation with the player's steering. The game's
// hooks call these, and so can a test without a window.
#pragma once

#include "platform/d3d8.h"

// Stores the device in the frame clock, then builds three teapots, three
// spheres, three cubes and the four walls; the first teapot is the player.
void BuildArena(IDirect3DDevice8* device);

// Deletes every listed object, then empties the object list and the
// collision world.
void DestroyArena();

// The player's steering in one frame: the four cursor keys push it, Z and X
// spin it (seen from above with +z up, Z turns it counter-clockwise and X
// clockwise).
struct Steering {
  bool right = false;
  bool left = false;
  bool up = false;
  bool down = false;
  bool z = false;
  bool x = false;
};

// One frame: counts it in the frame clock, steers the player (right, left,
// up, down, then spin for Z and X, in that order, which matters at the spin
// limit), gives it the one-off push on frame 200, and runs the five
// simulation steps.
void RunArenaFrame(const Steering& steering);

// Every listed object renders itself, in list order.
void RenderArena(IDirect3DDevice8* device);
