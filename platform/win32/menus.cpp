// Menus: loaded from the program's resources or built by calls, attached to
// windows as their menu bar, and tracked modally.
#include <map>
#include <memory>

#include "win32/debug_output.h"
#include "win32/menu_state.h"
#include "win32/message_queue.h"
#include "win32/resource_state.h"

namespace platform::win32 {
namespace {

// Keyed by the handle's numeric value. The map owns the menus, and adding one does not move the
// others, so a Menu pointer stays good until that menu is destroyed.
std::map<uintptr_t, std::unique_ptr<Menu>>& Menus() {
  static std::map<uintptr_t, std::unique_ptr<Menu>> menus;
  return menus;
}
// Handles count upwards and are not reused after DestroyMenu, so a stale handle fails its lookup
// instead of naming a newer menu.
uintptr_t g_next_menu = 0x20000;

// Set from the testing layer's start-up, so not a plain global.
PopupChooser& Chooser() {
  static PopupChooser chooser;
  return chooser;
}

HMENU NewMenu(bool popup) {
  HMENU h = reinterpret_cast<HMENU>(g_next_menu);
  g_next_menu += 4;
  auto m = std::make_unique<Menu>();
  m->popup = popup;
  Menus()[reinterpret_cast<uintptr_t>(h)] = std::move(m);
  return h;
}

// Builds one level of a menu template; returns the index after it.
size_t BuildLevel(HMENU into, const rc::MenuItem* items, size_t count, size_t i) {
  while (i < count) {
    // The index moves on before the item is handled, so for a popup it already stands at its first
    // child.
    const rc::MenuItem& src = items[i++];
    MenuItem item;
    // MF_END only marks the template's structure and is dropped from the stored flags; the test at
    // the end of the loop reads it from src.
    item.flags = src.flags & ~(MF_END | MF_POPUP);
    item.id = src.id;
    item.text = src.text ? src.text : "";
    if (src.flags & MF_POPUP) {
      item.flags |= MF_POPUP;
      item.submenu = NewMenu(true);
      // The children follow their popup directly in the array. For File (popup), Open, Exit (end),
      // Help (end), the inner call takes Open and Exit and returns 3, so this level goes on with
      // Help.
      i = BuildLevel(item.submenu, items, count, i);
    } else if (!src.text || (src.id == 0 && item.text.empty())) {
      item.flags |= MF_SEPARATOR;
    }
    FindMenu(into)->items.push_back(item);
    // An end mark on a popup closes the level that holds the popup, so it is tested after the
    // children have been consumed.
    if (src.flags & MF_END) break;
  }
  return i;
}

// By position, this menu alone is searched. By command, the whole tree is searched depth first and
// the first match wins; a popup is not matched by id, but its items are. The pointer is good until
// that menu's items change or it is destroyed.
const MenuItem* FindItem(HMENU menu, UINT item, UINT flags) {
  Menu* m = FindMenu(menu);
  if (!m) return nullptr;
  if (flags & MF_BYPOSITION) return item < m->items.size() ? &m->items[item] : nullptr;
  for (const auto& it : m->items) {
    if (!(it.flags & MF_POPUP) && it.id == item) return &it;
    if (it.submenu)
      if (const MenuItem* found = FindItem(it.submenu, item, flags)) return found;
  }
  return nullptr;
}

}  // namespace

Menu* FindMenu(HMENU menu) {
  auto it = Menus().find(reinterpret_cast<uintptr_t>(menu));
  return it == Menus().end() ? nullptr : it->second.get();
}

bool IsMenu(HMENU menu) { return FindMenu(menu) != nullptr; }

bool MenuHasCommand(HMENU menu, UINT id) {
  const MenuItem* item = FindItem(menu, id, MF_BYCOMMAND);
  return item && !(item->flags & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR));
}

void FinishMenuLoop(HWND owner, UINT command, bool popup) {
  if (!FindWindowRecord(owner)) return;
  PostMessageA(owner, WM_COMMAND, MAKEWPARAM(command, 0), 0);
  (void)popup;
}

void SetPopupChooser(PopupChooser chooser) { Chooser() = std::move(chooser); }

}  // namespace platform::win32

using namespace platform::win32;

