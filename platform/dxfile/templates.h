// Templates: the layout that gives a .x data object's values their meaning.
// A set of them is what a file object has registered; a file adds its own
// declarations to a copy for itself.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dxfile/token.h"
#include "platform/win32.h"

namespace platform::dxfile {

// The primitive member types, numbered as the binary encoding's tokens.
enum class Primitive : uint16_t {
  kTemplate = 0,  // a member whose type is another template
  kWord = static_cast<uint16_t>(Tok::kWord),
  kDword = static_cast<uint16_t>(Tok::kDword),
  kFloat = static_cast<uint16_t>(Tok::kFloat),
  kDouble = static_cast<uint16_t>(Tok::kDouble),
  kChar = static_cast<uint16_t>(Tok::kChar),
  kUchar = static_cast<uint16_t>(Tok::kUchar),
  kSword = static_cast<uint16_t>(Tok::kSword),
  kSdword = static_cast<uint16_t>(Tok::kSdword),
  kString = static_cast<uint16_t>(Tok::kLpstr),
};

// Packed bytes of one value of a primitive type.
size_t PrimitiveSize(Primitive p);
bool IsInteger(Primitive p);

struct Template;

struct Member {
  // One array dimension: a constant, or the value of an earlier integer
  // member of the same template.
  struct Dimension {
    uint32_t constant = 0;
    int member = -1;
  };
  Primitive type = Primitive::kDword;
  const Template* of = nullptr;  // for Primitive::kTemplate
  std::string name;
  std::vector<Dimension> dimensions;  // empty for a single value
};

struct Template {
  enum class Children { kNone, kAny, kListed, kBinary };
  std::string name;
  GUID id{};
  std::vector<Member> members;
  Children children = Children::kNone;
  std::vector<std::string> allowed;  // the listed templates for kListed
  // Templates inside templates: 1 for one of primitives only.
  int depth = 1;
  // The fewest values one instance takes from a file (at least 1), which
  // bounds an array's count by what the file can still hold.
  size_t min_values = 1;
  // When every value of the template is a FLOAT (a Vector, a Matrix4x4),
  // their number; 0 otherwise. Arrays of such templates are read in bulk.
  size_t float_run = 0;
  // A count and that many DWORDs (a MeshFace): arrays of them are read
  // without walking the template for each element.
  bool counted_dwords = false;
};

// Templates by name; the templates themselves are shared between sets.
class TemplateSet {
 public:
  const Template* Find(std::string_view name) const;
  // Adds the template unless one of its name is there (the first stays).
  void Add(std::shared_ptr<const Template> t);
  size_t Size() const { return all_.size(); }

 private:
  std::vector<std::shared_ptr<const Template>> all_;
  std::unordered_map<std::string, const Template*> by_name_;
};

// Deepest nesting of templates inside templates.
inline constexpr int kMaxTemplateDepth = 32;

}  // namespace platform::dxfile
