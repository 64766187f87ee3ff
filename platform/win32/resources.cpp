// The program's own resources, and icons and cursors made from them.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "win32/debug_output.h"
#include "win32/resource_state.h"

namespace platform::win32 {
namespace {

// Built on first use, so registration also works during static initialization. An HRSRC is the
// address of an element here, and adding resources can move the elements, so registration has to
// be finished before handles are given out.
std::vector<rc::Resource>& Table() {
  static std::vector<rc::Resource> table;
  return table;
}

// An integer name is a number in a pointer's place and must not be read as text, so it matches
// only the same integer and never a string.
bool SameName(LPCSTR a, LPCSTR b) {
  if (IS_INTRESOURCE(a) || IS_INTRESOURCE(b)) return a == b;
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
      return false;
  // The loop stops at the first terminator; the names are equal only if both ended there.
  return *a == *b;
}

// "#101" names the integer resource 101.
LPCSTR Normalise(LPCSTR name) {
  // "#101" has to become an integer here because SameName would not match the string with the
  // integer 101.
  if (!IS_INTRESOURCE(name) && name[0] == '#') return MAKEINTRESOURCEA(std::atoi(name + 1));
  return name;
}

std::string Describe(LPCSTR name) {
  if (IS_INTRESOURCE(name)) return "#" + std::to_string(reinterpret_cast<uintptr_t>(name));
  return std::string("\"") + name + "\"";
}

// The arrow cursor: 32 x 32, hot spot at the tip; black outline, white body.
uint32_t g_arrow_pixels[32 * 32];
// Not in Icons(), so RemoveIconImage cannot find it and the arrow outlives any DestroyIcon.
IconImage g_arrow = {32, 32, g_arrow_pixels, 0, 0};

void MakeArrow() {
  static bool made = false;
  if (made) return;
  made = true;
  // Rows of the arrow: '#' outline, '.' body.
  static const char* kRows[] = {
      "#",           "##",          "#.#",         "#..#",        "#...#",
      "#....#",      "#.....#",     "#......#",    "#.......#",   "#........#",
      "#.........#", "#......#####", "#...#..#",   "#..##..#",    "#.#  #..#",
      "##   #..#",   "#     #..#",  "      #..#",  "       ##",
  };
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      // Pixels are ARGB, and 0 is fully transparent. Row 2, "#.#", gives black, white, black and
      // then 29 transparent pixels.
      uint32_t px = 0;
      if (y < static_cast<int>(sizeof kRows / sizeof kRows[0]) &&
          x < static_cast<int>(std::strlen(kRows[y]))) {
        char c = kRows[y][x];
        px = c == '#' ? 0xFF000000u : c == '.' ? 0xFFFFFFFFu : 0;
      }
      g_arrow_pixels[y * 32 + x] = px;
    }
}

// Owns the images by handle value. Each is allocated separately, so a pointer from FindIconImage
// stays valid while others are added, until its own handle is removed.
std::map<uintptr_t, std::unique_ptr<IconImage>>& Icons() {
  static std::map<uintptr_t, std::unique_ptr<IconImage>> icons;
  return icons;
}

// Lies below 0x10000, where AddIconImage starts counting, so the two cannot meet.
constexpr uintptr_t kArrowHandle = 0x7F00;

}  // namespace

// Searches in order of registration, so the first of two resources with the same type and name
// wins.
const rc::Resource* FindModuleResource(LPCSTR name, LPCSTR type) {
  if (!name || !type) return nullptr;
  name = Normalise(name);
  type = Normalise(type);
  for (const auto& r : Table())
    if (SameName(r.type, type) && SameName(r.name, name)) return &r;
  return nullptr;
}

const IconImage* FindIconImage(HICON icon) {
  auto h = reinterpret_cast<uintptr_t>(icon);
  if (h == kArrowHandle) {
    MakeArrow();
    return &g_arrow;
  }
  auto it = Icons().find(h);
  return it == Icons().end() ? nullptr : it->second.get();
}

// The image must not be null. The first handle is 0x10002, and numbers are not reused after
// removal. Setting made is what allows RemoveIconImage to take the image out again.
HICON AddIconImage(std::unique_ptr<IconImage> image) {
  static uintptr_t next = 0x10000;  // even, apart from the arrow and the resources' odd handles
  next += 2;
  image->made = true;
  Icons()[next] = std::move(image);
  return reinterpret_cast<HICON>(next);
}

