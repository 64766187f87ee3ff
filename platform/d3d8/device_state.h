// Everything a device's Set calls change, with the values a new or reset
// device starts from.
#pragma once

#include <bitset>
#include <map>

#include "d3d8/device_object.h"

namespace platform::d3d8 {

class Texture;
class VertexBuffer;
class IndexBuffer;

constexpr int kRenderStates = 256;
constexpr int kStages = 8;
constexpr int kStageStates = 32;
constexpr int kStreams = 16;
constexpr int kWorldMatrices = 4;
constexpr int kShaderConstants = 96;

struct LightSlot {
  D3DLIGHT8 light{};
  bool enabled = false;
};

struct StreamSlot {
  Binding<VertexBuffer> buffer;
  UINT stride = 0;
};

struct DeviceState {
  DWORD render[kRenderStates] = {};
  DWORD stage[kStages][kStageStates] = {};
  D3DMATRIX world[kWorldMatrices];
  D3DMATRIX view, projection;
  D3DMATRIX texture[kStages];
  D3DVIEWPORT8 viewport{};
  D3DMATERIAL8 material{};
  std::map<DWORD, LightSlot> lights;
  Binding<Texture> textures[kStages];
  StreamSlot streams[kStreams];
  Binding<IndexBuffer> indices;
  UINT base_vertex = 0;
  DWORD vertex_shader = 0;
  DWORD pixel_shader = 0;
  float constants[kShaderConstants][4] = {};

  // The platform's defaults for a device whose back buffer is width x height
  // and that has (or has not) a depth buffer.
  void Reset(UINT width, UINT height, bool depth, bool software_vertex_processing);
};

// The matrix slot of a transform state, or null for one the device ignores.
D3DMATRIX* TransformSlot(DeviceState& s, D3DTRANSFORMSTATETYPE t);

// A float passed as a render-state value.
inline DWORD FloatBits(float f) {
  DWORD d;
  static_assert(sizeof d == sizeof f);
  __builtin_memcpy(&d, &f, 4);
  return d;
}
inline float BitsFloat(DWORD d) {
  float f;
  __builtin_memcpy(&f, &d, 4);
  return f;
}

}  // namespace platform::d3d8
