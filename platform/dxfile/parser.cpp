// The one .x parser: template declarations and data objects, over either
// lexer. A data object's values are read member by member as its template
// says, each count checked against what the stream can still hold, so a
// damaged or hostile file fails here and never makes the parser allocate
// or loop beyond its size. Objects nest at most kMaxObjectDepth deep and
// siblings are read in a loop, so the stack stays small whatever the file.
#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>
#include <unordered_map>

#include "backend/inflate.h"
#include "dxfile/binary_lexer.h"
#include "dxfile/document.h"
#include "dxfile/text_lexer.h"

namespace platform::dxfile {
namespace {

// Letters are folded in a alone, so b must be given in capitals: "dword" matches "DWORD".
bool SameNoCase(std::string_view a, const char* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = a[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != b[i]) return false;
  }
  return true;
}

// Where a string value's pointer goes once the strings stop moving.
struct StringSlot {
  // Offsets are kept because both buffers grow during the parse and may move, which would leave a
  // pointer dangling.
  size_t data_offset;
  size_t string_offset;
};

// The document is built as flat arrays: nodes linked by index, one buffer of packed values, the
// member offsets and the strings. Parsing functions return false once a code is in err_, and the
// callers pass that straight up to Run. Indices stand in for Node pointers because each push_back
// may move the nodes.
template <class Lexer>
class Parser {
 public:
  Parser(Lexer& lx, TemplateSet* templates, Document* doc) : lx_(lx), templates_(templates), doc_(doc) {}

  HRESULT Run() {
    // The top-level objects form a chain through next_sibling; this is the index of its last one,
    // or -1 before the first.
    int32_t last_top = -1;
    for (;;) {
      lx_.SkipSeparators();
      if (lx_.AtEnd()) break;
      Token t = lx_.Next();
      if (t.kind == Tok::kError) return LexError();
      // A template counts from the point of its declaration. Objects and members can name just
      // those already in the set, whether it came with them or they were declared earlier in the
      // stream.
      if (t.kind == Tok::kTemplate || (t.kind == Tok::kName && t.text == "template")) {
        if (!ParseTemplate()) return err_;
        continue;
      }
      if (t.kind != Tok::kName) return Error(DXFILEERR_PARSEERROR);
      int32_t index;
      if (!ParseObject(t.text, 1, &index)) return err_;
      if (last_top < 0) doc_->first_top = index;
      else doc_->nodes[last_top].next_sibling = index;
      last_top = index;
    }
    if (doc_->data.size() > UINT32_MAX) return DXFILEERR_BADALLOC;
    // This has to wait until the last string has been read, since an append can move the buffer.
    // From here on the strings must neither change nor move, or the pointers written into the data
    // go stale.
    for (const StringSlot& s : slots_) {
      const char* p = doc_->strings.data() + s.string_offset;
      std::memcpy(doc_->data.data() + s.data_offset, &p, sizeof p);
    }
    // A reference may name an object further on in the file, so the targets are looked up once the
    // nodes are complete.
    ResolveReferences();
    return S_OK;
  }

 private:
  HRESULT Error(HRESULT hr) {
    // The first failure is kept, so a later call on the way out cannot replace its cause with a
    // more general code.
    if (err_ == S_OK) err_ = hr;
    return err_;
  }
  bool Fail(HRESULT hr) {
    Error(hr);
    return false;
  }
  HRESULT LexError() { return Error(lx_.error()); }
  bool LexFail() { return Fail(lx_.error()); }

  bool Expect(Tok kind) {
    Token t = lx_.Next();
    if (t.kind == kind) return true;
    return t.kind == Tok::kError ? LexFail() : Fail(DXFILEERR_PARSEERROR);
  }

  // ---- templates ----------------------------------------------------------
  bool ParseTemplate() {
    Token name = lx_.Next();
    if (name.kind != Tok::kName) return name.kind == Tok::kError ? LexFail() : Fail(DXFILEERR_PARSEERROR);
    if (!Expect(Tok::kOBrace)) return false;
    auto t = std::make_shared<Template>();
    t->name = std::string(name.text);
    // The GUID is optional, hence the look ahead before anything is taken.
    if (lx_.Peek().kind == Tok::kGuid) t->id = lx_.Next().guid;
    // Restrictions and stray separators may stand between members. The end of the input has no
    // branch here: it goes to ParseMember, which refuses it as a type.
    for (;;) {
      Token k = lx_.Next();
      if (k.kind == Tok::kCBrace) break;
      if (k.kind == Tok::kError) return LexFail();
      if (k.kind == Tok::kSemicolon || k.kind == Tok::kComma) continue;
      if (k.kind == Tok::kOBracket) {
        if (!ParseRestriction(t.get())) return false;
        continue;
      }
      if (!ParseMember(k, t.get())) return false;
    }
    // The template joins the set after its last member is read. A member that names the template
    // being declared therefore finds nothing, or an older one of that name, and nesting cannot
    // become endless.
    if (!Summarise(t.get())) return false;
    templates_->Add(std::move(t));
    return true;
  }

