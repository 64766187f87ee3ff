// The interface objects over a read document: a data object, a reference.
// Each holds the document, so the data it hands out lives as long as the
// object does, whatever else was released.
#pragma once

#include <memory>

#include "com/com_object.h"
#include "dxfile/document.h"
#include "platform/dxfile.h"

namespace platform::dxfile {

class DataObject final : public com::Object<IDirectXFileData, IID_IDirectXFileObject, IID_IDirectXFileData> {
 public:
  DataObject(std::shared_ptr<const Document> doc, int32_t node);

  HRESULT GetName(LPSTR buffer, LPDWORD length) override;
  HRESULT GetId(GUID* guid) override;
  HRESULT GetData(LPCSTR member, DWORD* size, void** data) override;
  HRESULT GetType(const GUID** guid) override;
  HRESULT GetNextObject(LPDIRECTXFILEOBJECT* child) override;
  HRESULT AddDataObject(LPDIRECTXFILEDATA) override;
  HRESULT AddDataReference(LPCSTR, const GUID*) override;
  HRESULT AddBinaryObject(LPCSTR, const GUID*, LPCSTR, LPVOID, DWORD) override;

 private:
  ~DataObject() override = default;

  std::shared_ptr<const Document> doc_;
  int32_t node_;
  int32_t next_child_;
};

class DataReference final
    : public com::Object<IDirectXFileDataReference, IID_IDirectXFileObject, IID_IDirectXFileDataReference> {
 public:
  DataReference(std::shared_ptr<const Document> doc, int32_t node);

  HRESULT GetName(LPSTR buffer, LPDWORD length) override;
  HRESULT GetId(GUID* guid) override;
  HRESULT Resolve(LPDIRECTXFILEDATA* data) override;

 private:
  ~DataReference() override = default;

  std::shared_ptr<const Document> doc_;
  int32_t node_;
};

// A new object for node (a data object or a reference), with one reference;
// null when memory runs out.
IDirectXFileObject* MakeObject(const std::shared_ptr<const Document>& doc, int32_t node);

}  // namespace platform::dxfile