HMENU WINAPI LoadMenuA(HINSTANCE, LPCSTR name) {
  const rc::Resource* r = FindModuleResource(name, RT_MENU);
  if (!r || !r->data) {
    // A resource name may be a small integer stored in the pointer, so it is printed as a number
    // and not read as a string.
    DebugLine("LoadMenuA: no menu %s", IS_INTRESOURCE(name)
                                           ? std::to_string(reinterpret_cast<uintptr_t>(name)).c_str()
                                           : name ? name : "NULL");
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  HMENU menu = NewMenu(false);
  // The resource is an array of rc::MenuItem, so its byte size gives the item count, which bounds
  // the walk even without an end mark.
  BuildLevel(menu, static_cast<const rc::MenuItem*>(r->data), r->size / sizeof(rc::MenuItem), 0);
  return menu;
}

HMENU WINAPI CreateMenu() { return NewMenu(false); }
HMENU WINAPI CreatePopupMenu() { return NewMenu(true); }

BOOL WINAPI AppendMenuA(HMENU menu, UINT flags, UINT_PTR idNewItem, LPCSTR text) {
  Menu* m = FindMenu(menu);
  if (!m) return FALSE;
  MenuItem item;
  item.flags = flags;
  item.text = text && !(flags & MF_SEPARATOR) ? text : "";
  // With MF_POPUP, idNewItem carries the submenu's handle instead of a command id. From then on
  // DestroyMenu on this menu destroys that submenu too.
  if (flags & MF_POPUP)
    item.submenu = reinterpret_cast<HMENU>(idNewItem);
  else
    item.id = static_cast<UINT>(idNewItem);
  m->items.push_back(item);
  return TRUE;
}

BOOL WINAPI DestroyMenu(HMENU menu) {
  Menu* m = FindMenu(menu);
  if (!m) return FALSE;
  // The submenu handles are copied out first because erasing the menu frees its items. Erasing
  // before recursing also ends the recursion if a submenu leads back here, since the lookup then
  // fails.
  std::vector<HMENU> subs;
  for (const auto& it : m->items)
    if (it.submenu) subs.push_back(it.submenu);
  Menus().erase(reinterpret_cast<uintptr_t>(menu));
  for (HMENU s : subs) DestroyMenu(s);
  return TRUE;
}

HMENU WINAPI GetMenu(HWND hWnd) {
  Window* w = FindWindowRecord(hWnd);
  // A window may still hold the handle of a destroyed menu; that reads as no menu.
  return w && IsMenu(w->menu) ? w->menu : nullptr;
}

BOOL WINAPI SetMenu(HWND hWnd, HMENU menu) {
  Window* w = FindWindowRecord(hWnd);
  // A null menu takes the bar away. The previous menu is not destroyed, so it stays the caller's
  // to free.
  if (!w || (menu && !IsMenu(menu))) return FALSE;
  w->menu = menu;
  w->invalid = true;
  FlushPixels(*w);
  return TRUE;
}

BOOL WINAPI DrawMenuBar(HWND hWnd) {
  Window* w = FindWindowRecord(hWnd);
  if (!w) return FALSE;
  FlushPixels(*w);
  return TRUE;
}

HMENU WINAPI GetSubMenu(HMENU menu, int pos) {
  Menu* m = FindMenu(menu);
  if (!m || pos < 0 || pos >= static_cast<int>(m->items.size())) return nullptr;
  return m->items[pos].submenu;
}

int WINAPI GetMenuItemCount(HMENU menu) {
  Menu* m = FindMenu(menu);
  return m ? static_cast<int>(m->items.size()) : -1;
}

// -1 stands for a bad position and for an item that opens a submenu, as neither has a command id.
UINT WINAPI GetMenuItemID(HMENU menu, int pos) {
  Menu* m = FindMenu(menu);
  if (!m || pos < 0 || pos >= static_cast<int>(m->items.size())) return static_cast<UINT>(-1);
  return m->items[pos].submenu ? static_cast<UINT>(-1) : m->items[pos].id;
}

int WINAPI GetMenuStringA(HMENU menu, UINT item, LPSTR text, int maxCount, UINT flags) {
  const MenuItem* it = FindItem(menu, item, flags);
  if (!it) return 0;
  // Without a buffer the full length is returned, so a caller can measure first. Otherwise
  // maxCount includes the terminator: 5 turns "Open file" into "Open" and returns 4.
  if (!text || maxCount <= 0) return static_cast<int>(it->text.size());
  lstrcpynA(text, it->text.c_str(), maxCount);
  return lstrlenA(text);
}

UINT WINAPI GetMenuState(HMENU menu, UINT item, UINT flags) {
  const MenuItem* it = FindItem(menu, item, flags);
  return it ? it->flags : static_cast<UINT>(-1);
}

UINT WINAPI EnableMenuItem(HMENU menu, UINT item, UINT enable) {
  auto* it = const_cast<MenuItem*>(FindItem(menu, item, enable & MF_BYPOSITION));
  if (!it) return static_cast<UINT>(-1);
  UINT old = it->flags & (MF_GRAYED | MF_DISABLED);
  // MF_ENABLED is 0, so passing it clears both bits. Other flags, such as a check mark, are kept.
  it->flags = (it->flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  return old;
}

BOOL WINAPI TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS) {
  if (!IsMenu(menu) || !FindWindowRecord(owner)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  UINT command = 0;
  CallProc(owner, WM_ENTERMENULOOP, TRUE, 0);
  // Sent before the popup is shown, so the owner can enable or grey items for this use.
  CallProc(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
  {
    // While the popup is up, PumpEvents lets the owner's events through and holds back other
    // windows' input. The scope closes before WM_EXITMENULOOP, so that handler runs outside it.
    ModalScope modal(owner);
    if (Chooser())
      command = Chooser()(menu, x, y);
    else
      command = RunPopupMenu(owner, menu, x, y);
    // A pick that is greyed, disabled or not in the menu counts as a cancel.
    if (command && !MenuHasCommand(menu, command)) command = 0;
  }
  CallProc(owner, WM_EXITMENULOOP, TRUE, 0);
  // With TPM_RETURNCMD the result is the command id, 0 for a cancel, and nothing is posted.
  // Without it the result is TRUE even after a cancel.
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(command);
  if (command && !(flags & TPM_NONOTIFY)) FinishMenuLoop(owner, command, true);
  return TRUE;
}

BOOL WINAPI TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  return TrackPopupMenuEx(menu, flags, x, y, owner, nullptr);
}