  // The type of a member: a primitive keyword (a token in binary, a word in
  // text) or a template declared before.
  bool MemberType(const Token& k, Member* m) {
    struct Word {
      const char* text;
      Primitive type;
    };
    static const Word kWords[] = {
        {"WORD", Primitive::kWord},     {"DWORD", Primitive::kDword},   {"FLOAT", Primitive::kFloat},
        {"DOUBLE", Primitive::kDouble}, {"CHAR", Primitive::kChar},     {"UCHAR", Primitive::kUchar},
        {"BYTE", Primitive::kUchar},    {"SWORD", Primitive::kSword},   {"SDWORD", Primitive::kSdword},
        {"STRING", Primitive::kString}, {"LPSTR", Primitive::kString},
    };
    switch (k.kind) {
      case Tok::kWord: case Tok::kDword: case Tok::kFloat: case Tok::kDouble: case Tok::kChar:
      case Tok::kUchar: case Tok::kSword: case Tok::kSdword:
        // The cast relies on Primitive having the same numbers as the tokens for these types; the
        // two enums must change together.
        m->type = static_cast<Primitive>(k.kind);
        return true;
      case Tok::kLpstr: m->type = Primitive::kString; return true;
      case Tok::kUnicode: case Tok::kCstring: case Tok::kVoid: return Fail(DXFILEERR_BADTYPE);
      case Tok::kName: break;
      default: return Fail(DXFILEERR_PARSEERROR);
    }
    // The built-in words are tried before the set, so a template called "Float" could not serve as
    // a member type.
    for (const Word& w : kWords)
      if (SameNoCase(k.text, w.text)) {
        m->type = w.type;
        return true;
      }
    if (SameNoCase(k.text, "UNICODE") || SameNoCase(k.text, "CSTRING") || SameNoCase(k.text, "VOID"))
      return Fail(DXFILEERR_BADTYPE);
    m->type = Primitive::kTemplate;
    m->of = templates_->Find(k.text);
    // Fail returns false, so the expression is true exactly when the template was found.
    return m->of != nullptr || Fail(DXFILEERR_NOTEMPLATE);
  }

  bool ParseMember(Token k, Template* t) {
    Member m;
    bool array = k.kind == Tok::kArray || (k.kind == Tok::kName && k.text == "array");
    if (array) k = lx_.Next();
    if (!MemberType(k, &m)) return false;
    if (lx_.Peek().kind == Tok::kName) m.name = std::string(lx_.Next().text);
    if (array) {
      while (lx_.Peek().kind == Tok::kOBracket) {
        lx_.Next();
        Token d = lx_.Next();
        Member::Dimension dim;
        if (d.kind == Tok::kInteger) {
          dim.constant = d.integer;
        } else if (d.kind == Tok::kName) {
          // A dimension may name an earlier single integer member: after DWORD n, the array v[n]
          // gets member = 0. The new member is not in the list yet and cannot name itself, so
          // ParseMembers has the value in hand when it needs it.
          for (size_t i = 0; i < t->members.size(); ++i) {
            const Member& e = t->members[i];
            if (e.name == d.text && e.dimensions.empty() && IsInteger(e.type)) dim.member = static_cast<int>(i);
          }
          if (dim.member < 0) return Fail(DXFILEERR_BADARRAYSIZE);
        } else {
          return d.kind == Tok::kError ? LexFail() : Fail(DXFILEERR_PARSEERROR);
        }
        m.dimensions.push_back(dim);
        if (!Expect(Tok::kCBracket)) return false;
      }
      if (m.dimensions.empty()) return Fail(DXFILEERR_PARSEERROR);
    }
    if (!Expect(Tok::kSemicolon)) return false;
    t->members.push_back(std::move(m));
    return true;
  }

