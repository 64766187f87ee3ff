// The file object: the templates registered on it, and enumerators over
// files read whole from a path, a resource or memory.
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "com/com_object.h"
#include "dxfile/document.h"
#include "dxfile/enum_object.h"
#include "platform/dxfile.h"

namespace platform::dxfile {
namespace {

// CreateEnumObject finds the bytes, has ReadDocument parse them against the registered templates
// and wraps the result in an enumerator. The template set is never edited in place:
// RegisterTemplates swaps in a new one, so a set that others still share can't change under them.
class FileObject final : public com::Object<IDirectXFile, IID_IDirectXFile> {
 public:
  FileObject() : templates_(std::make_shared<const TemplateSet>()) {}

  HRESULT CreateEnumObject(LPVOID source, DXFILELOADOPTIONS options, LPDIRECTXFILEENUMOBJECT* out) override {
    if (out == nullptr || source == nullptr) return DXFILEERR_BADVALUE;
    *out = nullptr;
    try {
      // Filled only when reading from a path; the other sources are read where they lie. It is
      // gone when this call returns, so the document can't keep pointers into it.
      std::vector<uint8_t> file;
      const uint8_t* bytes = nullptr;
      size_t size = 0;
      // Only the low four bits choose the source; higher ones are ignored.
      switch (options & 0xF) {
        case DXFILELOAD_FROMFILE: {
          if (HRESULT hr = ReadFile(static_cast<LPCSTR>(source), &file); FAILED(hr)) return hr;
          bytes = file.data();
          size = file.size();
          break;
        }
        case DXFILELOAD_FROMRESOURCE: {
          auto* r = static_cast<const DXFILELOADRESOURCE*>(source);
          if (r->lpName == nullptr || r->lpType == nullptr) return DXFILEERR_BADVALUE;
          HRSRC found = FindResourceA(r->hModule, r->lpName, r->lpType);
          // A resource that isn't found and one that won't load both end up as null bytes, so the
          // one test below covers both.
          HGLOBAL loaded = found ? LoadResource(r->hModule, found) : nullptr;
          bytes = loaded ? static_cast<const uint8_t*>(LockResource(loaded)) : nullptr;
          if (bytes == nullptr) return DXFILEERR_RESOURCENOTFOUND;
          size = SizeofResource(r->hModule, found);
          break;
        }
        case DXFILELOAD_FROMMEMORY: {
          auto* m = static_cast<const DXFILELOADMEMORY*>(source);
          // A null pointer is refused only with a nonzero size; an empty block goes on to
          // ReadDocument.
          if (m->lpMemory == nullptr && m->dSize > 0) return DXFILEERR_BADVALUE;
          bytes = static_cast<const uint8_t*>(m->lpMemory);
          size = m->dSize;
          break;
        }
        default:
          return DXFILEERR_NOTDONEYET;
      }
      // ReadFile has applied this limit already; here it catches resources and memory blocks.
      if (size > kMaxFileBytes) return DXFILEERR_BADFILE;
      std::shared_ptr<const Document> doc;
      if (HRESULT hr = ReadDocument(bytes, size, templates_, &doc); FAILED(hr)) return hr;
      *out = new EnumObject(std::move(doc));
      return DXFILE_OK;
    } catch (const std::bad_alloc&) {
      return DXFILEERR_BADALLOC;
    }
  }

  HRESULT CreateSaveObject(LPCSTR, DXFILEFORMAT, LPDIRECTXFILESAVEOBJECT* out) override {
    if (out) *out = nullptr;
    return DXFILEERR_NOTDONEYET;
  }

  HRESULT RegisterTemplates(LPVOID data, DWORD size) override {
    if (data == nullptr) return DXFILEERR_BADVALUE;
    std::shared_ptr<const TemplateSet> more;
    if (HRESULT hr = ReadTemplates(static_cast<const uint8_t*>(data), size, templates_, &more); FAILED(hr))
      return hr;
    // Reached only on success, so a faulty block leaves the earlier templates as they were.
    templates_ = std::move(more);
    return DXFILE_OK;
  }

 private:
  ~FileObject() override = default;

  // The whole file; a '\' in the name counts as '/'.
  static HRESULT ReadFile(LPCSTR name, std::vector<uint8_t>* out) {
    std::string path(name);
    for (char& c : path)
      if (c == '\\') c = '/';
    // Opening at the end lets tellg give the size, which is why seekg must go back to 0 before the
    // read.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return DXFILEERR_FILENOTFOUND;
    std::streamoff size = in.tellg();
    if (size < 0) return DXFILEERR_FILENOTFOUND;
    // Tested before resize, so an oversized file never causes the allocation.
    if (static_cast<uint64_t>(size) > kMaxFileBytes) return DXFILEERR_BADFILE;
    out->resize(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(out->data()), size)) return DXFILEERR_BADFILE;
    return DXFILE_OK;
  }

  std::shared_ptr<const TemplateSet> templates_;
};

}  // namespace
}  // namespace platform::dxfile

HRESULT DirectXFileCreate(LPDIRECTXFILE* file) {
  if (file == nullptr) return DXFILEERR_BADVALUE;
  *file = nullptr;
  // The catch also covers the empty template set that FileObject's constructor allocates; *file is
  // then still null.
  try {
    *file = new platform::dxfile::FileObject();
  } catch (const std::bad_alloc&) {
    return DXFILEERR_BADALLOC;
  }
  return DXFILE_OK;
}
