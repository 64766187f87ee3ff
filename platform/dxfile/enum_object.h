// The enumerator over a read document's top-level data objects.
#pragma once

#include <memory>

#include "com/com_object.h"
#include "dxfile/document.h"
#include "platform/dxfile.h"

namespace platform::dxfile {

// Shares the document with the objects it hands out, so they stay usable after the enumerator is
// released.
class EnumObject final : public com::Object<IDirectXFileEnumObject, IID_IDirectXFileEnumObject> {
 public:
  explicit EnumObject(std::shared_ptr<const Document> doc);

  HRESULT GetNextDataObject(LPDIRECTXFILEDATA* data) override;
  HRESULT GetDataObjectById(REFGUID id, LPDIRECTXFILEDATA* data) override;
  HRESULT GetDataObjectByName(LPCSTR name, LPDIRECTXFILEDATA* data) override;

 private:
  ~EnumObject() override = default;
  HRESULT Hand(int32_t node, LPDIRECTXFILEDATA* data);

  std::shared_ptr<const Document> doc_;
  // Index of the node the walk returns next, negative once it is done; the searches don't touch
  // it.
  int32_t next_;
};

}  // namespace platform::dxfile
