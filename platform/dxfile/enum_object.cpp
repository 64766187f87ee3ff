/*
 * Hands out a document's data objects, either by walking the top-level siblings or by searching
 * the node array. A search also finds nested objects, returns the first match in array order and
 * doesn't move the walk.
 */
#include "dxfile/enum_object.h"

#include <cstring>

#include "dxfile/data_object.h"

namespace platform::dxfile {

EnumObject::EnumObject(std::shared_ptr<const Document> doc) : doc_(std::move(doc)), next_(doc_->first_top) {}

// The node must be a data object, as the cast is unchecked.
HRESULT EnumObject::Hand(int32_t node, LPDIRECTXFILEDATA* data) {
  IDirectXFileObject* o = MakeObject(doc_, node);
  if (o == nullptr) return DXFILEERR_BADALLOC;
  *data = static_cast<DataObject*>(o);
  return DXFILE_OK;
}

HRESULT EnumObject::GetNextDataObject(LPDIRECTXFILEDATA* data) {
  if (data == nullptr) return DXFILEERR_BADVALUE;
  *data = nullptr;
  if (next_ < 0) return DXFILEERR_NOMOREOBJECTS;
  HRESULT hr = Hand(next_, data);
  // A failed Hand leaves next_ in place, so the next call tries the same object.
  if (SUCCEEDED(hr)) next_ = doc_->nodes[static_cast<size_t>(next_)].next_sibling;
  return hr;
}

HRESULT EnumObject::GetDataObjectById(REFGUID id, LPDIRECTXFILEDATA* data) {
  if (data == nullptr) return DXFILEERR_BADVALUE;
  *data = nullptr;
  for (size_t i = 0; i < doc_->nodes.size(); ++i) {
    const Node& n = doc_->nodes[i];
    // References are passed over because their id is that of the object they refer to.
    if (n.kind == Node::Kind::kData && n.has_id && n.id == id) return Hand(static_cast<int32_t>(i), data);
  }
  return DXFILEERR_NOTFOUND;
}

HRESULT EnumObject::GetDataObjectByName(LPCSTR name, LPDIRECTXFILEDATA* data) {
  if (data == nullptr || name == nullptr) return DXFILEERR_BADVALUE;
  *data = nullptr;
  for (size_t i = 0; i < doc_->nodes.size(); ++i) {
    const Node& n = doc_->nodes[i];
    if (n.kind == Node::Kind::kData && n.name == name) return Hand(static_cast<int32_t>(i), data);
  }
  return DXFILEERR_NOTFOUND;
}

}  // namespace platform::dxfile
