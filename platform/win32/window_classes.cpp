// Window classes: registered by name (case-blind) or by atom number, and
// found again when a window of the class is made.
#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "win32/window_state.h"

namespace {

using platform::win32::WindowClass;

std::map<std::string, std::shared_ptr<WindowClass>>& Classes() {
  static std::map<std::string, std::shared_ptr<WindowClass>> classes;
  return classes;
}

std::string ClassKey(LPCSTR name) {
  // A class given by number has no string to read: the pointer's value itself is the number, so 5
  // becomes the key "#5". Real names are copied and lowercased, which makes "Edit" and "EDIT" one
  // key.
  if (IS_INTRESOURCE(name)) return "#" + std::to_string(reinterpret_cast<uintptr_t>(name));
  std::string key(name);
  std::transform(key.begin(), key.end(), key.begin(), ::tolower);
  return key;
}

}  // namespace

ATOM WINAPI RegisterClassA(const WNDCLASSA* wc) {
  if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string key = ClassKey(wc->lpszClassName);
  // Compared by key, so a name that differs from a registered one only in case counts as taken,
  // and the earlier class stays as it was.
  if (Classes().count(key)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  auto cls = std::make_shared<WindowClass>();
  cls->name = IS_INTRESOURCE(wc->lpszClassName) ? key : wc->lpszClassName;
  cls->style = wc->style;
  cls->proc = wc->lpfnWndProc;
  cls->instance = wc->hInstance;
  cls->icon = wc->hIcon;
  cls->cursor = wc->hCursor;
  cls->background = wc->hbrBackground;
  Classes()[key] = cls;
  static ATOM next_atom = 0xC000;
  return next_atom++;
}

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* wc) {
  if (!wc) return 0;
  // Filled by position in WNDCLASSA's field order; the size field and the small icon have no place
  // there and are dropped.
  WNDCLASSA a = {wc->style, wc->lpfnWndProc, wc->cbClsExtra, wc->cbWndExtra, wc->hInstance,
                 wc->hIcon, wc->hCursor, wc->hbrBackground, wc->lpszMenuName, wc->lpszClassName};
  return RegisterClassA(&a);
}

BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE) {
  if (!className) return FALSE;
  // Only the map's reference goes. Windows made from the class hold their own shared pointer and
  // keep using it.
  return Classes().erase(ClassKey(className)) ? TRUE : FALSE;
}

std::shared_ptr<WindowClass> platform::win32::FindClass(LPCSTR name) {
  if (!name) return nullptr;
  auto it = Classes().find(ClassKey(name));
  return it == Classes().end() ? nullptr : it->second;
}
