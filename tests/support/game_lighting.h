// The game's material and light, set up by hand on a device: the red
// material, the white directional light along (-1, -1, 2) and the dim grey
// ambient, for device tests and benchmarks of scenes like the game's.
#pragma once

#include "platform/d3dx8.h"

inline void UseGameMaterialAndLight(IDirect3DDevice8* device) {
  D3DMATERIAL8 material{};
  material.Diffuse = material.Ambient = {1.0f, 0.0f, 0.0f, 1.0f};
  device->SetMaterial(&material);
  D3DLIGHT8 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {1, 1, 1, 0};
  D3DXVECTOR3 dir(-1.0f, -1.0f, 2.0f);
  D3DXVec3Normalize(reinterpret_cast<D3DXVECTOR3*>(&light.Direction), &dir);
  light.Range = 1000.0f;
  device->SetLight(0, &light);
  device->LightEnable(0, TRUE);
  device->SetRenderState(D3DRS_AMBIENT, 0x000F0F0F);
}