  // [...] any children; [BINARY]; or [Name <guid>, ...] those templates.
  bool ParseRestriction(Template* t) {
    Token k = lx_.Next();
    if (k.kind == Tok::kDot) {
      while ((k = lx_.Next()).kind == Tok::kDot) {
      }
      t->children = Template::Children::kAny;
      return k.kind == Tok::kCBracket || Fail(DXFILEERR_PARSEERROR);
    }
    // The look ahead tells the keyword from a listed template that happens to be called BINARY and
    // is followed by a GUID or a comma.
    if (k.kind == Tok::kName && k.text == "BINARY" && lx_.Peek().kind == Tok::kCBracket) {
      lx_.Next();
      t->children = Template::Children::kBinary;
      return true;
    }
    t->children = Template::Children::kListed;
    // The first token was already read above, so the loop starts with it and reads another at the
    // end of each turn. GUIDs are passed over and names recorded; "[]" gives an empty list.
    for (;; k = lx_.Next()) {
      if (k.kind == Tok::kCBracket) return true;
      if (k.kind == Tok::kComma || k.kind == Tok::kGuid) continue;
      if (k.kind != Tok::kName) return k.kind == Tok::kError ? LexFail() : Fail(DXFILEERR_PARSEERROR);
      t->allowed.emplace_back(k.text);
    }
  }

  // Depth, the fewest values and the float run of a declared template.
  bool Summarise(Template* t) {
    // A template of three FLOATs gets min_values 3 and float_run 3. One with a DWORD n and an
    // array of n such elements gets min_values 1, since n may be 0, and float_run 0, since it is
    // not floats throughout.
    size_t min_values = 0, floats = 0;
    bool all_floats = !t->members.empty();
    int depth = 1;
    for (const Member& m : t->members) {
      size_t element = 1, element_floats = m.type == Primitive::kFloat ? 1 : 0;
      if (m.type == Primitive::kTemplate) {
        depth = std::max(depth, m.of->depth + 1);
        element = m.of->min_values;
        element_floats = m.of->float_run;
      }
      uint64_t count = 1;
      bool fixed = true;
      for (const Member::Dimension& d : m.dimensions) {
        // Both factors are at most UINT32_MAX, so the product fits in 64 bits before it is cut
        // back.
        if (d.member >= 0) fixed = false;
        else count = std::min<uint64_t>(count * d.constant, UINT32_MAX);
      }
      if (!fixed) count = 0;
      min_values = std::min<uint64_t>(min_values + count * element, SIZE_MAX / 4);
      if (!fixed || element_floats == 0) all_floats = false;
      floats += count * element_floats;
    }
    if (depth > kMaxTemplateDepth) return Fail(DXFILEERR_PARSEERROR);
    t->depth = depth;
    // ParseMembers divides by this, so it may not be 0. It also makes elements without any values
    // count against the bytes left, which limits how many an array may claim.
    t->min_values = std::max<size_t>(min_values, 1);
    t->float_run = all_floats ? floats : 0;
    const std::vector<Member>& m = t->members;
    // This marks the exact pattern of a DWORD count and one DWORD array of that length, which
    // ParseCountedDwords reads without going through ParseMembers for each element.
    t->counted_dwords = m.size() == 2 && m[0].type == Primitive::kDword && m[0].dimensions.empty() &&
                        m[1].type == Primitive::kDword && m[1].dimensions.size() == 1 &&
                        m[1].dimensions[0].member == 0;
    return true;
  }

