// The two encodings of a .x stream as one kind of token source, so that one
// parser reads both. Structure (names, braces, keywords, GUIDs) comes
// token by token from Next and Peek; the values of a data object are read
// by type (ReadInteger, ReadFloat, ReadFloats, ReadString), which in text
// skip the separators and in binary draw on the integer and float lists.
// Every read is bounded by the bytes left; a failed read records its code.
#pragma once

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/dxfile.h"

namespace platform::dxfile {

// Token numbers of the binary encoding; the text lexer uses the same.
enum class Tok : uint16_t {
  // Zero is both the kind of a fresh Token and what Next returns at the end of the input. As a
  // number inside a binary stream it is no token: Next sends it to its default case, a parse
  // error.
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
  // The text lexer never returns the kinds from here to kArray. It hands such words over as kName,
  // so the parser tests for both forms, kTemplate as well as the name "template".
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

// The text is a view into the lexer's input, with nothing copied, so that buffer must outlive the
// token. Code that keeps a name has to copy it, as the parser does with std::string.
struct Token {
  Tok kind = Tok::kEnd;
  std::string_view text;  // a name or a string
  // For a list that the binary Next steps over, this is the number of its elements.
  uint32_t integer = 0;
  GUID guid{};
};

// A float from a 64-bit value: out of the float range is a bad value, not
// an infinity (or undefined behaviour).
inline bool NarrowFloat(double d, float* out) {
  // FLT_MAX is about 3.4e38, so 1e39 is refused. Infinities and NaN fail the isfinite test and
  // pass through unchanged.
  if (std::isfinite(d) && std::fabs(d) > FLT_MAX) return false;
  *out = static_cast<float>(d);
  return true;
}

// One cursor, p_, serves both the structural tokens and the typed reads. Nothing in the text says
// which is due next; the caller knows it from the template and picks Next or a Read function
// accordingly.
class TextLexer {
 public:
  TextLexer(const char* begin, const char* end) : p_(begin), end_(end) {}

  HRESULT error() const { return error_; }
  bool AtEnd() {
    SkipSpace();
    return p_ >= end_;
  }
  // The most values the rest of the stream can hold.
  size_t ValueBound() const { return static_cast<size_t>(end_ - p_); }

  // Next moves p_ and, on failure, sets error_. Just p_ is put back, because the Next that follows
  // meets the same text and sets the same code again.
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
    // This serves integers in structural places, such as the 3 in an array dimension [3]. A token
    // holds 32 unsigned bits, so -1 and 4294967296 are refused here although ReadInteger takes
    // both.
    if ((c >= '0' && c <= '9') || c == '-' || c == '+') {
      int64_t v = 0;
      if (!ReadInteger(&v) || v < 0 || v > UINT32_MAX) return Fail(DXFILEERR_BADVALUE);
      t.kind = Tok::kInteger;
      t.integer = static_cast<uint32_t>(v);
      return t;
    }
    // Digits, '-' and '.' may continue a name but not start one, so "Mesh-01.a" is one token while
    // "..." gives three kDot tokens.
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
    SkipSeparators();
    if (!AtValue()) return false;
    const char* s = p_;
    // from_chars accepts a minus sign but no plus, so a plus is stepped over by hand.
    if (s < end_ && *s == '+') ++s;
    auto [q, ec] = std::from_chars(s, end_, *v);
    // from_chars stops at the first character it cannot use and would take the 12 of "12.5" or
    // "12abc". Looking at the character behind the digits makes such a literal fail as a whole,
    // before p_ moves past it.
    if (ec != std::errc() || (q < end_ && (*q == '.' || *q == 'e' || *q == 'E' || IsNameChar(*q)))) {
      error_ = DXFILEERR_BADVALUE;
      return false;
    }
    p_ = q;
    return true;
  }

