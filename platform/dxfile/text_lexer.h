// The text encoding of a .x stream as a token source (see token.h). Structure
// (names, braces, keywords, GUIDs) comes token by token from Next and Peek;
// the values of a data object are read by type (ReadInteger, ReadFloat,
// ReadFloats, ReadString), skipping the separators between them. Every read
// is bounded by the bytes left; a failed read records its code.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "dxfile/token.h"

namespace platform::dxfile {

class TextLexer : public LexerFailure {
 public:
  TextLexer(const char* begin, const char* end) : p_(begin), end_(end) {}

  bool AtEnd() {
    SkipSpace();
    return p_ >= end_;
  }
  // The most values the rest of the stream can hold.
  size_t ValueBound() const { return static_cast<size_t>(end_ - p_); }

  Token Peek() {
    const char* save = p_;
    Token t = Next();
    p_ = save;
    return t;
  }

  Token Next() {
    SkipSpace();
    Token t;
    if (p_ >= end_) return t;
    char c = *p_;
    switch (c) {
      case '{': ++p_; t.kind = Tok::kOBrace; return t;
      case '}': ++p_; t.kind = Tok::kCBrace; return t;
      case '(': ++p_; t.kind = Tok::kOParen; return t;
      case ')': ++p_; t.kind = Tok::kCParen; return t;
      case '[': ++p_; t.kind = Tok::kOBracket; return t;
      case ']': ++p_; t.kind = Tok::kCBracket; return t;
      case '>': ++p_; t.kind = Tok::kCAngle; return t;
      case '.': ++p_; t.kind = Tok::kDot; return t;
      case ',': ++p_; t.kind = Tok::kComma; return t;
      case ';': ++p_; t.kind = Tok::kSemicolon; return t;
      case '<': return Guid();
      case '"': return String();
      default: break;
    }
    if ((c >= '0' && c <= '9') || c == '-' || c == '+') {
      int64_t v = 0;
      if (!ReadInteger(&v) || v < 0 || v > UINT32_MAX) return Fail(DXFILEERR_BADVALUE);
      t.kind = Tok::kInteger;
      t.integer = static_cast<uint32_t>(v);
      return t;
    }
    if (IsNameStart(c)) {
      const char* start = p_;
      while (p_ < end_ && IsNameChar(*p_)) ++p_;
      t.kind = Tok::kName;
      t.text = std::string_view(start, static_cast<size_t>(p_ - start));
      return t;
    }
    return Fail(DXFILEERR_PARSEERROR);
  }

  // An integer literal: digits with an optional sign. Anything else (a
  // fraction, an exponent, nan, a number beyond 64 bits) is a bad value.
  bool ReadInteger(int64_t* v) {
    const char* s = NumberStart();
    if (s == nullptr) return false;
    auto [q, ec] = std::from_chars(s, end_, *v);
    if (ec != std::errc() || (q < end_ && (*q == '.' || *q == 'e' || *q == 'E' || IsNameChar(*q)))) {
      error_ = DXFILEERR_BADVALUE;
      return false;
    }
    p_ = q;
    return true;
  }

  bool ReadFloat(float* v) {
    const char* s = NumberStart();
    if (s == nullptr) return false;
    auto [q, ec] = std::from_chars(s, end_, *v);
    if (ec == std::errc::result_out_of_range) {
      // Too small for a float is zero; too large is damage.
      double d = 0;
      auto r = std::from_chars(s, end_, d);
      if (r.ec != std::errc() || std::fabs(d) >= 1.0) return Bad(DXFILEERR_BADVALUE);
      *v = std::signbit(d) ? -0.0f : 0.0f;
      q = r.ptr;
    } else if (ec != std::errc()) {
      return Bad(DXFILEERR_BADVALUE);
    }
    p_ = q;
    return true;
  }

  bool ReadDouble(double* v) {
    const char* s = NumberStart();
    if (s == nullptr) return false;
    auto [q, ec] = std::from_chars(s, end_, *v);
    if (ec != std::errc()) return Bad(DXFILEERR_BADVALUE);
    p_ = q;
    return true;
  }

