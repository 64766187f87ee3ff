/*
 * Checks the declaration and function tokens of a vertex shader, copies them into the
 * VertexShader, and decodes single vertex elements to floats. Build walks the declaration first,
 * laying out each stream's elements and collecting constants, then steps through the function only
 * to verify and copy it; nothing is executed here. It appends to its members, so it needs a
 * freshly made object. DeclTypeSize serves both the layout and the reading of float elements.
 */
#include "d3d8/vertex_shader.h"

#include <cstring>

namespace platform::d3d8 {
namespace {

// Operand count (destination first) of each vs.1.x instruction.
int OperandCount(DWORD op) {
  // vs.1.x instruction tokens do not carry their own length, so Build needs this count to find the
  // next instruction; -1 stops it.
  switch (op) {
    case D3DSIO_NOP: return 0;
    case D3DSIO_MOV: case D3DSIO_RCP: case D3DSIO_RSQ: case D3DSIO_EXP: case D3DSIO_LOG: case D3DSIO_LIT:
    case D3DSIO_FRC: case D3DSIO_EXPP: case D3DSIO_LOGP:
      return 2;
    case D3DSIO_ADD: case D3DSIO_SUB: case D3DSIO_MUL: case D3DSIO_DP3: case D3DSIO_DP4: case D3DSIO_MIN:
    case D3DSIO_MAX: case D3DSIO_SLT: case D3DSIO_SGE: case D3DSIO_DST: case D3DSIO_M4x4: case D3DSIO_M4x3:
    case D3DSIO_M3x4: case D3DSIO_M3x3: case D3DSIO_M3x2:
      return 3;
    case D3DSIO_MAD: case D3DSIO_LRP: return 4;
    case D3DSIO_DEF: return 5;  // destination and four float tokens
    default: return -1;
  }
}

}  // namespace

UINT DeclTypeSize(DWORD type) {
  switch (type) {
    case D3DVSDT_FLOAT1: return 4;
    case D3DVSDT_FLOAT2: return 8;
    case D3DVSDT_FLOAT3: return 12;
    case D3DVSDT_FLOAT4: return 16;
    case D3DVSDT_D3DCOLOR: return 4;
    case D3DVSDT_UBYTE4: return 4;
    case D3DVSDT_SHORT2: return 4;
    case D3DVSDT_SHORT4: return 8;
    // Size 0 marks an unknown type, which Build refuses.
    default: return 0;
  }
}

void ReadDeclElement(DWORD type, const uint8_t* p, float out[4]) {
  // Components the type does not supply keep these defaults: a FLOAT2 of (5, 6) reads as (5, 6, 0,
  // 1).
  out[0] = out[1] = out[2] = 0.0f;
  out[3] = 1.0f;
  switch (type) {
    case D3DVSDT_FLOAT1: case D3DVSDT_FLOAT2: case D3DVSDT_FLOAT3: case D3DVSDT_FLOAT4:
      std::memcpy(out, p, DeclTypeSize(type));
      break;
    case D3DVSDT_D3DCOLOR: {
      uint32_t c;
      std::memcpy(&c, p, 4);
      out[0] = ((c >> 16) & 0xFF) / 255.0f;  // red into x
      out[1] = ((c >> 8) & 0xFF) / 255.0f;
      out[2] = (c & 0xFF) / 255.0f;
      out[3] = (c >> 24) / 255.0f;
      break;
    }
    case D3DVSDT_UBYTE4:
      // Bytes and shorts are converted without scaling, so 255 becomes 255.0, unlike the colour
      // type.
      for (int i = 0; i < 4; ++i) out[i] = p[i];
      break;
    case D3DVSDT_SHORT2: case D3DVSDT_SHORT4: {
      int n = type == D3DVSDT_SHORT2 ? 2 : 4;
      for (int i = 0; i < n; ++i) {
        int16_t v;
        std::memcpy(&v, p + 2 * i, 2);
        out[i] = v;
      }
      break;
    }
    default:
      break;
  }
}

bool VertexShader::Build(const DWORD* decl, const DWORD* func, std::string* why) {
  if (!decl) {
    *why = "no declaration";
    return false;
  }
  UINT stream = 0;
  for (size_t i = 0;; ++i) {
    if (i > 4096) {
      *why = "declaration without end";
      return false;
    }
    DWORD t = decl[i];
    declaration.push_back(t);
    if (t == D3DVSD_END()) break;
    DWORD kind = (t & D3DVSD_TOKENTYPEMASK) >> D3DVSD_TOKENTYPESHIFT;
    switch (kind) {
      case D3DVSD_TOKEN_NOP:
        break;
      case D3DVSD_TOKEN_STREAM:
        // The choice holds for the element tokens that follow, until the next stream token.
        stream = t & 0xF;
        break;
      case D3DVSD_TOKEN_STREAMDATA:
        if (t & 0x10000000u) {
          // A skip only moves the running offset: 3 DWORDs add 12 bytes and no element.
          stream_size[stream] += ((t >> 16) & 0xF) * 4;  // skipped DWORDs
        } else {
          DWORD type = (t >> 16) & 0xF;
          DWORD reg = t & 0x1F;
          if (DeclTypeSize(type) == 0 || reg > 15) {
            *why = "bad stream element";
            return false;
          }
          // The size so far is the element's offset, so it is read before it grows: a FLOAT3 then
          // a colour land at 0 and 12, leaving 16.
          elements.push_back({stream, stream_size[stream], reg, type});
          stream_size[stream] += DeclTypeSize(type);
        }
        break;
      case D3DVSD_TOKEN_CONSTMEM: {
        UINT count = (t >> 25) & 0xF, reg = t & 0x7F;
        for (UINT c = 0; c < count; ++c) {
          Constant k{reg + c, {}};
          for (int j = 0; j < 4; ++j) {
            DWORD bits = decl[i + 1 + c * 4 + j];
            declaration.push_back(bits);
            std::memcpy(&k.value[j], &bits, 4);
          }
          constants.push_back(k);
        }
        // Steps over the four data tokens of each constant; the loop's own increment passes the
        // token itself.
        i += count * 4;
        break;
      }
      default:
        *why = "unsupported declaration token";
        return false;
    }
  }
  // A declaration alone is valid, and function then stays empty.
  if (!func) return true;
  if ((func[0] & 0xFFFF0000u) != 0xFFFE0000u || D3DSHADER_VERSION_MAJOR(func[0]) != 1) {
    *why = "not a vs.1.x function";
    return false;
  }
  function.push_back(func[0]);
  for (size_t i = 1;;) {
    if (i > 65536) {
      *why = "function without end";
      return false;
    }
    DWORD t = func[i];
    DWORD op = t & D3DSI_OPCODE_MASK;
    if (t == D3DVS_END()) {
      function.push_back(t);
      break;
    }
    if (op == D3DSIO_COMMENT) {
      size_t n = (t & D3DSI_COMMENTSIZE_MASK) >> D3DSI_COMMENTSIZE_SHIFT;
      // The bound is inclusive: the comment token itself and its n data DWORDs are copied.
      for (size_t j = 0; j <= n; ++j) function.push_back(func[i + j]);
      i += n + 1;
      continue;
    }
    int n = OperandCount(op);
    if (n < 0) {
      *why = "unknown instruction";
      return false;
    }
    // Copies the instruction and its n operands, five tokens for a MAD.
    for (int j = 0; j <= n; ++j) function.push_back(func[i + j]);
    i += (size_t)n + 1;
  }
  return true;
}

}  // namespace platform::d3d8