  bool ReadFloat(float* v) {
    SkipSeparators();
    if (!AtValue()) return false;
    const char* s = p_;
    if (s < end_ && *s == '+') ++s;
    auto [q, ec] = std::from_chars(s, end_, *v);
    // from_chars reports too large and too small with the same code, so the number is read again
    // as a double to tell them apart: 1e39 is at least 1 and fails, while 1e-50 becomes zero and
    // keeps its sign.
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
    SkipSeparators();
    if (!AtValue()) return false;
    const char* s = p_;
    if (s < end_ && *s == '+') ++s;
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
      // ReadInteger works in 64 bits, so this check sees the written number. Without it,
      // 4294967296 would wrap to 0 and -1 to 4294967295.
      if (v < 0 || v > UINT32_MAX) return Bad(DXFILEERR_BADVALUE);
      uint32_t u = static_cast<uint32_t>(v);
      std::memcpy(out + i * 4, &u, 4);
    }
    return true;
  }

  bool ReadString(std::string_view* s) {
    SkipSeparators();
    // String takes it for granted that p_ is on an opening quote, so that is settled first.
    if (p_ >= end_ || *p_ != '"') return Bad(DXFILEERR_PARSEERROR);
    Token t = String();
    if (t.kind != Tok::kString) return false;
    *s = t.text;
    return true;
  }

  // Separators between the values and children of an object.
  void SkipSeparators() {
    // Separators are not counted: a run such as ";;," is passed in one go, and two values with a
    // mere space between them read just as well.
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

  // A value is missing where the object ends (or the file does): that is
  // the file's structure, not a bad value.
  bool AtValue() {
    if (p_ < end_ && *p_ != '}' && *p_ != '{') return true;
    error_ = DXFILEERR_PARSEERROR;
    return false;
  }

  // A single '/' stops the skipping, and Next then refuses it. A comment on the last line may lack
  // its newline; memchr then finds nothing and the cursor goes to end_.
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

  // The string runs to the next quote whatever lies between, so there are no escapes and it may
  // span lines. The view leaves out both quotes.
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
    // The shape is 38 characters long. Checking that length once lets the loop below index p_
    // without further tests.
    if (static_cast<size_t>(end_ - p_) < n) return Fail(DXFILEERR_PARSEERROR);
    uint8_t bytes[16];
    int k = 0;
    for (size_t i = 0; i < n; ++i) {
      if (kShape[i] != '#') {
        if (p_[i] != kShape[i]) return Fail(DXFILEERR_PARSEERROR);
        continue;
      }
      // The groups of digits have even lengths, so i and i + 1 fall in the same group and give one
      // byte: "3D" is 3 * 16 + 13 = 61. The 32 digits fill the 16 bytes exactly.
      int h = Hex(p_[i]), l = Hex(p_[i + 1]);
      if (h < 0 || l < 0 || kShape[i + 1] != '#') return Fail(DXFILEERR_PARSEERROR);
      bytes[k++] = static_cast<uint8_t>(h * 16 + l);
      ++i;
    }
    p_ += n;
    Token t;
    t.kind = Tok::kGuid;
    // The text writes the first three fields with the highest digit first. Shifts build them the
    // same way on any byte order, and the last eight bytes are an array that keeps the written
    // order.
    t.guid.Data1 = (uint32_t)bytes[0] << 24 | (uint32_t)bytes[1] << 16 | (uint32_t)bytes[2] << 8 | bytes[3];
    t.guid.Data2 = static_cast<uint16_t>(bytes[4] << 8 | bytes[5]);
    t.guid.Data3 = static_cast<uint16_t>(bytes[6] << 8 | bytes[7]);
    std::memcpy(t.guid.Data4, bytes + 8, 8);
    return t;
  }

  const char* p_;
  const char* end_;
  // A successful call does not clear this, so the code has a meaning only right after a failure.
  HRESULT error_ = DXFILEERR_PARSEERROR;
};