  // ---- data objects -------------------------------------------------------
  bool ParseObject(std::string_view type_name, int depth, int32_t* index) {
    if (depth > kMaxObjectDepth) return Fail(DXFILEERR_PARSEERROR);
    const Template* t = templates_->Find(type_name);
    if (t == nullptr) return Fail(DXFILEERR_NOTEMPLATE);
    Node node;
    node.type = t;
    Token k = lx_.Next();
    if (k.kind == Tok::kName) {
      // The name is a view into the input, which for a compressed file is a buffer that ends with
      // Parse, so the node keeps a copy.
      node.name = std::string(k.text);
      k = lx_.Next();
    }
    if (k.kind != Tok::kOBrace) return k.kind == Tok::kError ? LexFail() : Fail(DXFILEERR_PARSEERROR);
    if (lx_.Peek().kind == Tok::kGuid) {
      node.id = lx_.Next().guid;
      node.has_id = true;
    }
    node.data_offset = static_cast<uint32_t>(std::min<size_t>(doc_->data.size(), UINT32_MAX));
    node.member_offsets = static_cast<uint32_t>(doc_->offsets.size());
    // One slot for each member of the object's own template is set aside here, and ParseMembers
    // fills them by position. Members of nested templates get none.
    doc_->offsets.resize(doc_->offsets.size() + t->members.size());
    const int32_t self = static_cast<int32_t>(doc_->nodes.size());
    // From here the node is reached by its index. Children are added to the same vector, so a
    // reference held across ParseObject could dangle.
    doc_->nodes.push_back(std::move(node));
    *index = self;

    if (!ParseMembers(*t, doc_->nodes[self].data_offset, doc_->nodes[self].member_offsets)) return false;
    if (doc_->data.size() > UINT32_MAX) return Fail(DXFILEERR_BADALLOC);
    // The size is taken before the children are read, because their values go to the end of the
    // same buffer. It covers this object's own values alone.
    doc_->nodes[self].data_size = static_cast<uint32_t>(doc_->data.size() - doc_->nodes[self].data_offset);

    int32_t last = -1;
    // After the values come children in any mix: a name starts a nested object, a brace starts a
    // reference. The end of the input is an error here, since the closing brace is still due.
    for (;;) {
      lx_.SkipSeparators();
      k = lx_.Next();
      int32_t child;
      if (k.kind == Tok::kCBrace) return true;
      if (k.kind == Tok::kName) {
        if (!ParseObject(k.text, depth + 1, &child)) return false;
      } else if (k.kind == Tok::kOBrace) {
        if (!ParseReference(&child)) return false;
      } else {
        return k.kind == Tok::kError ? LexFail() : Fail(DXFILEERR_PARSEERROR);
      }
      if (last < 0) doc_->nodes[self].first_child = child;
      else doc_->nodes[last].next_sibling = child;
      last = child;
    }
  }

  // { Name }, { <guid> } or { Name <guid> }, after its brace.
  bool ParseReference(int32_t* index) {
    Node ref;
    ref.kind = Node::Kind::kReference;
    Token k = lx_.Next();
    if (k.kind == Tok::kName) {
      ref.name = std::string(k.text);
      k = lx_.Next();
    }
    if (k.kind == Tok::kGuid) {
      ref.id = k.guid;
      ref.has_id = true;
      k = lx_.Next();
    }
    // At least a name or an id is needed, so "{ }" is refused.
    if (k.kind != Tok::kCBrace || (ref.name.empty() && !ref.has_id))
      return k.kind == Tok::kError ? LexFail() : Fail(DXFILEERR_PARSEERROR);
    *index = static_cast<int32_t>(doc_->nodes.size());
    doc_->nodes.push_back(std::move(ref));
    return true;
  }

