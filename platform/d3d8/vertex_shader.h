// Vertex shaders: a declaration (which stream data feeds which input
// register) and, optionally, a function of vs.1.x tokens. A shader without a
// function feeds the fixed-function pipeline from its declaration.
#pragma once

#include <string>
#include <vector>

#include "platform/d3d8.h"

namespace platform::d3d8 {

struct VertexElement {
  UINT stream;
  UINT offset;    // bytes from the start of the stream's vertex
  UINT reg;       // input register v0..v15
  DWORD type;     // D3DVSDT_*
};

struct VertexShader {
  std::vector<DWORD> declaration;
  std::vector<DWORD> function;  // empty: fixed function
  std::vector<VertexElement> elements;
  UINT stream_size[16] = {};
  struct Constant {
    UINT reg;
    float value[4];
  };
  std::vector<Constant> constants;  // loaded from the declaration when set

  // Parses the declaration and checks the function; false with a reason
  // when either is malformed.
  bool Build(const DWORD* declaration, const DWORD* function, std::string* why);
};

// Size in bytes of one element of a declaration type, 0 if unknown.
UINT DeclTypeSize(DWORD type);

// Reads an element of the given declaration type as four floats, with the
// missing components filled from (0, 0, 0, 1).
void ReadDeclElement(DWORD type, const uint8_t* p, float out[4]);

}  // namespace platform::d3d8