// Two cursors share the work: p_ stands at the next token, list_p_ at the next value of the open
// list. Opening a list moves p_ past the whole of it, and list_left_ then counts its values off.
// Lists need not match members: one list may serve several reads, and one bulk read may span
// several lists.
class BinaryLexer {
 public:
  BinaryLexer(const uint8_t* begin, const uint8_t* end, bool double_floats)
      : p_(begin), end_(end), double_floats_(double_floats) {}

  HRESULT error() const { return error_; }
  // The last list may end the stream, so p_ can reach end_ while values are still to be read.
  bool AtEnd() const { return p_ >= end_ && list_left_ == 0; }
  // A value takes at least 4 bytes of the stream. With 2 values left in the open list and 40 bytes
  // after it, the bound is 2 + 10 = 12.
  size_t ValueBound() const { return list_left_ + static_cast<size_t>(end_ - p_) / 4; }

  Token Peek() {
    State save = Save();
    Token t = Next();
    Restore(save);
    return t;
  }

  Token Next() {
    Token t;
    if (list_left_ > 0) return Fail(DXFILEERR_PARSEERROR);  // values nobody asked for
    if (p_ >= end_) return t;
    uint16_t kind;
    if (!Take(&kind)) return Fail(DXFILEERR_BADFILE);
    t.kind = static_cast<Tok>(kind);
    switch (t.kind) {
      case Tok::kName: {
        uint32_t n;
        // Take has already moved p_ past the count, so n is compared with the bytes that follow
        // it.
        if (!Take(&n) || n > Left()) return Fail(DXFILEERR_BADFILE);
        t.text = std::string_view(reinterpret_cast<const char*>(p_), n);
        p_ += n;
        return t;
      }
      case Tok::kString: {
        uint32_t n;
        if (!Take(&n) || n > Left()) return Fail(DXFILEERR_BADFILE);
        t.text = std::string_view(reinterpret_cast<const char*>(p_), n);
        p_ += n;
        // The terminator: a comma or semicolon token, written in two bytes
        // or in four.
        uint16_t term;
        if (!Take(&term) || (term != 19 && term != 20)) return Fail(DXFILEERR_BADFILE);
        // No token has the number 0, so two zero bytes here cannot begin the next token and are
        // taken as the upper half of a four-byte terminator.
        if (Left() >= 2 && p_[0] == 0 && p_[1] == 0) p_ += 2;
        return t;
      }
      case Tok::kInteger:
        if (!Take(&t.integer)) return Fail(DXFILEERR_BADFILE);
        return t;
      case Tok::kGuid:
        if (!Take(&t.guid.Data1) || !Take(&t.guid.Data2) || !Take(&t.guid.Data3) || Left() < 8)
          return Fail(DXFILEERR_BADFILE);
        std::memcpy(t.guid.Data4, p_, 8);
        p_ += 8;
        return t;
      case Tok::kIntegerList:
      case Tok::kFloatList: {
        uint32_t n;
        size_t size = t.kind == Tok::kFloatList && double_floats_ ? 8 : 4;
        // Dividing the bytes left, rather than multiplying n, keeps a huge count from overflowing.
        // With 20 bytes left and 8-byte floats, n may be 2 at most.
        if (!Take(&n) || n > Left() / size) return Fail(DXFILEERR_BADFILE);
        t.integer = n;
        // The values are stepped over, not opened for reading. That is why NextValue reads the
        // token number itself instead of calling Next.
        p_ += static_cast<size_t>(n) * size;
        return t;
      }
      case Tok::kOBrace: case Tok::kCBrace: case Tok::kOParen: case Tok::kCParen:
      case Tok::kOBracket: case Tok::kCBracket: case Tok::kOAngle: case Tok::kCAngle:
      case Tok::kDot: case Tok::kComma: case Tok::kSemicolon: case Tok::kTemplate:
      case Tok::kWord: case Tok::kDword: case Tok::kFloat: case Tok::kDouble:
      case Tok::kChar: case Tok::kUchar: case Tok::kSword: case Tok::kSdword:
      case Tok::kVoid: case Tok::kLpstr: case Tok::kUnicode: case Tok::kCstring:
      case Tok::kArray:
        return t;
      default:
        return Fail(DXFILEERR_PARSEERROR);
    }
  }