  // The members of t, appended to the data; their offsets (from `start`)
  // go to offsets[first...] for an object's own template.
  bool ParseMembers(const Template& t, size_t start, int64_t first_offset) {
    // The values are kept because a later member may use them as its dimension. Up to 16 fit on
    // the stack, which spares an allocation for each nested element of a small template.
    int64_t inline_values[16];
    std::vector<int64_t> more;
    int64_t* values = inline_values;
    if (t.members.size() > 16) {
      more.resize(t.members.size());
      values = more.data();
    }
    for (size_t i = 0; i < t.members.size(); ++i) {
      const Member& m = t.members[i];
      if (first_offset >= 0)
        doc_->offsets[static_cast<size_t>(first_offset) + i] = static_cast<uint32_t>(doc_->data.size() - start);
      // Members that are not single integers leave 0 here. MemberType and ParseMember let a
      // dimension name single integer members alone, so that 0 is not taken for a length.
      values[i] = 0;
      if (m.dimensions.empty()) {
        if (!ParseValue(m, &values[i])) return false;
        continue;
      }
      uint64_t count = 1;
      for (const Member::Dimension& d : m.dimensions) {
        uint64_t n = d.member >= 0 ? static_cast<uint64_t>(std::max<int64_t>(values[d.member], 0)) : d.constant;
        if (d.member >= 0 && values[d.member] < 0) return Fail(DXFILEERR_BADARRAYSIZE);
        // Dividing first keeps the product within 32 bits. With count and n both 65536, UINT32_MAX
        // / n is 65535, which is less than count, so the array is refused.
        if (n != 0 && count > UINT32_MAX / n) return Fail(DXFILEERR_BADARRAYSIZE);
        count *= n;
      }
      size_t element = m.type == Primitive::kTemplate ? m.of->min_values : 1;
      // This comes before any resize, so a false count costs no memory. With 120 bytes of text
      // left and elements of at least 3 values, at most 40 elements are accepted; in binary, where
      // a value takes 4 bytes, at most 10.
      if (count > lx_.ValueBound() / element) return Fail(DXFILEERR_BADARRAYSIZE);
      size_t floats = m.type == Primitive::kFloat ? 1 : m.type == Primitive::kTemplate ? m.of->float_run : 0;
      // An array made of floats throughout, nested templates included, is read in one go: 100
      // elements of three floats become a single ReadFloats of 300.
      if (floats > 0) {
        size_t at = doc_->data.size();
        // The buffer grows first and the pointer is taken afterwards, since a resize may move it.
        doc_->data.resize(at + count * floats * 4);
        if (!lx_.ReadFloats(doc_->data.data() + at, count * floats)) return LexFail();
        continue;
      }
      if (m.type == Primitive::kDword) {
        size_t at = doc_->data.size();
        doc_->data.resize(at + count * 4);
        if (!lx_.ReadDwords(doc_->data.data() + at, count)) return LexFail();
        continue;
      }
      if (m.type == Primitive::kTemplate && m.of->counted_dwords) {
        if (!ParseCountedDwords(count)) return false;
        continue;
      }
      for (uint64_t e = 0; e < count; ++e) {
        // Values from inside an array cannot serve as a dimension, so they are dropped.
        int64_t ignored;
        if (!ParseValue(m, &ignored)) return false;
      }
    }
    return true;
  }

  // count elements of a count and that many DWORDs.
  bool ParseCountedDwords(uint64_t count) {
    for (uint64_t e = 0; e < count; ++e) {
      int64_t n;
      if (!lx_.ReadInteger(&n)) return LexFail();
      if (n < 0 || n > UINT32_MAX) return Fail(DXFILEERR_BADVALUE);
      // The inner count comes from the stream as well and needs its own check before the resize.
      if (static_cast<uint64_t>(n) > lx_.ValueBound()) return Fail(DXFILEERR_BADARRAYSIZE);
      size_t at = doc_->data.size();
      // The layout is the same as ParseMembers would give: a count of 3 takes 4 + 3 * 4 = 16
      // bytes.
      doc_->data.resize(at + 4 + static_cast<size_t>(n) * 4);
      uint32_t u = static_cast<uint32_t>(n);
      std::memcpy(doc_->data.data() + at, &u, 4);
      if (!lx_.ReadDwords(doc_->data.data() + at + 4, static_cast<size_t>(n))) return LexFail();
    }
    return true;
  }

  template <class T>
  void Append(T v) {
    size_t at = doc_->data.size();
    doc_->data.resize(at + sizeof v);
    std::memcpy(doc_->data.data() + at, &v, sizeof v);
  }

