// Keyboard accelerators: tables from the program's resources or from calls,
// matched against key messages.
#include <map>
#include <memory>
#include <vector>

#include "win32/debug_output.h"
#include "win32/input_state.h"
#include "win32/resource_state.h"
#include "win32/window_state.h"

namespace {

std::map<uintptr_t, std::vector<ACCEL>>& Tables() {
  static std::map<uintptr_t, std::vector<ACCEL>> tables;
  return tables;
}
// Handles are plain numbers used as map keys, not pointers to follow. They rise by 4 (0x30000,
// 0x30004) and are not reused, so a destroyed handle does not find a newer table.
uintptr_t g_next_table = 0x30000;

// The entries are copied, so the caller's array may go away afterwards.
HACCEL NewTable(const ACCEL* entries, int count) {
  HACCEL h = reinterpret_cast<HACCEL>(g_next_table);
  g_next_table += 4;
  Tables()[reinterpret_cast<uintptr_t>(h)].assign(entries, entries + count);
  return h;
}

}  // namespace

HACCEL WINAPI LoadAcceleratorsA(HINSTANCE, LPCSTR tableName) {
  const rc::Resource* r = platform::win32::FindModuleResource(tableName, RT_ACCELERATOR);
  if (!r || !r->data) {
    platform::win32::DebugLine("LoadAcceleratorsA: no accelerator table");
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  // The resource is read as an array of ACCEL; the division ignores a tail shorter than one entry.
  return NewTable(static_cast<const ACCEL*>(r->data), static_cast<int>(r->size / sizeof(ACCEL)));
}

HACCEL WINAPI CreateAcceleratorTableA(LPACCEL accels, int count) {
  if (!accels || count <= 0) return nullptr;
  return NewTable(accels, count);
}

BOOL WINAPI DestroyAcceleratorTable(HACCEL table) {
  // A handle that is unknown or already destroyed erases nothing and gives FALSE.
  return Tables().erase(reinterpret_cast<uintptr_t>(table)) ? TRUE : FALSE;
}

int WINAPI TranslateAcceleratorA(HWND hWnd, HACCEL table, LPMSG msg) {
  if (!msg || !platform::win32::FindWindowRecord(hWnd)) return 0;
  auto it = Tables().find(reinterpret_cast<uintptr_t>(table));
  if (it == Tables().end()) return 0;
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return 0;
  // Bit 29 of a system key message tells whether Alt was held, which matters because such a
  // message can also come without Alt.
  bool alt = msg->message == WM_SYSKEYDOWN ? (msg->lParam & (1L << 29)) != 0
                                           : platform::win32::MessageKeyDown(VK_MENU);
  bool ctrl = platform::win32::MessageKeyDown(VK_CONTROL);
  bool shift = platform::win32::MessageKeyDown(VK_SHIFT);
  for (const ACCEL& a : it->second) {
    bool match;
    if (a.fVirt & FVIRTKEY) {
      // Modifiers must match exactly: an entry for Ctrl+S does not fire on Ctrl+Shift+S.
      match = a.key == msg->wParam && ((a.fVirt & FALT) != 0) == alt &&
              ((a.fVirt & FCONTROL) != 0) == ctrl && ((a.fVirt & FSHIFT) != 0) == shift;
    } else {
      match = false;  // character entries match WM_CHAR, which is never passed here
    }
    if (!match) continue;
    // The 1 in the high word marks the command as coming from an accelerator, not a menu. It is
    // handled before the return, and the first matching entry wins.
    SendMessageA(hWnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
    return 1;
  }
  return 0;
}
