// The tokens of a .x stream, numbered as the binary encoding numbers them;
// the text lexer gives the same kinds, so one parser reads both encodings.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "platform/dxfile.h"

namespace platform::dxfile {

enum class Tok : uint16_t {
  kEnd = 0,
  kName = 1,
  kString = 2,
  kInteger = 3,
  kGuid = 5,
  kIntegerList = 6,
  kFloatList = 7,
  kOBrace = 10,
  kCBrace = 11,
  kOParen = 12,
  kCParen = 13,
  kOBracket = 14,
  kCBracket = 15,
  kOAngle = 16,
  kCAngle = 17,
  kDot = 18,
  kComma = 19,
  kSemicolon = 20,
  kTemplate = 31,
  kWord = 40,
  kDword = 41,
  kFloat = 42,
  kDouble = 43,
  kChar = 44,
  kUchar = 45,
  kSword = 46,
  kSdword = 47,
  kVoid = 48,
  kLpstr = 49,
  kUnicode = 50,
  kCstring = 51,
  kArray = 52,
  kError = 0xFFFF,
};

struct Token {
  Tok kind = Tok::kEnd;
  std::string_view text;  // a name or a string
  uint32_t integer = 0;
  GUID guid{};
};

// A float from a 64-bit value: out of the float range is a bad value, not
// an infinity (or undefined behaviour).
inline bool NarrowFloat(double d, float* out) {
  if (std::isfinite(d) && std::fabs(d) > FLT_MAX) return false;
  *out = static_cast<float>(d);
  return true;
}

// What both lexers record of a failed read: its code, which the parser
// passes on as the file's.
class LexerFailure {
 public:
  HRESULT error() const { return error_; }

 protected:
  bool Bad(HRESULT hr) {
    error_ = hr;
    return false;
  }
  Token Fail(HRESULT hr) {
    error_ = hr;
    Token t;
    t.kind = Tok::kError;
    return t;
  }

  HRESULT error_ = DXFILEERR_PARSEERROR;
};

}  // namespace platform::dxfile
