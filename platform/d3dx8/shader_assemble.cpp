// The vertex-shader assembler: vs.1.0 and vs.1.1 source text to the tokens
// IDirect3DDevice8::CreateVertexShader takes.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "d3dx8/whole_file.h"
#include "platform/d3dx8.h"

namespace {

// `sources` leaves out the destination, so an instruction takes `sources` + 1 operands; nop is
// handled before that count is checked.
struct OpInfo {
  const char* name;
  DWORD code;
  int sources;
};

// Names are in lower case because Run lowers the mnemonic and the lookup compares it exactly. A
// matrix operation has two sources although it reads several constants: m4x4 r0, v0, c0 names just
// the first row, and the rows after it are implied.
const OpInfo kOps[] = {
    {"nop", D3DSIO_NOP, 0},    {"mov", D3DSIO_MOV, 1},   {"add", D3DSIO_ADD, 2},   {"sub", D3DSIO_SUB, 2},
    {"mad", D3DSIO_MAD, 3},    {"mul", D3DSIO_MUL, 2},   {"rcp", D3DSIO_RCP, 1},   {"rsq", D3DSIO_RSQ, 1},
    {"dp3", D3DSIO_DP3, 2},    {"dp4", D3DSIO_DP4, 2},   {"min", D3DSIO_MIN, 2},   {"max", D3DSIO_MAX, 2},
    {"slt", D3DSIO_SLT, 2},    {"sge", D3DSIO_SGE, 2},   {"exp", D3DSIO_EXP, 1},   {"log", D3DSIO_LOG, 1},
    {"lit", D3DSIO_LIT, 1},    {"dst", D3DSIO_DST, 2},   {"frc", D3DSIO_FRC, 1},   {"m4x4", D3DSIO_M4x4, 2},
    {"m4x3", D3DSIO_M4x3, 2},  {"m3x4", D3DSIO_M3x4, 2}, {"m3x3", D3DSIO_M3x3, 2}, {"m3x2", D3DSIO_M3x2, 2},
    {"expp", D3DSIO_EXPP, 1},  {"logp", D3DSIO_LOGP, 1},
};

// tolower is undefined for negative values, which a plain char can hold, hence the cast. The
// length never changes, and Run relies on that.
std::string Lower(std::string s) {
  for (char& c : s) c = (char)std::tolower((unsigned char)c);
  return s;
}

// A register or constant number: decimal digits only, at most `max`; a number
// too long for any integer is just out of range.
bool ParseIndex(const std::string& digits, DWORD max, DWORD* out) {
  if (digits.empty()) return false;
  uint64_t value = 0;
  for (char c : digits) {
    if (!std::isdigit((unsigned char)c)) return false;
    value = value * 10 + (uint64_t)(c - '0');
    // Testing after each digit keeps value at or below max before the next multiplication, so 64
    // bits cannot overflow. With max 95, "96" becomes 9, then 96, and is refused with *out
    // untouched.
    if (value > max) return false;
  }
  *out = (DWORD)value;
  return true;
}

// Strips '\r' as well, so lines ending in CR LF read like lines ending in LF. Text of nothing but
// blanks gives an empty string.
std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Makes one pass over the text and stops at the first error, so errors() holds at most one
// message. tokens() is a complete shader only once Run has returned true; a failed run can leave
// part of one behind. Nothing clears tokens_ or errors_, so each source needs a new object.
class Assembler {
 public:
  bool Run(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    bool have_version = false;
    while (std::getline(in, line)) {
      ++number;
      line_ = number;
      // npos is the largest size_t, so the minimum is whichever comment mark comes first, and
      // stays npos when the line has neither.
      size_t cut = std::min(line.find(';'), line.find("//"));
      if (cut != std::string::npos) line = line.substr(0, cut);
      line = Trim(line);
      if (line.empty()) continue;
      std::string op = Lower(line.substr(0, line.find_first_of(" \t")));
      std::string rest = Trim(line.substr(op.size()));
      // The version token has to lead the stream, so the version must be the first line with any
      // code on it. vs.1.1 becomes 0xFFFE0101. A second version line would reach Instruction and
      // fail there as unknown.
      if (!have_version) {
        if (op != "vs.1.0" && op != "vs.1.1" && op != "vs_1_0" && op != "vs_1_1") return Fail("expected vs.1.0 or vs.1.1");
        tokens_.push_back(D3DVS_VERSION(1, op.back() == '0' ? 0 : 1));
        have_version = true;
        continue;
      }
      if (!Instruction(op, Split(rest))) return false;
    }
    if (!have_version) return Fail("no shader version");
    tokens_.push_back(D3DVS_END());
    return true;
  }