  bool ParseValue(const Member& m, int64_t* value) {
    switch (m.type) {
      case Primitive::kTemplate:
        // The -1 says that no member offsets are to be stored for a nested value. Its bytes follow
        // directly on those before it, without padding.
        return ParseMembers(*m.of, doc_->data.size(), -1);
      case Primitive::kFloat: {
        float f;
        if (!lx_.ReadFloat(&f)) return LexFail();
        Append(f);
        return true;
      }
      case Primitive::kDouble: {
        double d;
        if (!lx_.ReadDouble(&d)) return LexFail();
        Append(d);
        return true;
      }
      case Primitive::kString: {
        std::string_view s;
        if (!lx_.ReadString(&s)) return LexFail();
        // The slot must be noted before Append, while the size of the data is still the place
        // where the pointer will go. A null pointer holds that place until Run fills it in.
        slots_.push_back({doc_->data.size(), doc_->strings.size()});
        doc_->strings.append(s);
        doc_->strings.push_back('\0');
        Append(static_cast<const char*>(nullptr));
        return true;
      }
      default: break;
    }
    int64_t v;
    if (!lx_.ReadInteger(&v)) return LexFail();
    bool is_signed = m.type == Primitive::kChar || m.type == Primitive::kSword || m.type == Primitive::kSdword;
    // Binary files hold every integer in 32 bits: a signed one comes back
    // from its two's complement.
    if (is_signed && v > INT32_MAX && v <= static_cast<int64_t>(UINT32_MAX)) v -= int64_t{1} << 32;
    int64_t lo = 0, hi = 0;
    switch (m.type) {
      case Primitive::kWord: hi = UINT16_MAX; break;
      case Primitive::kDword: hi = UINT32_MAX; break;
      case Primitive::kChar: lo = INT8_MIN; hi = INT8_MAX; break;
      case Primitive::kUchar: hi = UINT8_MAX; break;
      case Primitive::kSword: lo = INT16_MIN; hi = INT16_MAX; break;
      default: lo = INT32_MIN; hi = INT32_MAX; break;
    }
    // A number that does not fit its type fails instead of losing its upper bits: 300 is no UCHAR
    // and 70000 no WORD.
    if (v < lo || v > hi) return Fail(DXFILEERR_BADVALUE);
    *value = v;
    // The range check has passed, so the cast keeps the value's bit pattern: -2 as an SWORD is
    // stored as 0xFFFE.
    switch (PrimitiveSize(m.type)) {
      case 1: Append(static_cast<uint8_t>(v)); break;
      case 2: Append(static_cast<uint16_t>(v)); break;
      default: Append(static_cast<uint32_t>(v)); break;
    }
    return true;
  }

  // References find the first data object of their name (or id) anywhere
  // in the file; one that names nothing stays unresolved.
  void ResolveReferences() {
    // The keys are views of the names inside the nodes, which holds because no node is added while
    // this map is alive.
    std::unordered_map<std::string_view, int32_t> by_name;
    bool any = false;
    for (size_t i = 0; i < doc_->nodes.size(); ++i) {
      const Node& n = doc_->nodes[i];
      // emplace does not replace an existing key, so the first object of a name wins.
      if (n.kind == Node::Kind::kReference) any = true;
      else if (!n.name.empty()) by_name.emplace(n.name, static_cast<int32_t>(i));
    }
    if (!any) return;
    for (Node& n : doc_->nodes) {
      if (n.kind != Node::Kind::kReference) continue;
      // A reference with a name is looked up by that name alone; ids are compared just for those
      // without one.
      if (!n.name.empty()) {
        auto it = by_name.find(n.name);
        if (it != by_name.end()) n.target = it->second;
        continue;
      }
      for (size_t i = 0; i < doc_->nodes.size(); ++i) {
        const Node& d = doc_->nodes[i];
        if (d.kind == Node::Kind::kData && d.has_id && d.id == n.id) {
          n.target = static_cast<int32_t>(i);
          break;
        }
      }
    }
  }

