// The registry calls over the hives of registry_store.h.
//
// Values set or deleted through an open key are saved together when that key
// is flushed or closed, or when the process exits (std::exit or a return from
// main): a program that writes a pair of values through one key, as the game
// does its window size, finds both or neither in the file after a kill.
// Creating and deleting keys, and values set on a hive's root handle, are
// saved at once.
#include <cstdlib>
#include <map>
#include <vector>

#include "win32/debug_output.h"
#include "win32/registry_store.h"

namespace platform::win32 {
namespace {

struct OpenKey {
  HKEY hive;
  std::string path;  // as written, segments joined by '\'
  REGSAM access;
  std::vector<RegChange> pending;  // made through this key, not yet saved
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
    *out = {key, "", KEY_ALL_ACCESS, {}};
    return true;
  }
  auto it = Keys().find(reinterpret_cast<uintptr_t>(key));
  if (it == Keys().end()) return false;
  *out = {it->second.hive, it->second.path, it->second.access, {}};
  return true;
}

// Saves a group of changes already made in memory; when the file cannot take
// them, memory goes back to what the file holds.
LSTATUS SaveTogether(RegistryHive* hive, const std::vector<RegChange>& changes) {
  if (changes.empty() || hive->Save(changes)) return ERROR_SUCCESS;
  hive->Revert(changes);
  return ERROR_CANTWRITE;
}

// A value change: kept with its key until the key is flushed or closed, or
// saved at once when made on a hive's root handle.
LSTATUS Change(HKEY key, RegistryHive* hive, RegChange change) {
  auto it = Keys().find(reinterpret_cast<uintptr_t>(key));
  if (it == Keys().end()) return SaveTogether(hive, {change});
  it->second.pending.push_back(std::move(change));
  return ERROR_SUCCESS;
}

LSTATUS Flush(OpenKey& k) {
  std::vector<RegChange> changes = std::move(k.pending);
  k.pending.clear();
  RegistryHive* hive = changes.empty() ? nullptr : HiveFor(k.hive);
  return hive ? SaveTogether(hive, changes) : ERROR_SUCCESS;
}

// At exit, what the keys still open hold is saved, one key at a time.
void FlushAllAtExit() {
  for (auto& [handle, k] : Keys()) Flush(k);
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
  // Registered after the key table exists, so it runs before the table goes.
  static const bool flush_at_exit = (Keys(), std::atexit(FlushAllAtExit) == 0);
  (void)flush_at_exit;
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

void DropPendingRegistryChanges() {
  for (auto& [handle, k] : Keys()) k.pending.clear();
}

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
  *result = NewHandle({parent.hive, path, access, {}});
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
    *result = NewHandle({parent.hive, path, access, {}});
    return ERROR_SUCCESS;
  }
  if (hive->read_only()) return ERROR_ACCESS_DENIED;
  // Every missing key along the path is made.
  std::vector<RegChange> made;
  size_t i = 0;
  while (i <= path.size()) {
    size_t j = path.find('\\', i);
    if (j == std::string::npos) j = path.size();
    std::string partial = path.substr(0, j);
    RegKey& k = hive->keys()[LowerCase(partial)];
    if (k.path.empty()) {
      k.path = partial;
      made.push_back({RegChange::kCreateKey, partial, {}});
    }
    i = j + 1;
  }
  if (LSTATUS saved = SaveTogether(hive, made); saved != ERROR_SUCCESS) return saved;
  if (disposition) *disposition = REG_CREATED_NEW_KEY;
  *result = NewHandle({parent.hive, path, access, {}});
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
  rk->values[LowerCase(name)] = v;
  return Change(key, hive, {RegChange::kSetValue, rk->path, v});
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
  RegValue gone{it->second.name, REG_NONE, {}};
  rk->values.erase(it);
  return Change(key, hive, {RegChange::kDeleteValue, rk->path, gone});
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
  std::string path = it->second.path;
  hive->keys().erase(it);
  return SaveTogether(hive, {{RegChange::kDeleteKey, path, {}}});
}

LSTATUS WINAPI RegFlushKey(HKEY key) {
  if (Predefined(key)) return ERROR_SUCCESS;
  auto it = Keys().find(reinterpret_cast<uintptr_t>(key));
  return it == Keys().end() ? ERROR_INVALID_HANDLE : Flush(it->second);
}

LSTATUS WINAPI RegCloseKey(HKEY key) {
  if (Predefined(key)) return ERROR_SUCCESS;
  auto it = Keys().find(reinterpret_cast<uintptr_t>(key));
  if (it == Keys().end()) return ERROR_INVALID_HANDLE;
  // The key is closed whether or not its changes could be saved.
  LSTATUS saved = Flush(it->second);
  Keys().erase(it);
  return saved;
}
