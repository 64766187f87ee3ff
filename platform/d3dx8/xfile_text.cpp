/*
 * Turns text .x data into a tree of XObject in one forward pass. ParseXText checks the header,
 * skips templates and passes each top-level name to Object, which reads up to the '{'; Body then
 * collects the data and calls Object again for nested objects. They share one Lexer, whose
 * position is the parse state, so each must consume exactly its own part. The first error sets
 * *why and ends the parse, leaving in *top the objects already finished.
 */
#include "d3dx8/xfile_text.h"

#include <cctype>
#include <cstdlib>

namespace platform::d3dx8 {
namespace {

// value counts only for kNumber, whose text is empty. A string's text lacks its quotes, while a
// GUID keeps its angle brackets.
struct Token {
  enum Kind { kName, kNumber, kString, kGuid, kOpen, kClose, kEnd } kind;
  std::string text;
  double value = 0;
};

class Lexer {
 public:
  explicit Lexer(const std::string& s) : s_(s) {}
  Token Next() {
    // Commas and semicolons count as blanks, so "1.0;2.0;;" is just two numbers. The loop repeats
    // because a comment may be followed by more blanks or another comment.
    for (;;) {
      while (i_ < s_.size() && (std::isspace((unsigned char)s_[i_]) || s_[i_] == ',' || s_[i_] == ';')) ++i_;
      if (i_ < s_.size() && (s_[i_] == '#' || (s_[i_] == '/' && i_ + 1 < s_.size() && s_[i_ + 1] == '/'))) {
        while (i_ < s_.size() && s_[i_] != '\n') ++i_;
        continue;
      }
      break;
    }
    if (i_ >= s_.size()) return {Token::kEnd, ""};
    char c = s_[i_];
    if (c == '{') { ++i_; return {Token::kOpen, "{"}; }
    if (c == '}') { ++i_; return {Token::kClose, "}"}; }
    if (c == '"') {
      size_t end = s_.find('"', i_ + 1);
      // An unterminated string, like an unterminated GUID, reads as the end of the file.
      if (end == std::string::npos) return {Token::kEnd, ""};
      Token t{Token::kString, s_.substr(i_ + 1, end - i_ - 1)};
      i_ = end + 1;
      return t;
    }
    if (c == '<') {
      size_t end = s_.find('>', i_);
      if (end == std::string::npos) return {Token::kEnd, ""};
      Token t{Token::kGuid, s_.substr(i_, end - i_ + 1)};
      i_ = end + 1;
      return t;
    }
    if (std::isdigit((unsigned char)c) || c == '-' || c == '+' || c == '.') {
      const char* start = s_.c_str() + i_;
      char* end = nullptr;
      double v = std::strtod(start, &end);
      // A lone sign or dot is no number, and strtod then consumes nothing; stepping over it keeps
      // the lexer moving.
      if (end == start) {
        ++i_;
        return Next();
      }
      i_ += (size_t)(end - start);
      Token t{Token::kNumber, ""};
      t.value = v;
      return t;
    }
    // Digits, '-' and '.' may occur inside a name but not start one, since the number branch above
    // takes those first.
    size_t start = i_;
    while (i_ < s_.size() && (std::isalnum((unsigned char)s_[i_]) || s_[i_] == '_' || s_[i_] == '-' || s_[i_] == '.'))
      ++i_;
    if (i_ == start) {
      ++i_;  // a stray character
      return Next();
    }
    return {Token::kName, s_.substr(start, i_ - start)};
  }
  Token Peek() {
    size_t save = i_;
    Token t = Next();
    i_ = save;
    return t;
  }

 private:
  // Only a reference, so the string must outlive the lexer.
  const std::string& s_;
  size_t i_ = 0;
};

bool Body(Lexer& lx, XObject* o, int depth, std::string* why);

// An object after its template name: an optional name, '{' and the body.
bool Object(Lexer& lx, const std::string& type, XObject* o, int depth, std::string* why) {
  o->type = type;
  // Both "Mesh m {" and "Mesh {" are accepted; the name stays empty in the second.
  Token n = lx.Next();
  if (n.kind == Token::kName) {
    o->name = n.text;
    n = lx.Next();
  }
  if (n.kind != Token::kOpen) {
    *why = "expected '{' after " + type;
    return false;
  }
  return Body(lx, o, depth, why);
}

// Reads the body of an object after its '{'.
bool Body(Lexer& lx, XObject* o, int depth, std::string* why) {
  // Bounds the recursion between Object and Body, and so the stack. Top-level objects have depth
  // 1, so 64 levels are read and the 65th fails.
  if (depth > 64) {
    *why = "objects nested too deep";
    return false;
  }
  for (;;) {
    Token t = lx.Next();
    switch (t.kind) {
      case Token::kEnd: *why = "unexpected end of file"; return false;
      case Token::kClose: return true;
      // Numbers and strings go to separate lists, so the order between the two kinds is not kept.
      case Token::kNumber: o->numbers.push_back(t.value); break;
      case Token::kString: o->strings.push_back(t.text); break;
      case Token::kGuid: break;
      case Token::kOpen: {
        // A reference: { Name } or { Name <guid> }.
        Token n = lx.Next();
        if (n.kind == Token::kName) {
          XObject ref;
          ref.type = "&";
          ref.name = n.text;
          o->children.push_back(std::move(ref));
        }
        // Starts with n itself, so that an empty "{ }" ends at once. The reference's own '}' must
        // be consumed here, or the outer loop would take it for the end of this object.
        for (Token k = n; k.kind != Token::kClose; k = lx.Next())
          if (k.kind == Token::kEnd) {
            *why = "unclosed reference";
            return false;
          }
        break;
      }
      case Token::kName: {
        XObject child;
        // The child is attached only once it has been read completely.
        if (!Object(lx, t.text, &child, depth + 1, why)) return false;
        o->children.push_back(std::move(child));
        break;
      }
    }
  }
}

}  // namespace

bool ParseXText(const std::string& text, std::vector<XObject>* top, std::string* why) {
  // The header is 16 bytes: "xof ", four of version, four of form and four of float size. The
  // version and float size are not checked.
  if (text.size() < 16 || text.compare(0, 4, "xof ") != 0) {
    *why = "not a .x file";
    return false;
  }
  if (text.compare(8, 4, "txt ") != 0) {
    *why = "only the text form is read";
    return false;
  }
  // A named copy, because the lexer keeps a reference to it during the whole parse.
  const std::string body = text.substr(16);
  Lexer lx(body);
  XObject root;
  for (;;) {
    Token t = lx.Next();
    if (t.kind == Token::kEnd) break;
    if (t.kind != Token::kName) {
      *why = "expected an object";
      return false;
    }
    if (t.text == "template") {
      // Skip the template's name and its braces.
      int level = 0;
      for (Token k = lx.Next();; k = lx.Next()) {
        if (k.kind == Token::kEnd) {
          *why = "unclosed template";
          return false;
        }
        // Braces may nest, so the template ends where the count returns to 0; tokens before its
        // first '{' leave the count alone.
        if (k.kind == Token::kOpen) ++level;
        if (k.kind == Token::kClose && --level == 0) break;
      }
      continue;
    }
    XObject o;
    if (!Object(lx, t.text, &o, 1, why)) return false;
    top->push_back(std::move(o));
  }
  return true;
}

}  // namespace platform::d3dx8
