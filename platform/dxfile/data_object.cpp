/*
 * Serves the nodes of a shared document as interface objects. MakeObject chooses the class from
 * the node's kind, and GetNextObject and Resolve both go through it, so what they hand out shares
 * ownership of the document. GetData and GetType return pointers straight into that document, not
 * copies. A DataObject keeps its own position among its children, and the calls that would add
 * content just answer DXFILEERR_NOTDONEYET.
 */
#include "dxfile/data_object.h"

#include <cstring>
#include <new>

namespace platform::dxfile {
namespace {

constexpr GUID kNoGuid = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

// On entry *length is the buffer's size, on return the bytes needed with the terminator: "Cube"
// takes 5, a missing name 0. A null buffer only asks for the size. If the buffer is too small,
// both it and *length stay as they were.
HRESULT CopyName(const std::string& name, LPSTR buffer, LPDWORD length) {
  if (length == nullptr) return DXFILEERR_BADVALUE;
  DWORD needed = name.empty() ? 0 : static_cast<DWORD>(name.size() + 1);
  if (buffer == nullptr) {
    *length = needed;
    return DXFILE_OK;
  }
  if (*length < needed) return DXFILEERR_BADVALUE;
  if (needed == 0) {
    if (*length > 0) buffer[0] = '\0';
  } else {
    std::memcpy(buffer, name.c_str(), needed);
  }
  *length = needed;
  return DXFILE_OK;
}

// An object's or a reference's GUID: zero when the file gave none.
HRESULT CopyId(const Node& n, GUID* guid) {
  if (guid == nullptr) return DXFILEERR_BADVALUE;
  *guid = n.has_id ? n.id : kNoGuid;
  return DXFILE_OK;
}

}  // namespace

IDirectXFileObject* MakeObject(const std::shared_ptr<const Document>& doc, int32_t node) {
  try {
    if (doc->nodes[static_cast<size_t>(node)].kind == Node::Kind::kReference) return new DataReference(doc, node);
    return new DataObject(doc, node);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// next_child_ is read through the member doc_, since the parameter has been moved from by then;
// this relies on doc_ being declared first.
DataObject::DataObject(std::shared_ptr<const Document> doc, int32_t node)
    : doc_(std::move(doc)), node_(node), next_child_(doc_->nodes[static_cast<size_t>(node)].first_child) {}

HRESULT DataObject::GetName(LPSTR buffer, LPDWORD length) {
  return CopyName(doc_->nodes[static_cast<size_t>(node_)].name, buffer, length);
}

HRESULT DataObject::GetId(GUID* guid) { return CopyId(doc_->nodes[static_cast<size_t>(node_)], guid); }

HRESULT DataObject::GetData(LPCSTR member, DWORD* size, void** data) {
  if (size == nullptr || data == nullptr) return DXFILEERR_BADVALUE;
  const Node& n = doc_->nodes[static_cast<size_t>(node_)];
  const uint8_t* base = doc_->data.data() + n.data_offset;
  if (member == nullptr) {
    *size = n.data_size;
    *data = n.data_size ? const_cast<uint8_t*>(base) : nullptr;
    return DXFILE_OK;
  }
  const std::vector<Member>& members = n.type->members;
  for (size_t i = 0; i < members.size(); ++i) {
    if (members[i].name != member) continue;
    uint32_t from = doc_->offsets[n.member_offsets + i];
    // A member ends where the next one starts, the last at the end of the object's data: offsets
    // 0, 4 and 16 in 28 bytes give sizes 4, 12 and 12.
    uint32_t to = i + 1 < members.size() ? doc_->offsets[n.member_offsets + i + 1] : n.data_size;
    *size = to - from;
    *data = const_cast<uint8_t*>(base + from);
    return DXFILE_OK;
  }
  return DXFILEERR_BADDATAREFERENCE;
}

HRESULT DataObject::GetType(const GUID** guid) {
  if (guid == nullptr) return DXFILEERR_BADVALUE;
  *guid = &doc_->nodes[static_cast<size_t>(node_)].type->id;
  return DXFILE_OK;
}

HRESULT DataObject::GetNextObject(LPDIRECTXFILEOBJECT* child) {
  if (child == nullptr) return DXFILEERR_BADVALUE;
  *child = nullptr;
  if (next_child_ < 0) return DXFILEERR_NOMOREOBJECTS;
  IDirectXFileObject* o = MakeObject(doc_, next_child_);
  if (o == nullptr) return DXFILEERR_BADALLOC;
  // The position moves only once the object exists, so after DXFILEERR_BADALLOC the same child can
  // be asked for again.
  next_child_ = doc_->nodes[static_cast<size_t>(next_child_)].next_sibling;
  *child = o;
  return DXFILE_OK;
}

HRESULT DataObject::AddDataObject(LPDIRECTXFILEDATA) { return DXFILEERR_NOTDONEYET; }
HRESULT DataObject::AddDataReference(LPCSTR, const GUID*) { return DXFILEERR_NOTDONEYET; }
HRESULT DataObject::AddBinaryObject(LPCSTR, const GUID*, LPCSTR, LPVOID, DWORD) { return DXFILEERR_NOTDONEYET; }

DataReference::DataReference(std::shared_ptr<const Document> doc, int32_t node) : doc_(std::move(doc)), node_(node) {}

HRESULT DataReference::GetName(LPSTR buffer, LPDWORD length) {
  return CopyName(doc_->nodes[static_cast<size_t>(node_)].name, buffer, length);
}

HRESULT DataReference::GetId(GUID* guid) { return CopyId(doc_->nodes[static_cast<size_t>(node_)], guid); }

HRESULT DataReference::Resolve(LPDIRECTXFILEDATA* data) {
  if (data == nullptr) return DXFILEERR_BADVALUE;
  *data = nullptr;
  int32_t target = doc_->nodes[static_cast<size_t>(node_)].target;
  if (target < 0) return DXFILEERR_NOTFOUND;
  // The cast below holds only because target names a data object; for a reference node MakeObject
  // would build a DataReference.
  IDirectXFileObject* o = MakeObject(doc_, target);
  if (o == nullptr) return DXFILEERR_BADALLOC;
  *data = static_cast<DataObject*>(o);
  return DXFILE_OK;
}

}  // namespace platform::dxfile
