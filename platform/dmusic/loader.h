// The loader: finds files in its search directory, reads segments from RIFF
// WAVE sounds and Standard MIDI Files (on disk or in memory), hands other
// content to the reader the hooks name, and keeps what it loaded in a cache
// until it is released from it.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "com/com_object.h"
#include "dmusic/hooks.h"

namespace platform::dmusic {

class Loader final : public com::Object<IDirectMusicLoader8, IID_IDirectMusicLoader, IID_IDirectMusicLoader8>,
                     Counted<&LiveCounts::loaders> {
 public:
  Loader() = default;
  ~Loader() override;

  HRESULT GetObject(LPDMUS_OBJECTDESC pDesc, REFIID riid, LPVOID* ppv) override;
  HRESULT SetSearchDirectory(REFGUID rguidClass, const WCHAR* pwzPath, BOOL fClear) override;
  HRESULT ClearCache(REFGUID rguidClass) override;
  HRESULT EnableCache(REFGUID rguidClass, BOOL fEnable) override;
  void CollectGarbage() override;
  HRESULT ReleaseObjectByUnknown(IUnknown* pObject) override;
  HRESULT LoadObjectFromFile(REFGUID rguidClassID, REFIID iidInterfaceID, const WCHAR* pwzFilePath,
                             void** ppObject) override;

 private:
  struct Entry {
    GUID clsid;
    std::string path;         // a file's full path, or empty
    const void* memory;       // memory's address, or null
    size_t size;
    IUnknown* object;         // the cache's reference
  };

  HRESULT Resolve(const DMUS_OBJECTDESC& desc, std::string* path);
  std::string DirectoryFor(REFGUID clsid) const;
  bool Caching(REFGUID clsid) const;
  void ClearLocked(REFGUID clsid);
  Entry* Find(REFGUID clsid, const std::string& path, const void* memory, size_t size);

  std::mutex mutex_;
  std::map<std::string, std::string> directories_;  // by class (its text); the all-types key for all
  std::vector<GUID> uncached_;                        // classes with the cache off
  bool cache_off_for_all_ = false;
  std::vector<Entry> cache_;
};

// UTF-16 to UTF-8, with '\' turned into '/'. False for text that is not
// terminated within `capacity` characters or is not valid UTF-16.
bool WideToPath(const WCHAR* text, size_t capacity, std::string* out);

}  // namespace platform::dmusic
