/*
 * Turns a class plus a file name or a block of memory into a COM object and can remember the
 * result. A request is resolved to a path or an address, looked up in the cache, and only on a
 * miss read whole and passed to ReadObject. One mutex guards the search directories, the cache
 * switches and the cache; the private helpers take no lock and rely on their callers holding it.
 * Each cache entry owns one reference, which is released when the entry goes. A search directory
 * affects only requests made after it is set.
 */
#include "dmusic/loader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "dmusic/object_reader.h"

namespace platform::dmusic {
namespace {

// Larger files are refused before they are read.
constexpr size_t kMaxFileBytes = size_t{256} << 20;

// The text form gives std::map an ordering for GUIDs. It is 32 hex digits plus the terminator, 33
// bytes, so the buffer of 40 never truncates.
std::string Key(REFGUID g) {
  char text[40];
  std::snprintf(text, sizeof text, "%08x%04x%04x%02x%02x%02x%02x%02x%02x%02x%02x", static_cast<unsigned>(g.Data1),
                g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5],
                g.Data4[6], g.Data4[7]);
  return text;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A rooted name ignores the directory, and an empty directory leaves the name relative to the
// process's working directory. Both "music" and "music/" with "a.mid" give "music/a.mid".
std::string Join(const std::string& directory, const std::string& name) {
  if (directory.empty() || (!name.empty() && name[0] == '/')) return name;
  return directory.back() == '/' ? directory + name : directory + "/" + name;
}

// DMUS_E_LOADER_FAILEDOPEN exactly when the file cannot be opened and read
// as a file. Only a plain file is opened: a folder has no bytes, and a pipe
// or a device would make the open or the read wait for ever.
HRESULT ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes) {
  if (!IsRegularFile(path)) return DMUS_E_LOADER_FAILEDOPEN;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!f) return DMUS_E_LOADER_FAILEDOPEN;
  if (std::fseek(f.get(), 0, SEEK_END) != 0) return DMUS_E_LOADER_FAILEDOPEN;
  long size = std::ftell(f.get());
  if (size < 0 || std::fseek(f.get(), 0, SEEK_SET) != 0) return DMUS_E_LOADER_FAILEDOPEN;
  // The size is known to be non-negative here, so the cast keeps its value. The test must precede
  // the resize, or a huge file would be allocated first; exactly 256 MiB still passes.
  if (static_cast<unsigned long>(size) > kMaxFileBytes) return E_OUTOFMEMORY;
  bytes->resize(static_cast<size_t>(size));
  // An empty file succeeds with no bytes and skips the read. A short count, as when the file
  // shrinks after it was measured, fails the whole load.
  if (size > 0 && std::fread(bytes->data(), 1, bytes->size(), f.get()) != bytes->size())
    return DMUS_E_LOADER_FAILEDOPEN;
  return S_OK;
}