  // The stored 32 bits are taken as unsigned, so a written -1 arrives as 4294967295. ParseValue
  // turns it back for signed members.
  bool ReadInteger(int64_t* v) {
    if (!NextValue(false)) return false;
    uint32_t u;
    std::memcpy(&u, list_p_, 4);
    list_p_ += 4;
    --list_left_;
    *v = u;
    return true;
  }

  bool ReadFloat(float* v) {
    bool from_floats;
    if (!NextValue(true, &from_floats)) return false;
    // The integer is converted by value, not by its bits: 2 becomes 2.0f.
    if (!from_floats) {
      uint32_t u;
      std::memcpy(&u, list_p_, 4);
      list_p_ += 4;
      --list_left_;
      *v = static_cast<float>(u);
      return true;
    }
    uint8_t bytes[4];
    if (!TakeFloats(bytes, 1)) return false;
    std::memcpy(v, bytes, 4);
    return true;
  }

  bool ReadDouble(double* v) {
    bool from_floats;
    if (!NextValue(true, &from_floats)) return false;
    // Integers and 4-byte floats both advance the list by 4 bytes. An 8-byte value comes just from
    // a float list in a file whose header asks for 64-bit floats.
    if (!from_floats || !double_floats_) {
      float f;
      if (!from_floats) {
        uint32_t u;
        std::memcpy(&u, list_p_, 4);
        f = static_cast<float>(u);
      } else {
        std::memcpy(&f, list_p_, 4);
      }
      list_p_ += 4;
      --list_left_;
      *v = f;
      return true;
    }
    std::memcpy(v, list_p_, 8);
    list_p_ += 8;
    --list_left_;
    return true;
  }

  // n floats to out (packed, any alignment), in bulk from the float lists.
  bool ReadFloats(uint8_t* out, size_t n) {
    // Each turn takes what the open list can give. For n = 10 and lists of 6 and 8 floats, the
    // first turn copies 6, the second 4, and 4 stay for the next read.
    while (n > 0) {
      bool from_floats;
      if (!NextValue(true, &from_floats)) return false;
      if (!from_floats) {
        float f;
        if (!ReadFloat(&f)) return false;
        std::memcpy(out, &f, 4);
        out += 4;
        --n;
        continue;
      }
      size_t k = n < list_left_ ? n : list_left_;
      if (!TakeFloats(out, k)) return false;
      out += k * 4;
      n -= k;
    }
    return true;
  }

  // n DWORDs to out (packed, any alignment), in bulk from the integer lists.
  bool ReadDwords(uint8_t* out, size_t n) {
    while (n > 0) {
      if (!NextValue(false)) return false;
      size_t k = n < list_left_ ? n : list_left_;
      // The list already holds 32-bit values side by side, so it is copied as it is. The range
      // check of the text form has no counterpart here.
      std::memcpy(out, list_p_, k * 4);
      list_p_ += k * 4;
      list_left_ -= static_cast<uint32_t>(k);
      out += k * 4;
      n -= k;
    }
    return true;
  }

  bool ReadString(std::string_view* s) {
    // A string cannot come out of a list, so values left over mean that the data does not follow
    // its template.
    if (list_left_ > 0) return Bad(DXFILEERR_PARSEERROR);
    for (;;) {
      Token t = Next();
      if (t.kind == Tok::kComma || t.kind == Tok::kSemicolon) continue;
      if (t.kind == Tok::kError) return false;
      if (t.kind != Tok::kString) return Bad(DXFILEERR_PARSEERROR);
      *s = t.text;
      return true;
    }
  }

