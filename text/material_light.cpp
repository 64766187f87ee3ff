// The material and light records of a simple lit scene.
#include <cstring>

#include "text/d3d_utilities.h"

void PrepareMaterial(D3DMATERIAL8& material, FLOAT r, FLOAT g, FLOAT b, FLOAT a) {
  // Clearing comes first, so specular, emissive and power must be set after this call to survive.
  std::memset(&material, 0, sizeof(material));
  material.Diffuse.r = material.Ambient.r = r;
  material.Diffuse.g = material.Ambient.g = g;
  material.Diffuse.b = material.Ambient.b = b;
  material.Diffuse.a = material.Ambient.a = a;
}

void PrepareLight(D3DLIGHT8& light, D3DLIGHTTYPE type, FLOAT x, FLOAT y, FLOAT z) {
  std::memset(&light, 0, sizeof(light));
  light.Type = type;
  light.Diffuse.r = 1.0f;
  light.Diffuse.g = 1.0f;
  light.Diffuse.b = 1.0f;
  // One triple serves as both direction and position: (0, 3, 4) gives direction (0, 0.6, 0.8) but
  // leaves the position at (0, 3, 4).
  const D3DXVECTOR3 v(x, y, z);
  D3DXVECTOR3 direction;
  D3DXVec3Normalize(&direction, &v);
  light.Direction = direction;
  light.Position = v;
  light.Range = 1000.0f;
}