bool RemoveIconImage(HICON icon) {
  auto it = Icons().find(reinterpret_cast<uintptr_t>(icon));
  // Icons cached by LoadIconA have made false and are refused, since their handle is shared by
  // everyone who loaded the same resource.
  if (it == Icons().end() || !it->second->made) return false;
  Icons().erase(it);
  return true;
}

}  // namespace platform::win32

// Copies the descriptions but not the data they point to, which has to live as long as the
// resources are in use.
void rc::RegisterModuleResources(const Resource* resources, int count) {
  for (int i = 0; i < count; ++i) platform::win32::Table().push_back(resources[i]);
}

using namespace platform::win32;

namespace {
bool IsOwnModule(HMODULE module) { return !module || module == GetModuleHandleA(nullptr); }
}  // namespace

HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName) {
  // Only the address matters: it is a unique, non-null value to stand for the program's module. A
  // module asked for by name is not found.
  static char self;
  if (moduleName) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<HMODULE>(&self);
}

DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
  if (!IsOwnModule(module) || !fileName || size == 0) return 0;
  char path[4096];
  // readlink adds no terminator, so one byte is kept back for it.
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n < 0) return 0;
  path[n] = 0;
  lstrcpynA(fileName, path, static_cast<int>(size));
  // At n == size the terminator has no room either. A 12-character path with size 8 gives 7
  // characters and a terminator, and returns 8.
  if (static_cast<DWORD>(n) >= size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  return static_cast<DWORD>(n);
}

HRSRC WINAPI FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
  const rc::Resource* r = IsOwnModule(module) ? FindModuleResource(name, type) : nullptr;
  if (!r) {
    if (name && type)
      DebugLine("FindResourceA: no resource %s of type %s", Describe(name).c_str(),
                Describe(type).c_str());
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<HRSRC>(const_cast<rc::Resource*>(r));
}

namespace {
// Compares the handle with the address of each entry and does not read through it, so an unknown
// handle gives null.
const rc::Resource* AsResource(HRSRC r) {
  for (const auto& e : Table())
    if (reinterpret_cast<HRSRC>(const_cast<rc::Resource*>(&e)) == r) return &e;
  return nullptr;
}
}  // namespace

// The handle is the address of the compiled-in data itself. That is why LockResource can return it
// unchanged and FreeResource has nothing to release.
HGLOBAL WINAPI LoadResource(HMODULE, HRSRC resource) {
  const rc::Resource* r = AsResource(resource);
  if (!r) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  return const_cast<void*>(r->data);
}

LPVOID WINAPI LockResource(HGLOBAL data) { return data; }

DWORD WINAPI SizeofResource(HMODULE, HRSRC resource) {
  const rc::Resource* r = AsResource(resource);
  return r ? r->size : 0;
}

BOOL WINAPI FreeResource(HGLOBAL) { return FALSE; }

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name) {
  // Without an instance, each integer name gives the arrow, whichever cursor was asked for.
  if (!instance && IS_INTRESOURCE(name)) return reinterpret_cast<HCURSOR>(kArrowHandle);
  DebugLine("LoadCursorA: no cursor %s", name ? Describe(name).c_str() : "NULL");
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}

HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name) {
  if (!name) return nullptr;
  if (!instance) return reinterpret_cast<HICON>(kArrowHandle);
  const rc::Resource* r = FindModuleResource(name, RT_GROUP_ICON);
  if (!r || !r->data) {
    DebugLine("LoadIconA: no icon %s", Describe(name).c_str());
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  // Entries are aligned, so the lowest bit of their address is free. Setting it makes the handle
  // odd, apart from the even ones of AddIconImage, and the same resource gets the same handle each
  // time.
  auto handle = reinterpret_cast<uintptr_t>(r) | 1;
  if (!Icons().count(handle)) {
    const auto* icon = static_cast<const rc::Icon*>(r->data);
    // The pixels are not copied; argb points at the resource's own.
    Icons()[handle] = std::make_unique<IconImage>(IconImage{icon->width, icon->height, icon->argb});
  }
  return reinterpret_cast<HICON>(handle);
}

BOOL WINAPI DestroyIcon(HICON icon) {
  // The result is ignored: the arrow and resource icons are shared and stay, and destroying them
  // still reports success.
  RemoveIconImage(icon);
  return TRUE;
}
BOOL WINAPI DestroyCursor(HCURSOR cursor) {
  RemoveIconImage(cursor);
  return TRUE;
}
