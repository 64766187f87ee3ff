/*
 * Gives the packed size and integer test for primitive member types, and keeps a set of templates
 * that are found by name.
 */
#include "dxfile/templates.h"

namespace platform::dxfile {

size_t PrimitiveSize(Primitive p) {
  switch (p) {
    case Primitive::kWord:
    case Primitive::kSword: return 2;
    case Primitive::kDword:
    case Primitive::kSdword:
    case Primitive::kFloat: return 4;
    case Primitive::kDouble: return 8;
    case Primitive::kChar:
    case Primitive::kUchar: return 1;
    // A string member is held as a pointer, so its size follows the build's pointer width.
    case Primitive::kString: return sizeof(char*);
    case Primitive::kTemplate: return 0;
  }
  return 0;
}

bool IsInteger(Primitive p) {
  switch (p) {
    case Primitive::kWord:
    case Primitive::kDword:
    case Primitive::kChar:
    case Primitive::kUchar:
    case Primitive::kSword:
    case Primitive::kSdword: return true;
    default: return false;
  }
}

const Template* TemplateSet::Find(std::string_view name) const {
  auto it = by_name_.find(std::string(name));
  return it == by_name_.end() ? nullptr : it->second;
}

void TemplateSet::Add(std::shared_ptr<const Template> t) {
  if (by_name_.count(t->name)) return;
  // The map only borrows the pointer that all_ keeps alive; get() must run before the move empties
  // t.
  by_name_.emplace(t->name, t.get());
  all_.push_back(std::move(t));
}

}  // namespace platform::dxfile
