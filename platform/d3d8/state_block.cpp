/*
 * Refreshes a state block from the device. The set flags and map keys choose what is copied and
 * are left unchanged.
 */
#include "d3d8/state_block.h"

namespace platform::d3d8 {

void StateBlock::Capture(DeviceState& s) {
  for (int i = 0; i < kRenderStates; ++i)
    if (render_set[i]) render[i] = s.render[i];
  for (int st = 0; st < kStages; ++st) {
    for (int i = 0; i < kStageStates; ++i)
      if (stage_set[st][i]) stage[st][i] = s.stage[st][i];
    if (texture_set[st]) textures[st].Set(s.textures[st].get());
  }
  // A type without a slot keeps its recorded matrix.
  for (auto& [type, m] : transforms)
    if (D3DMATRIX* slot = TransformSlot(s, (D3DTRANSFORMSTATETYPE)type)) m = *slot;
  if (viewport_set) viewport = s.viewport;
  if (material_set) material = s.material;
  for (auto& [index, rec] : lights) {
    auto it = s.lights.find(index);
    // A light the device doesn't have keeps its recorded values.
    if (it == s.lights.end()) continue;
    if (rec.has_light) rec.light = it->second.light;
    if (rec.has_enable) rec.enabled = it->second.enabled;
  }
  for (int i = 0; i < kStreams; ++i)
    if (stream_set[i]) {
      streams[i].buffer.Set(s.streams[i].buffer.get());
      streams[i].stride = s.streams[i].stride;
    }
  // The base vertex has no flag of its own and travels with the index buffer.
  if (indices_set) {
    indices.Set(s.indices.get());
    base_vertex = s.base_vertex;
  }
  if (vertex_shader_set) vertex_shader = s.vertex_shader;
  if (pixel_shader_set) pixel_shader = s.pixel_shader;
}

}  // namespace platform::d3d8
