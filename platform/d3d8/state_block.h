// A state block: the set of states recorded between BeginStateBlock and
// EndStateBlock, each with a value. Capturing replaces the values by the
// device's current ones; applying sets them on the device.
#pragma once

#include <bitset>
#include <map>

#include "d3d8/device_state.h"
#include "d3d8/resources.h"

namespace platform::d3d8 {

struct LightRecord {
  bool has_light = false;
  D3DLIGHT8 light{};
  bool has_enable = false;
  bool enabled = false;
};

struct StateBlock {
  std::bitset<kRenderStates> render_set;
  DWORD render[kRenderStates] = {};
  std::bitset<kStageStates> stage_set[kStages];
  DWORD stage[kStages][kStageStates] = {};
  bool texture_set[kStages] = {};
  Binding<Texture> textures[kStages];
  std::map<DWORD, D3DMATRIX> transforms;
  bool viewport_set = false;
  D3DVIEWPORT8 viewport{};
  bool material_set = false;
  D3DMATERIAL8 material{};
  std::map<DWORD, LightRecord> lights;
  bool stream_set[kStreams] = {};
  StreamSlot streams[kStreams];
  bool indices_set = false;
  Binding<IndexBuffer> indices;
  UINT base_vertex = 0;
  bool vertex_shader_set = false;
  DWORD vertex_shader = 0;
  bool pixel_shader_set = false;
  DWORD pixel_shader = 0;

  // Replaces every recorded value by the device's current one.
  void Capture(DeviceState& s);
};

}  // namespace platform::d3d8