  const std::vector<DWORD>& tokens() const { return tokens_; }
  const std::string& errors() const { return errors_; }

 private:
  // Splits at commas outside brackets and trims each piece: "r0, c[a0.x + 4]" gives "r0" and
  // "c[a0.x + 4]". An empty piece between two commas is kept, so it still counts as an operand;
  // empty text gives no operands.
  static std::vector<std::string> Split(const std::string& s) {
    std::vector<std::string> out;
    std::string cur;
    int depth = 0;
    for (char c : s) {
      if (c == '[') ++depth;
      if (c == ']') --depth;
      if (c == ',' && depth == 0) {
        out.push_back(Trim(cur));
        cur.clear();
      } else {
        cur += c;
      }
    }
    if (!Trim(cur).empty()) out.push_back(Trim(cur));
    return out;
  }

  // Records the message under the current source line, as in "(3): error: ...", and returns false
  // so that callers can fail in a single statement.
  bool Fail(const std::string& why) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "(%d): error: ", line_);
    errors_ += buf + why + "\n";
    return false;
  }

  // A register name: its type and number; false if unknown.
  bool Register(const std::string& name, DWORD* type, DWORD* num) {
    std::string n = Lower(name);
    // A prefix alone is not a register: "r" has no digits and fails. The upper bounds passed in
    // below are inclusive, so r11 is accepted and r12 is not.
    auto number = [&](size_t from, DWORD max) { return from < n.size() && ParseIndex(n.substr(from), max, num); };
    if (n == "opos") { *type = D3DSPR_RASTOUT; *num = D3DSRO_POSITION; return true; }
    if (n == "ofog") { *type = D3DSPR_RASTOUT; *num = D3DSRO_FOG; return true; }
    if (n == "opts") { *type = D3DSPR_RASTOUT; *num = D3DSRO_POINT_SIZE; return true; }
    if (n == "a0") { *type = D3DSPR_ADDR; *num = 0; return true; }
    if (n.rfind("od", 0) == 0) { *type = D3DSPR_ATTROUT; return number(2, 1); }
    if (n.rfind("ot", 0) == 0) { *type = D3DSPR_TEXCRDOUT; return number(2, 7); }
    if (n[0] == 'r') { *type = D3DSPR_TEMP; return number(1, 11); }
    if (n[0] == 'v') { *type = D3DSPR_INPUT; return number(1, 15); }
    if (n[0] == 'c') { *type = D3DSPR_CONST; return number(1, 95); }
    return false;
  }

  // Bit 31 marks an operand token, which tells it apart from an opcode. Constant register 5 has
  // type 2 in the bits from 28 up and gives 0xA0000005.
  static DWORD RegBits(DWORD type, DWORD num) {
    return 0x80000000u | ((type << D3DSP_REGTYPE_SHIFT) & D3DSP_REGTYPE_MASK) | (num & D3DSP_REGNUM_MASK);
  }

  // Encodes a destination such as "r0.xyz". Inputs and constants are refused because a shader can
  // only read them; a0 is accepted here, though Source refuses it as a plain operand.
  bool Dest(const std::string& text, DWORD* out) {
    std::string reg = text, mask;
    size_t dot = text.find('.');
    if (dot != std::string::npos) {
      reg = text.substr(0, dot);
      mask = Lower(text.substr(dot + 1));
    }
    DWORD type, num;
    if (!Register(reg, &type, &num)) return Fail("bad destination register '" + text + "'");
    if (type == D3DSPR_INPUT || type == D3DSPR_CONST) return Fail("cannot write to '" + reg + "'");
    DWORD bits = 0;
    if (mask.empty()) {
      bits = D3DSP_WRITEMASK_ALL;
    } else {
      int last = -1;
      for (char c : mask) {
        int i = c == 'x' ? 0 : c == 'y' ? 1 : c == 'z' ? 2 : c == 'w' ? 3 : -1;
        // Components must come in the order x, y, z, w without repeats. An unknown letter gives
        // -1, which is never above last, so this one test refuses "yx", "xx" and "q" alike.
        if (i <= last) return Fail("bad write mask '" + mask + "'");
        last = i;
        bits |= D3DSP_WRITEMASK_0 << i;
      }
    }
    *out = RegBits(type, num) | bits;
    return true;
  }

  // Takes the operand apart from the outside in: the leading minus, then the swizzle, then the
  // register or the bracketed constant.
  bool Source(std::string text, DWORD* out) {
    DWORD mod = D3DSPSM_NONE;
    if (!text.empty() && text[0] == '-') {
      mod = D3DSPSM_NEG;
      text = Trim(text.substr(1));
    }
    std::string swz;
    size_t close = text.find(']');
    // The search starts at the closing bracket so that the dot of a0.x is not taken for a swizzle:
    // c[a0.x + 4].xyz splits at the second dot.
    size_t dot = text.find('.', close == std::string::npos ? 0 : close);
    if (dot != std::string::npos) {
      swz = Lower(text.substr(dot + 1));
      text = text.substr(0, dot);
    }
    DWORD type, num, rel = 0;
    size_t open = text.find('[');
    if (open != std::string::npos) {
      // c[n], c[a0.x], c[a0.x + n] or c[n + a0.x]
      if (Lower(Trim(text.substr(0, open))) != "c" || close == std::string::npos) return Fail("bad source '" + text + "'");
      std::string inside = Lower(text.substr(open + 1, close - open - 1));
      std::string digits;
      // Dropping blanks and plus signs makes both orders alike: "a0.x + 12" and "12 + a0.x" both
      // leave "12" once a0.x is erased.
      for (char c : inside) {
        if (c == ' ' || c == '+') continue;
        digits += c;
      }
      size_t a = digits.find("a0.x");
      if (a != std::string::npos) {
        rel = D3DVS_ADDRMODE_RELATIVE;
        digits.erase(a, 4);
      }
      // c[a0.x] has no number left, which means an offset of 0.
      if (digits.empty()) digits = "0";
      for (char c : digits)
        if (!std::isdigit((unsigned char)c)) return Fail("bad constant index '" + inside + "'");
      type = D3DSPR_CONST;
      if (!ParseIndex(digits, 95, &num)) return Fail("constant index out of range");
    } else if (!Register(Trim(text), &type, &num)) {
      return Fail("bad source register '" + text + "'");
    } else if (type == D3DSPR_RASTOUT || type == D3DSPR_ATTROUT || type == D3DSPR_TEXCRDOUT || type == D3DSPR_ADDR) {
      return Fail("cannot read from '" + text + "'");
    }
    // The identity swizzle: two bits per component, x lowest, so 0, 1, 2, 3 pack to 0xE4.
    DWORD sw = 0xE4;
    if (!swz.empty()) {
      if (swz.size() > 4) return Fail("bad swizzle '" + swz + "'");
      sw = 0;
      for (size_t i = 0; i < 4; ++i) {
        // A short swizzle repeats its last letter: "x" reads x four times, and "xyz" becomes x, y,
        // z, z, which packs to 0xA4.
        char c = swz[std::min(i, swz.size() - 1)];
        int k = c == 'x' || c == 'r' ? 0 : c == 'y' || c == 'g' ? 1 : c == 'z' || c == 'b' ? 2 : c == 'w' || c == 'a' ? 3 : -1;
        if (k < 0) return Fail("bad swizzle '" + swz + "'");
        sw |= (DWORD)k << (2 * i);
      }
    }
    *out = RegBits(type, num) | rel | (sw << D3DVS_SWIZZLE_SHIFT) | mod;
    return true;
  }

  // Appends one instruction to tokens_. `op` must already be in lower case; the operands may be in
  // either case, since Register, Dest and Source lower what they compare.
  bool Instruction(const std::string& op, const std::vector<std::string>& args) {
    if (op == "def") {
      if (args.size() != 5) return Fail("def takes a constant and four numbers");
      DWORD type, num;
      if (!Register(args[0], &type, &num) || type != D3DSPR_CONST) return Fail("def needs a constant register");
      tokens_.push_back(D3DSIO_DEF);
      tokens_.push_back(RegBits(type, num) | D3DSP_WRITEMASK_ALL);
      for (int i = 1; i < 5; ++i) {
        char* end = nullptr;
        float f = std::strtof(args[(size_t)i].c_str(), &end);
        if (end == args[(size_t)i].c_str()) return Fail("bad number '" + args[(size_t)i] + "'");
        DWORD bits;
        // The token holds the float's bit pattern, not a converted integer: 1.0 becomes
        // 0x3F800000.
        std::memcpy(&bits, &f, 4);
        tokens_.push_back(bits);
      }
      return true;
    }
    for (const OpInfo& o : kOps) {
      if (op != o.name) continue;
      if (o.code == D3DSIO_NOP) {
        tokens_.push_back(D3DSIO_NOP);
        return true;
      }
      if ((int)args.size() != o.sources + 1) return Fail(op + " takes " + std::to_string(o.sources + 1) + " operands");
      DWORD dst;
      if (!Dest(args[0], &dst)) return false;
      // The sources are encoded before anything is appended, so a bad operand adds no tokens. The
      // stream needs the opcode first, then the destination, then the sources in written order.
      std::vector<DWORD> srcs;
      for (int i = 0; i < o.sources; ++i) {
        DWORD s;
        if (!Source(args[(size_t)i + 1], &s)) return false;
        srcs.push_back(s);
      }
      tokens_.push_back(o.code);
      tokens_.push_back(dst);
      for (DWORD s : srcs) tokens_.push_back(s);
      return true;
    }
    return Fail("unknown instruction '" + op + "'");
  }

  std::vector<DWORD> tokens_;
  std::string errors_;
  int line_ = 0;
};

