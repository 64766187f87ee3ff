// The work the arena benchmark measures, shared by its timing and by the
// instruction count: the game's arena filled with more spheres up to a number
// of objects, run past the frame-200 push, then a fixed script of steered
// frames.
#pragma once

#include "platform/d3d8.h"

// Frames in one pass of the script.
constexpr long kScriptFrames = 3000;

// Builds the arena with the given number of objects on the device and runs it
// up to the start of the script.
void BuildWorkload(IDirect3DDevice8* device, int objects);
// Runs the script's frame with the given index (0 to kScriptFrames - 1).
void RunWorkloadFrame(long index);
// Destroys the arena and sets the frame count back, so that the next build
// gets its frame-200 push again.
void DestroyWorkload();
