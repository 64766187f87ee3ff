/*
 * Executes a shader's token stream in software for one vertex. RunVertexShader copies the
 * constants into a Machine, presets the output, then walks the tokens: ReadSource fetches each
 * operand into a four-float temporary, the opcode's case computes the result into another, and
 * Write stores it under the destination's mask. Since a result is complete before it is stored, an
 * instruction may read and write the same register. Register numbers outside the supported ranges
 * read as zero, and writes to them are dropped.
 */
#include "d3d8/vs_interpreter.h"

#include <cmath>
#include <cstring>

#include "d3d8/device_state.h"

namespace platform::d3d8 {
namespace {

struct Machine {
  float r[12][4] = {};
  // A private copy, so that a def instruction can replace a constant for this run without changing
  // the caller's array.
  float c[kShaderConstants][4];
  float a0 = 0.0f;
  const float (*v)[4];
  ShaderOutput* out;
};

// The result always points at four floats, so Write can apply any mask without checking; fog is
// four floats wide for the same reason, though only x counts.
float* DestRegister(Machine& m, DWORD tok) {
  DWORD type = (tok & D3DSP_REGTYPE_MASK) >> D3DSP_REGTYPE_SHIFT;
  DWORD n = tok & D3DSP_REGNUM_MASK;
  static float sink[4];
  switch (type) {
    case D3DSPR_TEMP: return n < 12 ? m.r[n] : sink;
    case D3DSPR_ADDR: return sink;  // a0 is written through WriteAddress
    case D3DSPR_RASTOUT: return n == D3DSRO_POSITION ? m.out->pos : n == D3DSRO_FOG ? m.out->fog : sink;
    case D3DSPR_ATTROUT: return n < 2 ? m.out->color[n] : sink;
    case D3DSPR_TEXCRDOUT: return n < 8 ? m.out->tex[n] : sink;
    default: return sink;
  }
}

void ReadSource(const Machine& m, DWORD tok, float out[4]) {
  DWORD type = (tok & D3DSP_REGTYPE_MASK) >> D3DSP_REGTYPE_SHIFT;
  int n = (int)(tok & D3DSP_REGNUM_MASK);
  const float* src;
  static const float zero[4] = {0, 0, 0, 0};
  switch (type) {
    case D3DSPR_TEMP: src = n < 12 ? m.r[n] : zero; break;
    case D3DSPR_INPUT: src = n < 16 ? m.v[n] : zero; break;
    case D3DSPR_CONST: {
      if (tok & D3DVS_ADDRMODE_RELATIVE) {
        // a0.x may hold any float: an offset that leaves the constants
        // (NaN included) reads zero, and is never converted out of range.
        float offset = std::floor(m.a0 + 0.5f);
        // With a0 = 2.5 and c10 in the token, floor(3.0) gives 3 and c13 is read. An offset of -20
        // passes this test but makes n = -10, which the next check turns into zero.
        n = offset > -kShaderConstants && offset < kShaderConstants ? n + (int)offset : -1;
      }
      src = n >= 0 && n < kShaderConstants ? m.c[n] : zero;
      break;
    }
    default: src = zero; break;
  }
  // Two bits per component, x in the lowest: the swizzle 0x1B (.wzyx) yields 3, 2, 1, 0 as i runs
  // from 0 to 3.
  DWORD sw = (tok & D3DVS_SWIZZLE_MASK) >> D3DVS_SWIZZLE_SHIFT;
  for (int i = 0; i < 4; ++i) out[i] = src[(sw >> (2 * i)) & 3];
  // Negation comes after the swizzle and is the only source modifier applied.
  if ((tok & D3DSP_SRCMOD_MASK) == D3DSPSM_NEG)
    for (int i = 0; i < 4; ++i) out[i] = -out[i];
}

void Write(Machine& m, DWORD tok, const float v[4]) {
  DWORD type = (tok & D3DSP_REGTYPE_MASK) >> D3DSP_REGTYPE_SHIFT;
  if (type == D3DSPR_ADDR) {
    // The value is kept unrounded; ReadSource rounds it when it is used as an index.
    if (tok & D3DSP_WRITEMASK_0) m.a0 = v[0];
    return;
  }
  float* d = DestRegister(m, tok);
  // Components outside the mask keep what earlier instructions left there.
  for (int i = 0; i < 4; ++i)
    if (tok & (D3DSP_WRITEMASK_0 << i)) d[i] = v[i];
}

inline float Dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline float Dot4(const float* a, const float* b) { return Dot3(a, b) + a[3] * b[3]; }

}  // namespace

void RunVertexShader(const VertexShader& vs, const float in[16][4], const float constants[][4], ShaderOutput* out) {
  Machine m;
  std::memcpy(m.c, constants, sizeof m.c);
  m.v = in;
  m.out = out;
  // Outputs the shader never writes still get defined values: zero, except position w and fog,
  // which are 1.
  std::memset(out, 0, sizeof *out);
  out->pos[3] = 1.0f;
  out->fog[0] = 1.0f;
  const std::vector<DWORD>& f = vs.function;
  // Token 0 is the version, so execution starts at 1; an empty function leaves the loop at once.
  // Operand reads below are not bounded by f.size(), so each instruction must be complete.
  for (size_t i = 1; i < f.size();) {
    DWORD op = f[i] & D3DSI_OPCODE_MASK;
    if (f[i] == D3DVS_END()) break;
    if (op == D3DSIO_COMMENT) {
      // The size counts the tokens after this one: a comment of 5 is skipped by moving 6.
      i += ((f[i] & D3DSI_COMMENTSIZE_MASK) >> D3DSI_COMMENTSIZE_SHIFT) + 1;
      continue;
    }
    if (op == D3DSIO_NOP) {
      ++i;
      continue;
    }
    if (op == D3DSIO_DEF) {
      DWORD n = f[i + 1] & D3DSP_REGNUM_MASK;
      // The four tokens hold raw float bits, so they are copied rather than converted.
      if (n < (DWORD)kShaderConstants) std::memcpy(m.c[n], &f[i + 2], 16);
      i += 6;
      continue;
    }
    DWORD dst = f[i + 1];
    float a[4] = {}, b[4] = {}, c[4] = {}, r[4] = {};
    int srcs = (op == D3DSIO_MAD || op == D3DSIO_LRP) ? 3 : (op == D3DSIO_MOV || op == D3DSIO_RCP || op == D3DSIO_RSQ ||
                                                             op == D3DSIO_EXP || op == D3DSIO_LOG || op == D3DSIO_LIT ||
                                                             op == D3DSIO_FRC || op == D3DSIO_EXPP || op == D3DSIO_LOGP)
                                                                ? 1
                                                                : 2;
    ReadSource(m, f[i + 2], a);
    // A scalar operation reads the first component of its swizzled source;
    // a source without a swizzle gives its w.
    if (srcs == 1 && op != D3DSIO_MOV && op != D3DSIO_LIT && op != D3DSIO_FRC &&
        (f[i + 2] & D3DVS_SWIZZLE_MASK) == D3DVS_NOSWIZZLE)
      a[0] = a[3];
    if (srcs > 1) ReadSource(m, f[i + 3], b);
    if (srcs > 2) ReadSource(m, f[i + 4], c);
    switch (op) {
      case D3DSIO_MOV: std::memcpy(r, a, 16); break;
      case D3DSIO_ADD: for (int k = 0; k < 4; ++k) r[k] = a[k] + b[k]; break;
      case D3DSIO_SUB: for (int k = 0; k < 4; ++k) r[k] = a[k] - b[k]; break;
      case D3DSIO_MUL: for (int k = 0; k < 4; ++k) r[k] = a[k] * b[k]; break;
      case D3DSIO_MAD: for (int k = 0; k < 4; ++k) r[k] = a[k] * b[k] + c[k]; break;
      // With a = 0.25, b = 8 and c = 4 this gives 0.25 * 4 + 4 = 5.
      case D3DSIO_LRP: for (int k = 0; k < 4; ++k) r[k] = a[k] * (b[k] - c[k]) + c[k]; break;
      case D3DSIO_MIN: for (int k = 0; k < 4; ++k) r[k] = a[k] < b[k] ? a[k] : b[k]; break;
      case D3DSIO_MAX: for (int k = 0; k < 4; ++k) r[k] = a[k] > b[k] ? a[k] : b[k]; break;
      case D3DSIO_SLT: for (int k = 0; k < 4; ++k) r[k] = a[k] < b[k] ? 1.0f : 0.0f; break;
      case D3DSIO_SGE: for (int k = 0; k < 4; ++k) r[k] = a[k] >= b[k] ? 1.0f : 0.0f; break;
      // Flooring keeps the fraction non-negative: -1.25 gives -1.25 - (-2) = 0.75.
      case D3DSIO_FRC: for (int k = 0; k < 4; ++k) r[k] = a[k] - std::floor(a[k]); break;
      case D3DSIO_DP3: r[0] = r[1] = r[2] = r[3] = Dot3(a, b); break;
      case D3DSIO_DP4: r[0] = r[1] = r[2] = r[3] = Dot4(a, b); break;
      case D3DSIO_RCP: {
        float x = a[0];
        // The zero test also matches -0, so both zeros give positive infinity.
        float v = x == 1.0f ? 1.0f : (x == 0.0f ? INFINITY : 1.0f / x);
        r[0] = r[1] = r[2] = r[3] = v;
        break;
      }
      case D3DSIO_RSQ: {
        float x = std::fabs(a[0]);
        float v = x == 1.0f ? 1.0f : (x == 0.0f ? INFINITY : 1.0f / std::sqrt(x));
        r[0] = r[1] = r[2] = r[3] = v;
        break;
      }
      case D3DSIO_EXP: case D3DSIO_EXPP: {
        float x = a[0];
        if (op == D3DSIO_EXP) {
          r[0] = r[1] = r[2] = r[3] = std::exp2(x);
        } else {
          // For x = 2.5 the result is (4, 0.5, about 5.657, 1); x times the power of two of y
          // rebuilds z.
          r[0] = std::exp2(std::floor(x));
          r[1] = x - std::floor(x);
          r[2] = std::exp2(x);
          r[3] = 1.0f;
        }
        break;
      }
      case D3DSIO_LOG: case D3DSIO_LOGP: {
        float x = std::fabs(a[0]);
        float l = x == 0.0f ? -INFINITY : std::log2(x);
        if (op == D3DSIO_LOG) {
          r[0] = r[1] = r[2] = r[3] = l;
        } else {
          int e;
          // frexp returns a mantissa in [0.5, 1), doubled here to [1, 2). For 10 it gives 0.625,
          // so y = 1.25 and x = 3, and 1.25 * 2^3 is 10 again.
          float mant = x == 0.0f ? 0.0f : std::frexp(x, &e) * 2.0f;
          r[0] = x == 0.0f ? -INFINITY : std::floor(l);
          r[1] = mant;
          r[2] = l;
          r[3] = 1.0f;
        }
        break;
      }
      case D3DSIO_LIT: {
        float p = a[3] < -128.0f ? -128.0f : (a[3] > 128.0f ? 128.0f : a[3]);
        r[0] = 1.0f;
        r[1] = a[0] > 0.0f ? a[0] : 0.0f;
        // The specular term needs both inputs positive, which also keeps a negative base away from
        // pow.
        r[2] = a[0] > 0.0f && a[1] > 0.0f ? std::pow(a[1], p) : 0.0f;
        r[3] = 1.0f;
        break;
      }
      case D3DSIO_DST:
        // Given a = (_, d*d, d*d, _) and b = (_, 1/d, _, 1/d), this yields (1, d, d*d, 1/d), the
        // terms of distance attenuation.
        r[0] = 1.0f;
        r[1] = a[1] * b[1];
        r[2] = a[2];
        r[3] = b[3];
        break;
      case D3DSIO_M4x4: case D3DSIO_M4x3: case D3DSIO_M3x4: case D3DSIO_M3x3: case D3DSIO_M3x2: {
        int cols = (op == D3DSIO_M4x4 || op == D3DSIO_M3x4) ? 4 : (op == D3DSIO_M3x2 ? 2 : 3);
        bool four = op == D3DSIO_M4x4 || op == D3DSIO_M4x3;
        DWORD row = f[i + 3];
        for (int k = 0; k < cols; ++k) {
          float mrow[4];
          // Matrix rows sit in consecutive registers: m4x3 with c4 reads c4, c5 and c6. Only the
          // register number changes, so the swizzle, negation and relative addressing apply to
          // every row.
          ReadSource(m, (row & ~D3DSP_REGNUM_MASK) | ((row & D3DSP_REGNUM_MASK) + (DWORD)k), mrow);
          r[k] = four ? Dot4(a, mrow) : Dot3(a, mrow);
        }
        break;
      }
      default: break;
    }
    Write(m, dst, r);
    // One opcode, one destination and the sources: mad moves on by 5 tokens, mov by 3.
    i += (size_t)srcs + 2;
  }
}

}  // namespace platform::d3d8