// Returns a new buffer that the caller must release, or null if it could not be created.
LPD3DXBUFFER MakeBuffer(const void* data, size_t size) {
  LPD3DXBUFFER b = nullptr;
  if (FAILED(D3DXCreateBuffer((DWORD)size, &b))) return nullptr;
  if (size) std::memcpy(b->GetBufferPointer(), data, size);
  return b;
}

}  // namespace

// Assembles `len` bytes, which need no terminator. `constants` is only ever set to null, because
// def values travel inside the token stream.
HRESULT D3DXAssembleShader(LPCVOID src, UINT len, DWORD, LPD3DXBUFFER* constants, LPD3DXBUFFER* code,
                           LPD3DXBUFFER* errors) {
  if (constants) *constants = nullptr;
  if (code) *code = nullptr;
  if (errors) *errors = nullptr;
  if (!src || !code) return D3DERR_INVALIDCALL;
  try {
    Assembler a;
    if (!a.Run(std::string(static_cast<const char*>(src), len))) {
      // The extra byte carries the terminating zero, so the buffer can be read as a C string. If
      // this buffer cannot be made, *errors stays null and the result is still
      // D3DXERR_INVALIDDATA.
      if (errors) *errors = MakeBuffer(a.errors().c_str(), a.errors().size() + 1);
      return D3DXERR_INVALIDDATA;
    }
    *code = MakeBuffer(a.tokens().data(), a.tokens().size() * sizeof(DWORD));
    return *code ? D3D_OK : E_OUTOFMEMORY;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;  // no exception leaves the call
  }
}

HRESULT D3DXAssembleShaderFromFileA(LPCSTR file, DWORD flags, LPD3DXBUFFER* constants, LPD3DXBUFFER* code,
                                    LPD3DXBUFFER* errors) {
  // Cleared here too, because a failed file read returns before D3DXAssembleShader could do it.
  if (constants) *constants = nullptr;
  if (code) *code = nullptr;
  if (errors) *errors = nullptr;
  if (!file || !code) return D3DERR_INVALIDCALL;
  std::string text;
  if (HRESULT hr = platform::d3dx8::ReadWholeFile(file, 16u << 20, &text); FAILED(hr)) return hr;
  return D3DXAssembleShader(text.data(), (UINT)text.size(), flags, constants, code, errors);
}
