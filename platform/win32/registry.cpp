// The registry calls over the hives of registry_store.h.
#include <map>

#include "win32/debug_output.h"
#include "win32/registry_store.h"

namespace platform::win32 {
namespace {

struct OpenKey {
  HKEY hive;
  std::string path;  // as written, segments joined by '\'
  REGSAM access;
};

std::map<uintptr_t, OpenKey>& Keys() {
  static std::map<uintptr_t, OpenKey> keys;
  return keys;
}
uintptr_t g_next_key = 0x60000;

constexpr DWORD kMaxValueBytes = 1 << 20;

bool Predefined(HKEY k) {
  return k == HKEY_CURRENT_USER || k == HKEY_LOCAL_MACHINE || k == HKEY_CLASSES_ROOT || k == HKEY_USERS;
}

// Resolves a key handle; false for an unknown or closed one.
bool Resolve(HKEY key, OpenKey* out) {
  if (Predefined(key)) {
    *out = {key, "", KEY_ALL_ACCESS};
    return true;
  }
  auto it = Keys().find(reinterpret_cast<uintptr_t>(key));
  if (it == Keys().end()) return false;
  *out = it->second;
  return true;
}

std::string Join(const std::string& base, const char* sub) {
  std::string path = base;
  std::string s = sub ? sub : "";
  size_t i = 0;
  while (i <= s.size()) {
    size_t j = s.find('\\', i);
    if (j == std::string::npos) j = s.size();
    if (j > i) {
      if (!path.empty()) path += '\\';
      path += s.substr(i, j - i);
    }
    i = j + 1;
  }
  return path;
}

HKEY NewHandle(const OpenKey& k) {
  auto h = g_next_key;
  g_next_key += 4;
  Keys()[h] = k;
  return reinterpret_cast<HKEY>(h);
}

RegKey* FindKey(RegistryHive* hive, const std::string& path) {
  auto it = hive->keys().find(LowerCase(path));
  if (it != hive->keys().end()) return &it->second;
  return path.empty() ? &hive->keys()[""] : nullptr;
}

}  // namespace
}  // namespace platform::win32

using namespace platform::win32;

LSTATUS WINAPI RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM access, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  OpenKey parent;
  if (!Resolve(key, &parent)) return ERROR_INVALID_HANDLE;
  RegistryHive* hive = HiveFor(parent.hive);
  if (!hive) return ERROR_FILE_NOT_FOUND;
  std::string path = Join(parent.path, subKey);
  if (!FindKey(hive, path)) return ERROR_FILE_NOT_FOUND;
  if (hive->read_only() && (access & (KEY_SET_VALUE | KEY_CREATE_SUB_KEY)) &&
      parent.hive == HKEY_LOCAL_MACHINE)
    return ERROR_ACCESS_DENIED;
  *result = NewHandle({parent.hive, path, access});
  return ERROR_SUCCESS;
}

LSTATUS WINAPI RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM access,
                               LPSECURITY_ATTRIBUTES, PHKEY result, LPDWORD disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  OpenKey parent;
  if (!Resolve(key, &parent)) return ERROR_INVALID_HANDLE;
  RegistryHive* hive = HiveFor(parent.hive);
  if (!hive) return ERROR_ACCESS_DENIED;
  std::string path = Join(parent.path, subKey);
  if (FindKey(hive, path)) {
    if (disposition) *disposition = REG_OPENED_EXISTING_KEY;
    if (hive->read_only() && (access & (KEY_SET_VALUE | KEY_CREATE_SUB_KEY))) return ERROR_ACCESS_DENIED;
    *result = NewHandle({parent.hive, path, access});
    return ERROR_SUCCESS;
  }
  if (hive->read_only()) return ERROR_ACCESS_DENIED;
  // Every missing key along the path is made.
  std::string partial;
  size_t i = 0;
  while (i <= path.size()) {
    size_t j = path.find('\\', i);
    if (j == std::string::npos) j = path.size();
    partial = path.substr(0, j);
    RegKey& k = hive->keys()[LowerCase(partial)];
    if (k.path.empty()) k.path = partial;
    i = j + 1;
  }
  if (!hive->Save()) return ERROR_CANTWRITE;
  if (disposition) *disposition = REG_CREATED_NEW_KEY;
  *result = NewHandle({parent.hive, path, access});
  return ERROR_SUCCESS;
}

