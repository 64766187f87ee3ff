/*
 * Turns a media name into a path that opens. FindMediaFile tries each candidate by opening it and
 * fills dst from the first that works. The registry folder is built in the shared buffer
 * g_szMediaPath, so each successful lookup overwrites what an earlier returned pointer shows.
 */
#include "shell/media_search.h"

#include <cstdio>
#include <cstring>

char g_szMediaPath[kMediaPathCapacity];

namespace {

const char kNoMediaPath[] = "";
const char kMediaSuffix[] = "\\Media\\";

// The file must open for reading, not merely exist: one that another process holds without read
// sharing counts as not found, and so does a directory.
bool Opens(const char* path) {
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

// Copies src into dst when it fits; false (dst untouched) when it does not.
bool CopyIfFits(char* dst, const char* src) {
  size_t length = std::strlen(src);
  if (length >= kMediaPathCapacity) return false;
  std::memcpy(dst, src, length + 1);
  return true;
}

}  // namespace

const char* GetMediaSearchPath() {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Graphics SDK", 0, KEY_READ, &key) != ERROR_SUCCESS)
    return kNoMediaPath;
  DWORD type = 0;
  DWORD size = kMediaPathCapacity;
  LONG result = RegQueryValueExA(key, "SDK Samples Path", nullptr, &type,
                                 reinterpret_cast<BYTE*>(g_szMediaPath), &size);
  RegCloseKey(key);
  if (result != ERROR_SUCCESS) return kNoMediaPath;
  // The stored value need not be terminated.
  if (size < kMediaPathCapacity) g_szMediaPath[size] = '\0';
  g_szMediaPath[kMediaPathCapacity - 1] = '\0';
  size_t length = std::strlen(g_szMediaPath);
  // The suffix takes 8 bytes with its terminator, so a folder of up to 252 characters fits in the
  // 260 of MAX_PATH.
  if (length + sizeof(kMediaSuffix) > kMediaPathCapacity) return kNoMediaPath;
  std::memcpy(g_szMediaPath + length, kMediaSuffix, sizeof(kMediaSuffix));
  return g_szMediaPath;
}

HRESULT FindMediaFile(char* dst, const char* name) {
  if (name == nullptr || dst == nullptr) return E_INVALIDARG;

  char fullPath[1024];
  char* filePart = nullptr;
  DWORD length = GetFullPathNameA(name, sizeof(fullPath), fullPath, &filePart);
  // When the buffer is too small the call returns the size it needs, so a length at or above the
  // buffer size means the path was not written whole.
  if (length == 0 || length >= sizeof(fullPath)) return E_FAIL;

  if (Opens(fullPath) && CopyIfFits(dst, fullPath)) return S_OK;

  // A name that ends in a separator has no file part: then the full path is
  // the only candidate.
  if (filePart != nullptr && *filePart != '\0') {
    if (Opens(filePart) && CopyIfFits(dst, filePart)) return S_OK;
    char inMedia[kMediaPathCapacity];
    // snprintf returns the length it wanted, which exposes a cut path below. With no registered
    // folder this is just the bare file name again.
    int written = std::snprintf(inMedia, sizeof(inMedia), "%s%s", GetMediaSearchPath(), filePart);
    if (written > 0 && static_cast<DWORD>(written) < kMediaPathCapacity && Opens(inMedia)) {
      std::memcpy(dst, inMedia, static_cast<size_t>(written) + 1);
      return S_OK;
    }
  }

  std::snprintf(dst, kMediaPathCapacity, "%s", name);
  return E_FAIL;
}
