// Runs a vs.1.x function on one vertex.
#pragma once

#include "d3d8/vertex_shader.h"

namespace platform::d3d8 {

struct ShaderOutput {
  float pos[4];
  float color[2][4];
  float tex[8][4];
  float fog[4];  // oFog.x; 1 when the shader does not write it
};

// in: the input registers v0..v15; constants: c0..c95.
void RunVertexShader(const VertexShader& vs, const float in[16][4], const float constants[][4], ShaderOutput* out);

}  // namespace platform::d3d8
