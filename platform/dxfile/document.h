// A .x file as read: its data objects and references in one tree, their
// values packed in one buffer. Made once by ReadDocument, never changed
// after; the interface objects share it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dxfile/templates.h"

namespace platform::dxfile {

struct Node {
  enum class Kind : uint8_t { kData, kReference };
  Kind kind = Kind::kData;
  bool has_id = false;
  const Template* type = nullptr;  // data objects only
  std::string name;                // a reference: the name it refers to
  GUID id{};                       // a reference: the id it refers to
  uint32_t data_offset = 0, data_size = 0;
  uint32_t member_offsets = 0;  // index of the first of type->members.size()
  int32_t first_child = -1, next_sibling = -1;
  int32_t target = -1;  // a reference: the data object it names, -1 if none
};

struct Document {
  std::shared_ptr<const TemplateSet> templates;  // registered and declared
  std::vector<Node> nodes;
  int32_t first_top = -1;  // the first top-level object; siblings follow
  std::vector<uint8_t> data;
  std::vector<uint32_t> offsets;  // member offsets within each object's data
  std::string strings;            // the strings the data points into
};

// The largest .x stream read, compressed forms uncompressed.
inline constexpr size_t kMaxFileBytes = size_t{1} << 30;

// Deepest nesting of data objects.
inline constexpr int kMaxObjectDepth = 256;

// Reads a whole .x stream (the 16-byte header and what follows) against the
// templates. The file's own declarations join a copy of them. S_OK with the
// document, or the file's fault (see IDirectXFile::CreateEnumObject).
HRESULT ReadDocument(const uint8_t* bytes, size_t size, std::shared_ptr<const TemplateSet> templates,
                     std::shared_ptr<const Document>* out);

// Reads only the templates a stream declares into a copy of the set: the
// work of RegisterTemplates.
HRESULT ReadTemplates(const uint8_t* bytes, size_t size, std::shared_ptr<const TemplateSet> templates,
                      std::shared_ptr<const TemplateSet>* out);

}  // namespace platform::dxfile
