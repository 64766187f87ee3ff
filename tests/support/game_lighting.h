// The game's material and light on a device, for device tests and benchmarks
// of scenes like the game's.
#pragma once

#include "game/scene_lighting.h"

inline void UseGameMaterialAndLight(IDirect3DDevice8* device) {
  D3DMATERIAL8 material;
  PrepareSceneMaterial(material);
  device->SetMaterial(&material);
  D3DLIGHT8 light;
  PrepareSceneLight(light);
  device->SetLight(0, &light);
  device->LightEnable(0, TRUE);
  device->SetRenderState(D3DRS_AMBIENT, kSceneAmbient);
}