LSTATUS WINAPI RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD, LPDWORD type, LPBYTE data,
                                LPDWORD size) {
  OpenKey k;
  if (!Resolve(key, &k)) return ERROR_INVALID_HANDLE;
  if (data && !size) return ERROR_INVALID_PARAMETER;
  RegistryHive* hive = HiveFor(k.hive);
  RegKey* rk = hive ? FindKey(hive, k.path) : nullptr;
  if (!rk) return ERROR_FILE_NOT_FOUND;
  auto it = rk->values.find(LowerCase(valueName ? valueName : ""));
  if (it == rk->values.end()) return ERROR_FILE_NOT_FOUND;
  const RegValue& v = it->second;
  if (type) *type = v.type;
  DWORD stored = static_cast<DWORD>(v.data.size());
  if (!data) {
    if (size) *size = stored;
    return ERROR_SUCCESS;
  }
  if (*size < stored) {
    DebugLine("RegQueryValueExA: \"%s\" holds %u bytes, more than the %u asked for", v.name.c_str(),
              stored, *size);
    *size = stored;
    return ERROR_MORE_DATA;
  }
  std::copy(v.data.begin(), v.data.end(), data);
  *size = stored;
  return ERROR_SUCCESS;
}

LSTATUS WINAPI RegSetValueExA(HKEY key, LPCSTR valueName, DWORD, DWORD type, const BYTE* data,
                              DWORD size) {
  OpenKey k;
  if (!Resolve(key, &k)) return ERROR_INVALID_HANDLE;
  if (!(k.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  RegistryHive* hive = HiveFor(k.hive);
  if (!hive || hive->read_only()) return ERROR_ACCESS_DENIED;
  if ((!data && size) || type > REG_QWORD || size > kMaxValueBytes ||
      (type == REG_DWORD && size != 4) || (type == REG_QWORD && size != 8)) {
    DebugLine("RegSetValueExA: \"%s\" of type %u cannot hold %u bytes", valueName ? valueName : "",
              type, size);
    return ERROR_INVALID_PARAMETER;
  }
  RegKey* rk = FindKey(hive, k.path);
  if (!rk) return ERROR_KEY_DELETED;
  std::string name = valueName ? valueName : "";
  RegValue v{name, type, std::vector<uint8_t>(data, data + size)};
  std::string lower = LowerCase(name);
  auto old = rk->values.find(lower);
  bool had = old != rk->values.end();
  RegValue previous = had ? old->second : RegValue{};
  rk->values[lower] = v;
  if (!hive->Save()) {
    // The stored file stands, and so does what is in memory.
    if (had)
      rk->values[lower] = previous;
    else
      rk->values.erase(lower);
    return ERROR_CANTWRITE;
  }
  return ERROR_SUCCESS;
}

LSTATUS WINAPI RegDeleteValueA(HKEY key, LPCSTR valueName) {
  OpenKey k;
  if (!Resolve(key, &k)) return ERROR_INVALID_HANDLE;
  RegistryHive* hive = HiveFor(k.hive);
  if (!hive || hive->read_only() || !(k.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  RegKey* rk = FindKey(hive, k.path);
  if (!rk) return ERROR_FILE_NOT_FOUND;
  std::string lower = LowerCase(valueName ? valueName : "");
  auto it = rk->values.find(lower);
  if (it == rk->values.end()) return ERROR_FILE_NOT_FOUND;
  RegValue previous = it->second;
  rk->values.erase(it);
  if (!hive->Save()) {
    rk->values[lower] = previous;
    return ERROR_CANTWRITE;
  }
  return ERROR_SUCCESS;
}

LSTATUS WINAPI RegDeleteKeyA(HKEY key, LPCSTR subKey) {
  OpenKey k;
  if (!Resolve(key, &k) || !subKey || !*subKey) return ERROR_INVALID_PARAMETER;
  RegistryHive* hive = HiveFor(k.hive);
  if (!hive || hive->read_only()) return ERROR_ACCESS_DENIED;
  std::string lower = LowerCase(Join(k.path, subKey));
  auto it = hive->keys().find(lower);
  if (it == hive->keys().end()) return ERROR_FILE_NOT_FOUND;
  for (const auto& [p, _] : hive->keys())
    if (p.size() > lower.size() && p.compare(0, lower.size() + 1, lower + "\\") == 0)
      return ERROR_ACCESS_DENIED;  // a key with subkeys stays
  RegKey previous = it->second;
  hive->keys().erase(it);
  if (!hive->Save()) {
    hive->keys()[lower] = previous;
    return ERROR_CANTWRITE;
  }
  return ERROR_SUCCESS;
}

LSTATUS WINAPI RegCloseKey(HKEY key) {
  if (Predefined(key)) return ERROR_SUCCESS;
  return Keys().erase(reinterpret_cast<uintptr_t>(key)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}