std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// On false, `out` may hold the part converted so far, so callers must test the result before using
// it.
bool WideToPath(const WCHAR* text, size_t capacity, std::string* out) {
  out->clear();
  for (size_t i = 0; i < capacity; ++i) {
    uint32_t c = text[i];
    if (c == 0) return true;
    if (c >= 0xD800 && c <= 0xDBFF) {
      // A high surrogate needs its low half inside the capacity as well, so this check also keeps
      // the read in bounds.
      if (i + 1 >= capacity || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The increment consumes the second
      // unit, which would otherwise be rejected as a lone low surrogate.
      c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t{text[++i]} - 0xDC00);
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
    if (c == '\\') c = '/';
    if (c < 0x80) {
      out->push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      // U+00E9 becomes C3 A9: the top bits (3) go in the lead byte and the low six (0x29) in the
      // continuation byte.
      out->push_back(static_cast<char>(0xC0 | (c >> 6)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out->push_back(static_cast<char>(0xE0 | (c >> 12)));
      out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out->push_back(static_cast<char>(0xF0 | (c >> 18)));
      out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return false;
}

// Drops only the cache's references; objects that callers also hold live on.
Loader::~Loader() {
  for (Entry& e : cache_) e.object->Release();
}

std::string Loader::DirectoryFor(REFGUID clsid) const {
  auto it = directories_.find(Key(clsid));
  if (it == directories_.end()) it = directories_.find(Key(GUID_DirectMusicAllTypes));
  return it == directories_.end() ? std::string() : it->second;
}

bool Loader::Caching(REFGUID clsid) const {
  return !cache_off_for_all_ && std::find(uncached_.begin(), uncached_.end(), clsid) == uncached_.end();
}

// One comparison serves both kinds of entry: files have null memory and size 0, memory blocks have
// an empty path. Memory is matched by address and length, not by content. The pointer is good only
// until cache_ changes.
Loader::Entry* Loader::Find(REFGUID clsid, const std::string& path, const void* memory, size_t size) {
  for (Entry& e : cache_)
    if (e.clsid == clsid && e.path == path && e.memory == memory && e.size == size) return &e;
  return nullptr;
}

// The full path of a descriptor's file: a file name is looked for in the
// search directory of its class; a full path stands as it is.
HRESULT Loader::Resolve(const DMUS_OBJECTDESC& desc, std::string* path) {
  std::string name;
  if (!WideToPath(desc.wszFileName, DMUS_MAX_FILENAME, &name) || name.empty()) return DMUS_E_LOADER_BADPATH;
  *path = (desc.dwValidData & DMUS_OBJ_FULLPATH) ? name : Join(DirectoryFor(desc.guidClass), name);
  return S_OK;
}

HRESULT Loader::GetObject(LPDMUS_OBJECTDESC pDesc, REFIID riid, LPVOID* ppv) {
  if (!ppv || !pDesc) return E_POINTER;
  *ppv = nullptr;
  if (HRESULT hr = Injected("IDirectMusicLoader8::GetObject"); FAILED(hr)) return hr;
  const DMUS_OBJECTDESC& desc = *pDesc;
  if (desc.dwSize < sizeof(DMUS_OBJECTDESC)) return E_INVALIDARG;
  if (!(desc.dwValidData & DMUS_OBJ_CLASS)) return DMUS_E_LOADER_NOCLASSID;

  // Held through the read and the parse, so a second thread asking for the same file waits and can
  // then find the cached object. The mutex is not recursive: nothing called below may re-enter
  // this loader on the same thread.
  std::lock_guard<std::mutex> lock(mutex_);
  std::string path;
  const void* memory = nullptr;
  size_t size = 0;
  // Memory wins when the descriptor also names a file.
  if (desc.dwValidData & DMUS_OBJ_MEMORY) {
    if (!desc.pbMemData) return E_POINTER;
    if (desc.llMemLength <= 0 || static_cast<ULONGLONG>(desc.llMemLength) > kMaxFileBytes) return E_INVALIDARG;
    memory = desc.pbMemData;
    size = static_cast<size_t>(desc.llMemLength);
  } else if (desc.dwValidData & (DMUS_OBJ_FILENAME | DMUS_OBJ_FULLPATH)) {
    if (HRESULT hr = Resolve(desc, &path); FAILED(hr)) return hr;
  } else if (desc.dwValidData & DMUS_OBJ_STREAM) {
    return E_NOTIMPL;
  } else {
    return DMUS_E_LOADER_NOFILENAME;
  }

  // The lookup does not ask whether caching is on, so entries made before it was turned off are
  // still served. QueryInterface adds the caller's own reference.
  if (Entry* cached = Find(desc.guidClass, path, memory, size)) return cached->object->QueryInterface(riid, ppv);

  std::vector<uint8_t> bytes;
  const uint8_t* data = static_cast<const uint8_t*>(memory);
  if (!memory) {
    if (HRESULT hr = ReadWholeFile(path, &bytes); FAILED(hr)) return hr;
    data = bytes.data();
    size = bytes.size();
  }
  IUnknown* object = nullptr;
  HRESULT hr = ReadObject(desc.guidClass, memory ? std::string() : BaseName(path), data, size, &object);
  if (FAILED(hr)) return hr;
  hr = object->QueryInterface(riid, ppv);
  // The reference from ReadObject either moves into the cache or is released, leaving just the
  // caller's. If the interface was refused, that release gives the object up. A file is stored
  // with size 0, not its real length, because Find is called before the length is known.
  if (SUCCEEDED(hr) && Caching(desc.guidClass))
    cache_.push_back(Entry{desc.guidClass, path, memory, memory ? size : 0, object});
  else
    object->Release();
  return hr;
}

HRESULT Loader::LoadObjectFromFile(REFGUID rguidClassID, REFIID iidInterfaceID, const WCHAR* pwzFilePath,
                                   void** ppObject) {
  if (!ppObject || !pwzFilePath) return E_POINTER;
  *ppObject = nullptr;
  if (HRESULT hr = Injected("IDirectMusicLoader8::LoadObjectFromFile"); FAILED(hr)) return hr;
  DMUS_OBJECTDESC desc = {};
  desc.dwSize = sizeof desc;
  desc.dwValidData = DMUS_OBJ_CLASS | DMUS_OBJ_FILENAME;
  desc.guidClass = rguidClassID;
  size_t n = 0;
  while (n < DMUS_MAX_FILENAME && pwzFilePath[n]) ++n;
  // Stopping here leaves n at most DMUS_MAX_FILENAME - 1, so the copy of n + 1 characters,
  // terminator included, fits wszFileName.
  if (n == DMUS_MAX_FILENAME) return DMUS_E_LOADER_BADPATH;
  std::copy(pwzFilePath, pwzFilePath + n + 1, desc.wszFileName);
  if (pwzFilePath[0] == u'/' || pwzFilePath[0] == u'\\') desc.dwValidData |= DMUS_OBJ_FULLPATH;
  // GetObject takes the mutex itself, so it must not be held here.
  return GetObject(&desc, iidInterfaceID, ppObject);
}

HRESULT Loader::SetSearchDirectory(REFGUID rguidClass, const WCHAR* pwzPath, BOOL fClear) {
  if (!pwzPath) return E_POINTER;
  if (HRESULT hr = Injected("IDirectMusicLoader8::SetSearchDirectory"); FAILED(hr)) return hr;
  std::string path;
  // Everything is checked before the table is touched, so a bad path leaves the earlier directory
  // in force.
  if (!WideToPath(pwzPath, MAX_PATH, &path) || path.empty() || !IsDirectory(path)) return DMUS_E_LOADER_BADPATH;
  std::lock_guard<std::mutex> lock(mutex_);
  // A class seen for the first time gets an empty slot, which cannot equal the non-empty path, so
  // the result is S_OK.
  std::string& slot = directories_[Key(rguidClass)];
  bool same = slot == path;
  slot = path;
  if (rguidClass == GUID_DirectMusicAllTypes) {
    // One directory for every class replaces the classes' own.
    for (auto it = directories_.begin(); it != directories_.end();)
      it = it->first == Key(GUID_DirectMusicAllTypes) ? std::next(it) : directories_.erase(it);
  }
  if (fClear) ClearLocked(rguidClass);
  return same ? S_FALSE : S_OK;
}

HRESULT Loader::ClearCache(REFGUID rguidClass) {
  std::lock_guard<std::mutex> lock(mutex_);
  ClearLocked(rguidClass);
  return S_OK;
}

// The caller holds mutex_; SetSearchDirectory calls this rather than ClearCache, which would lock
// it a second time.
void Loader::ClearLocked(REFGUID rguidClass) {
  for (auto it = cache_.begin(); it != cache_.end();) {
    if (rguidClass == GUID_DirectMusicAllTypes || it->clsid == rguidClass) {
      it->object->Release();
      it = cache_.erase(it);
    } else {
      ++it;
    }
  }
}

HRESULT Loader::EnableCache(REFGUID rguidClass, BOOL fEnable) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Taken before the switches change, since the return value reports whether the call altered
  // anything. Objects already cached stay either way.
  bool was = Caching(rguidClass);
  if (rguidClass == GUID_DirectMusicAllTypes) {
    cache_off_for_all_ = !fEnable;
    uncached_.clear();
  } else {
    // The two tests keep a class in the list at most once, so a single erase is enough to turn it
    // back on.
    auto it = std::find(uncached_.begin(), uncached_.end(), rguidClass);
    if (fEnable && it != uncached_.end()) uncached_.erase(it);
    if (!fEnable && it == uncached_.end()) uncached_.push_back(rguidClass);
  }
  return was == static_cast<bool>(fEnable) ? S_FALSE : S_OK;
}

// Objects that only the cache still holds are let go.
void Loader::CollectGarbage() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = cache_.begin(); it != cache_.end();) {
    it->object->AddRef();
    // Release returns the count that remains, so the AddRef and Release pair reads it without
    // changing it. An object held only here goes 1, 2, 1 and is dropped; one that a caller also
    // holds goes 2, 3, 2 and stays.
    if (it->object->Release() == 1) {
      it->object->Release();
      it = cache_.erase(it);
    } else {
      ++it;
    }
  }
}

HRESULT Loader::ReleaseObjectByUnknown(IUnknown* pObject) {
  if (!pObject) return E_POINTER;
  IUnknown* identity = nullptr;
  // COM promises the same IUnknown pointer for an object whichever interface is asked, so
  // identities can be compared where interface pointers might differ.
  if (FAILED(pObject->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)))) return E_NOINTERFACE;
  identity->Release();
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = cache_.begin(); it != cache_.end(); ++it) {
    IUnknown* held = nullptr;
    if (FAILED(it->object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&held)))) continue;
    // The pointer is only compared afterwards, and the cache's own reference keeps the object
    // alive meanwhile.
    held->Release();
    if (held == identity) {
      it->object->Release();
      cache_.erase(it);
      return S_OK;
    }
  }
  return S_FALSE;
}

HRESULT MakeLoader(REFIID riid, void** out) {
  // Checked before the loader is built, so a failure here creates nothing.
  if (HRESULT hr = Injected("CoCreateInstance(DirectMusicLoader)"); FAILED(hr)) return hr;
  return com::HandOut(new Loader, riid, out);
}

}  // namespace platform::dmusic