  Lexer& lx_;
  TemplateSet* templates_;
  Document* doc_;
  std::vector<StringSlot> slots_;
  HRESULT err_ = S_OK;
};

// The header: "xof ", version "03xx", format, float size.
struct Header {
  enum class Format { kText, kBinary } format;
  bool compressed;
  bool double_floats;
};

HRESULT ReadHeader(const uint8_t* bytes, size_t size, Header* h) {
  // The length is checked first, as all the comparisons below, and the subtraction of 16 in Parse,
  // rely on those 16 bytes.
  if (size < 16 || std::memcmp(bytes, "xof ", 4) != 0) return DXFILEERR_BADFILETYPE;
  auto digit = [](uint8_t c) { return c >= '0' && c <= '9'; };
  if (std::memcmp(bytes + 4, "03", 2) != 0 || !digit(bytes[6]) || !digit(bytes[7])) return DXFILEERR_BADFILEVERSION;
  const char* f = reinterpret_cast<const char*>(bytes + 8);
  if (std::memcmp(f, "txt ", 4) == 0) *h = {Header::Format::kText, false, false};
  else if (std::memcmp(f, "bin ", 4) == 0) *h = {Header::Format::kBinary, false, false};
  else if (std::memcmp(f, "tzip", 4) == 0) *h = {Header::Format::kText, true, false};
  else if (std::memcmp(f, "bzip", 4) == 0) *h = {Header::Format::kBinary, true, false};
  else return DXFILEERR_BADFILECOMPRESSIONTYPE;
  // The float size is set last because the assignments above write the whole header, double_floats
  // included. Of the two lexers only the binary one is given it.
  if (std::memcmp(bytes + 12, "0064", 4) == 0) h->double_floats = true;
  else if (std::memcmp(bytes + 12, "0032", 4) != 0) return DXFILEERR_BADFILEFLOATSIZE;
  return S_OK;
}

// The compressed forms: after the header, the size of the whole file as it
// would be uncompressed, then blocks of deflated bytes.
HRESULT Uncompress(const uint8_t* body, size_t size, std::vector<uint8_t>* out) {
  // The stated size takes 4 bytes, and the blocks start right behind it.
  if (size < 4) return DXFILEERR_BADFILE;
  uint32_t total;
  std::memcpy(&total, body, 4);
  // The stated size bounds what the blocks may make, so a small file
  // cannot inflate into more than it claims.
  if (total > kMaxFileBytes) return DXFILEERR_BADFILE;
  if (!backend::InflateBlocks(body + 4, size - 4, total, out)) return DXFILEERR_BADFILE;
  // The stated size counts the header (some writers leave it out).
  if (total != out->size() + 16 && total != out->size()) return DXFILEERR_BADFILE;
  return S_OK;
}

template <class Lexer>
HRESULT RunParser(Lexer& lx, TemplateSet* templates, Document* doc) {
  Parser<Lexer> parser(lx, templates, doc);
  return parser.Run();
}

HRESULT Parse(const uint8_t* bytes, size_t size, TemplateSet* templates, Document* doc) {
  Header h;
  if (HRESULT hr = ReadHeader(bytes, size, &h); FAILED(hr)) return hr;
  const uint8_t* body = bytes + 16;
  size_t body_size = size - 16;
  // The lexer and its tokens point into this buffer when the file is compressed, so it is declared
  // here to live until the parser is done.
  std::vector<uint8_t> plain;
  if (h.compressed) {
    if (HRESULT hr = Uncompress(body, body_size, &plain); FAILED(hr)) return hr;
    body = plain.data();
    body_size = plain.size();
  }
  // The values take at most about as many bytes as the binary form and
  // about half the text form: one allocation instead of a growing series.
  doc->data.reserve(h.format == Header::Format::kText ? body_size / 2 : body_size);
  if (h.format == Header::Format::kText) {
    const char* p = reinterpret_cast<const char*>(body);
    TextLexer lx(p, p + body_size);
    return RunParser(lx, templates, doc);
  }
  BinaryLexer lx(body, body + body_size, h.double_floats);
  return RunParser(lx, templates, doc);
}

}  // namespace

// The given set must not be null. It is copied and the copy takes the file's own templates, so the
// caller's set stays as it was. On failure the output is empty, since it is reset before anything
// else.
HRESULT ReadDocument(const uint8_t* bytes, size_t size, std::shared_ptr<const TemplateSet> templates,
                     std::shared_ptr<const Document>* out) {
  out->reset();
  try {
    auto set = std::make_shared<TemplateSet>(*templates);
    auto doc = std::make_shared<Document>();
    if (HRESULT hr = Parse(bytes, size, set.get(), doc.get()); FAILED(hr)) return hr;
    // The nodes point to templates in this set, so the document holds on to it. The document
    // itself stays where it was made, which keeps the string pointers in its data good.
    doc->templates = std::move(set);
    *out = std::move(doc);
    return S_OK;
  } catch (const std::bad_alloc&) {
    // Failed allocations and impossible sizes reach this point as exceptions from the containers
    // and leave as an error code.
    return DXFILEERR_BADALLOC;
  } catch (const std::length_error&) {
    return DXFILEERR_BADALLOC;
  }
}

// The whole stream is parsed, objects included, so a faulty object makes this fail even though
// just the templates are wanted. Unlike ReadDocument, it leaves the output untouched on failure.
HRESULT ReadTemplates(const uint8_t* bytes, size_t size, std::shared_ptr<const TemplateSet> templates,
                      std::shared_ptr<const TemplateSet>* out) {
  try {
    auto set = std::make_shared<TemplateSet>(*templates);
    // The objects are read into this document and dropped with it on return.
    Document scratch;
    if (HRESULT hr = Parse(bytes, size, set.get(), &scratch); FAILED(hr)) return hr;
    *out = std::move(set);
    return S_OK;
  } catch (const std::bad_alloc&) {
    return DXFILEERR_BADALLOC;
  } catch (const std::length_error&) {
    return DXFILEERR_BADALLOC;
  }
}

}  // namespace platform::dxfile