  void SkipSeparators() {
    // While a list is open, p_ already stands behind it, and a separator there must wait until the
    // list is used up.
    if (list_left_ > 0) return;
    for (;;) {
      State save = Save();
      uint16_t kind;
      if (!Take(&kind) || (kind != 19 && kind != 20)) {
        Restore(save);
        return;
      }
    }
  }

 private:
  struct State {
    const uint8_t* p;
    const uint8_t* list_p;
    uint32_t list_left;
    bool list_floats;
  };
  State Save() const { return {p_, list_p_, list_left_, list_floats_}; }
  void Restore(const State& s) {
    p_ = s.p;
    list_p_ = s.list_p;
    list_left_ = s.list_left;
    list_floats_ = s.list_floats;
  }

  size_t Left() const { return static_cast<size_t>(end_ - p_); }
  template <class T>
  bool Take(T* v) {
    if (Left() < sizeof(T)) return false;
    std::memcpy(v, p_, sizeof(T));
    p_ += sizeof(T);
    return true;
  }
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

  // Makes a list value the next one: the current list's, or the first of
  // the next non-empty list. An integer may stand for a float, never the
  // other way round.
  bool NextValue(bool float_wanted, bool* from_floats = nullptr) {
    // An empty list leaves list_left_ at 0, so the loop goes on to the next token. Each turn uses
    // up bytes or returns, which is what ends it.
    while (list_left_ == 0) {
      uint16_t kind;
      if (!Take(&kind)) return Bad(DXFILEERR_BADFILE);
      if (kind == 19 || kind == 20) continue;
      if (kind == static_cast<uint16_t>(Tok::kInteger)) {
        // A lone integer is a list of one.
        if (Left() < 4) return Bad(DXFILEERR_BADFILE);
        list_p_ = p_;
        p_ += 4;
        list_left_ = 1;
        list_floats_ = false;
        break;
      }
      if (kind != static_cast<uint16_t>(Tok::kIntegerList) && kind != static_cast<uint16_t>(Tok::kFloatList))
        return Bad(DXFILEERR_PARSEERROR);
      uint32_t n;
      bool floats = kind == static_cast<uint16_t>(Tok::kFloatList);
      size_t size = floats && double_floats_ ? 8 : 4;
      if (!Take(&n) || n > Left() / size) return Bad(DXFILEERR_BADFILE);
      list_p_ = p_;
      p_ += static_cast<size_t>(n) * size;
      list_left_ = n;
      list_floats_ = floats;
    }
    // This also covers a list left open by an earlier read. A DWORD that meets a float list fails
    // rather than being cut to an integer.
    if (list_floats_ && !float_wanted) return Bad(DXFILEERR_BADVALUE);
    if (from_floats) *from_floats = list_floats_;
    return true;
  }

  // The caller must have a float list open and ask for no more than list_left_ values. Eight-byte
  // floats are narrowed one at a time, as each may be out of range.
  bool TakeFloats(uint8_t* out, size_t k) {
    if (!double_floats_) {
      std::memcpy(out, list_p_, k * 4);
      list_p_ += k * 4;
    } else {
      for (size_t i = 0; i < k; ++i) {
        double d;
        float f;
        std::memcpy(&d, list_p_ + i * 8, 8);
        if (!NarrowFloat(d, &f)) return Bad(DXFILEERR_BADVALUE);
        std::memcpy(out + i * 4, &f, 4);
      }
      list_p_ += k * 8;
    }
    list_left_ -= static_cast<uint32_t>(k);
    return true;
  }

  const uint8_t* p_;
  const uint8_t* end_;
  bool double_floats_;
  const uint8_t* list_p_ = nullptr;
  uint32_t list_left_ = 0;
  bool list_floats_ = false;
  HRESULT error_ = DXFILEERR_PARSEERROR;
};

}  // namespace platform::dxfile
