// The binary encoding of a .x stream as a token source (see token.h), with
// the same calls as the text lexer: structure token by token, the values of
// a data object drawn from the integer and float lists. Every read is
// bounded by the bytes left; a failed read records its code.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "dxfile/token.h"

namespace platform::dxfile {

// Two cursors run through the input: p_ over the tokens, list_p_ over the values of the list last
// entered. On entering a list p_ jumps past it at once, so list_left_ alone tells whether values
// are pending. Next fails while any are, which means a caller must draw a list to its end before
// asking for structure again.
class BinaryLexer : public LexerFailure {
 public:
  BinaryLexer(const uint8_t* begin, const uint8_t* end, bool double_floats)
      : p_(begin), end_(end), double_floats_(double_floats) {}

  bool AtEnd() const { return p_ >= end_ && list_left_ == 0; }
  // An upper limit, since a value takes at least 4 bytes: 3 values left in the list and 40 bytes
  // after it give 13.
  size_t ValueBound() const { return list_left_ + static_cast<size_t>(end_ - p_) / 4; }

  // Puts back the cursors only; State holds nothing of what Fail records.
  Token Peek() {
    State save = Save();
    Token t = Next();
    Restore(save);
    return t;
  }

  Token Next() {
    Token t;
    if (list_left_ > 0) return Fail(DXFILEERR_PARSEERROR);  // values nobody asked for
    // At the exact end the untouched default token is returned; a single stray byte gets past this
    // test and fails in Take as a bad file.
    if (p_ >= end_) return t;
    uint16_t kind;
    if (!Take(&kind)) return Fail(DXFILEERR_BADFILE);
    t.kind = static_cast<Tok>(kind);
    switch (t.kind) {
      case Tok::kName: {
        uint32_t n;
        if (!Take(&n) || n > Left()) return Fail(DXFILEERR_BADFILE);
        // The text is a view into the input, not a copy, so it is valid only as long as the
        // caller's bytes are.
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
        // The bytes 13 00 00 00 pass as one terminator; of 13 00 01 00 only the first two do, and
        // the next token starts at 01.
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
        // Dividing the bytes left, instead of multiplying n, can't overflow whatever count the
        // stream claims: 40 bytes left at size 8 allow n up to 5.
        if (!Take(&n) || n > Left() / size) return Fail(DXFILEERR_BADFILE);
        // Here the list is stepped over whole and only its count is returned. To read the values,
        // a caller has to use the Read methods without taking this token first.
        t.integer = n;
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

  // The DWORD is widened as unsigned, so FFFFFFFF reads as 4294967295 and not as -1.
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
    // Integers are converted by value, not by bits: a stored 2 becomes 2.0f.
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
    // Integers and 4-byte floats share this branch because both move the cursor by 4; 8-byte
    // floats are copied below without narrowing.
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
    while (n > 0) {
      bool from_floats;
      if (!NextValue(true, &from_floats)) return false;
      if (!from_floats) {
        float f;
        // NextValue has already loaded the list, so the call inside ReadFloat takes nothing more
        // from the stream and just converts the pending integer.
        if (!ReadFloat(&f)) return false;
        std::memcpy(out, &f, 4);
        out += 4;
        --n;
        continue;
      }
      // A request may span lists: n = 10 over lists of 4 and 8 copies 4, then 6, and leaves 2 for
      // the next read.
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
      std::memcpy(out, list_p_, k * 4);
      list_p_ += k * 4;
      list_left_ -= static_cast<uint32_t>(k);
      out += k * 4;
      n -= k;
    }
    return true;
  }

  bool ReadString(std::string_view* s) {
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

  // Stops in front of the first token that is neither comma nor semicolon. Running out of bytes
  // here records no failure, and with values pending the stream is left alone.
  void SkipSeparators() {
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

  // Makes a list value the next one: the current list's, or the first of
  // the next non-empty list. An integer may stand for a float, never the
  // other way round.
  bool NextValue(bool float_wanted, bool* from_floats = nullptr) {
    // An empty list leaves list_left_ at 0, so the loop moves on to the next one; separators
    // between lists are passed over in the same way.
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
    // Checked on each call, not just when a list is entered, because the values of one list may be
    // drawn by different methods. The value stays unread on failure.
    if (list_floats_ && !float_wanted) return Bad(DXFILEERR_BADVALUE);
    if (from_floats) *from_floats = list_floats_;
    return true;
  }

  // Needs a float list with at least k values pending. The cursor moves only after all k have been
  // narrowed, so a double that NarrowFloat rejects leaves the list where it was, though out may be
  // partly written.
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
};

}  // namespace platform::dxfile