  // n floats to out (packed, any alignment).
  bool ReadFloats(uint8_t* out, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      float f;
      if (!ReadFloat(&f)) return false;
      std::memcpy(out + i * 4, &f, 4);
    }
    return true;
  }

  // n DWORDs to out (packed, any alignment).
  bool ReadDwords(uint8_t* out, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      int64_t v;
      if (!ReadInteger(&v)) return false;
      if (v < 0 || v > UINT32_MAX) return Bad(DXFILEERR_BADVALUE);
      uint32_t u = static_cast<uint32_t>(v);
      std::memcpy(out + i * 4, &u, 4);
    }
    return true;
  }

  bool ReadString(std::string_view* s) {
    SkipSeparators();
    if (p_ >= end_ || *p_ != '"') return Bad(DXFILEERR_PARSEERROR);
    Token t = String();
    if (t.kind != Tok::kString) return false;
    *s = t.text;
    return true;
  }

  // Separators between the values and children of an object.
  void SkipSeparators() {
    for (;;) {
      SkipSpace();
      if (p_ < end_ && (*p_ == ',' || *p_ == ';')) {
        ++p_;
        continue;
      }
      return;
    }
  }

 private:
  static bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
  static bool IsNameChar(char c) {
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
  }
  static int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }


  // A value is missing where the object ends (or the file does): that is
  // the file's structure, not a bad value.
  bool AtValue() {
    if (p_ < end_ && *p_ != '}' && *p_ != '{') return true;
    error_ = DXFILEERR_PARSEERROR;
    return false;
  }

  // Where a number's digits start: past the separators and a leading '+'
  // (which from_chars does not take); null where no value is left.
  const char* NumberStart() {
    SkipSeparators();
    if (!AtValue()) return nullptr;
    const char* s = p_;
    if (s < end_ && *s == '+') ++s;
    return s;
  }

  void SkipSpace() {
    while (p_ < end_) {
      char c = *p_;
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
        ++p_;
      } else if (c == '#' || (c == '/' && p_ + 1 < end_ && p_[1] == '/')) {
        const void* nl = std::memchr(p_, '\n', static_cast<size_t>(end_ - p_));
        p_ = nl ? static_cast<const char*>(nl) + 1 : end_;
      } else {
        return;
      }
    }
  }

  Token String() {
    const void* close = std::memchr(p_ + 1, '"', static_cast<size_t>(end_ - p_ - 1));
    if (close == nullptr) return Fail(DXFILEERR_PARSEERROR);
    Token t;
    t.kind = Tok::kString;
    t.text = std::string_view(p_ + 1, static_cast<size_t>(static_cast<const char*>(close) - p_ - 1));
    p_ = static_cast<const char*>(close) + 1;
    return t;
  }

  // <xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx>
  Token Guid() {
    static const char kShape[] = "<########-####-####-####-############>";
    const size_t n = sizeof(kShape) - 1;
    if (static_cast<size_t>(end_ - p_) < n) return Fail(DXFILEERR_PARSEERROR);
    uint8_t bytes[16];
    int k = 0;
    for (size_t i = 0; i < n; ++i) {
      if (kShape[i] != '#') {
        if (p_[i] != kShape[i]) return Fail(DXFILEERR_PARSEERROR);
        continue;
      }
      int h = Hex(p_[i]), l = Hex(p_[i + 1]);
      if (h < 0 || l < 0 || kShape[i + 1] != '#') return Fail(DXFILEERR_PARSEERROR);
      bytes[k++] = static_cast<uint8_t>(h * 16 + l);
      ++i;
    }
    p_ += n;
    Token t;
    t.kind = Tok::kGuid;
    t.guid.Data1 = (uint32_t)bytes[0] << 24 | (uint32_t)bytes[1] << 16 | (uint32_t)bytes[2] << 8 | bytes[3];
    t.guid.Data2 = static_cast<uint16_t>(bytes[4] << 8 | bytes[5]);
    t.guid.Data3 = static_cast<uint16_t>(bytes[6] << 8 | bytes[7]);
    std::memcpy(t.guid.Data4, bytes + 8, 8);
    return t;
  }

  const char* p_;
  const char* end_;
};

}  // namespace platform::dxfile
