// The scene's one material and one light: every object is drawn in the same
// red, lit by a white directional light falling along (-1, -1, 2) over a dim
// grey ambient. The scene sets them after every creation and reset; device
// tests and benchmarks that draw scenes like the game's take them from here.
#pragma once

#include "platform/d3d8.h"

inline constexpr DWORD kSceneAmbient = 0x000F0F0F;

void PrepareSceneMaterial(D3DMATERIAL8& material);
void PrepareSceneLight(D3DLIGHT8& light);
