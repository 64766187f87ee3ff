/*
 * Keeps two records of which keys are down: one that SetKeyState changes at once and
 * GetAsyncKeyState reads, and one that moves when NoteRetrievedMessage is given a message, which
 * GetKeyState reads. The second lags behind the first while key messages wait to be retrieved. Key
 * changes in both go through SetVirtualKeys, so the left, right and generic codes of Shift, Ctrl
 * and Alt agree within a record. A fixed table translates between DirectInput and virtual-key
 * codes. The focus window and cursor position are plain state beside it, and nothing here takes a
 * lock.
 */
#include "win32/input_state.h"

#include <vector>

#include "platform/dinput8.h"
#include "win32/window_state.h"

namespace platform::win32 {
namespace {

uint8_t g_dik[256];
bool g_vk[256];
bool g_vk_sync[256];
bool g_vk_toggled[256];
// A function-local static is built on first use, so a listener can be registered during another
// file's static initialisation.
std::vector<ForegroundListener>& Listeners() {
  static std::vector<ForegroundListener> listeners;
  return listeners;
}
HWND g_focus = nullptr;
POINT g_cursor = {0, 0};

// Row order matters to DikFromVirtualKey, which takes the first row with a given virtual key:
// VK_RETURN gives DIK_RETURN, not DIK_NUMPADENTER, and VK_SHIFT gives DIK_LSHIFT. Shift, Ctrl and
// Alt have their generic codes here; SidedVirtualKey supplies the sided ones.
const struct {
  int dik;
  int vk;
} kKeys[] = {
    {DIK_ESCAPE, VK_ESCAPE}, {DIK_1, '1'}, {DIK_2, '2'}, {DIK_3, '3'}, {DIK_4, '4'}, {DIK_5, '5'},
    {DIK_6, '6'}, {DIK_7, '7'}, {DIK_8, '8'}, {DIK_9, '9'}, {DIK_0, '0'},
    {DIK_MINUS, VK_OEM_MINUS}, {DIK_EQUALS, VK_OEM_PLUS}, {DIK_BACK, VK_BACK}, {DIK_TAB, VK_TAB},
    {DIK_Q, 'Q'}, {DIK_W, 'W'}, {DIK_E, 'E'}, {DIK_R, 'R'}, {DIK_T, 'T'}, {DIK_Y, 'Y'},
    {DIK_U, 'U'}, {DIK_I, 'I'}, {DIK_O, 'O'}, {DIK_P, 'P'}, {DIK_LBRACKET, VK_OEM_4},
    {DIK_RBRACKET, VK_OEM_6}, {DIK_RETURN, VK_RETURN}, {DIK_LCONTROL, VK_CONTROL},
    {DIK_A, 'A'}, {DIK_S, 'S'}, {DIK_D, 'D'}, {DIK_F, 'F'}, {DIK_G, 'G'}, {DIK_H, 'H'},
    {DIK_J, 'J'}, {DIK_K, 'K'}, {DIK_L, 'L'}, {DIK_SEMICOLON, VK_OEM_1},
    {DIK_APOSTROPHE, VK_OEM_7}, {DIK_GRAVE, VK_OEM_3}, {DIK_LSHIFT, VK_SHIFT},
    {DIK_BACKSLASH, VK_OEM_5}, {DIK_Z, 'Z'}, {DIK_X, 'X'}, {DIK_C, 'C'}, {DIK_V, 'V'},
    {DIK_B, 'B'}, {DIK_N, 'N'}, {DIK_M, 'M'}, {DIK_COMMA, VK_OEM_COMMA},
    {DIK_PERIOD, VK_OEM_PERIOD}, {DIK_SLASH, VK_OEM_2}, {DIK_RSHIFT, VK_SHIFT},
    {DIK_MULTIPLY, VK_MULTIPLY}, {DIK_LMENU, VK_MENU}, {DIK_SPACE, VK_SPACE},
    {DIK_CAPITAL, VK_CAPITAL}, {DIK_F1, VK_F1}, {DIK_F2, VK_F2}, {DIK_F3, VK_F3},
    {DIK_F4, VK_F4}, {DIK_F5, VK_F5}, {DIK_F6, VK_F6}, {DIK_F7, VK_F7}, {DIK_F8, VK_F8},
    {DIK_F9, VK_F9}, {DIK_F10, VK_F10}, {DIK_NUMLOCK, VK_NUMLOCK}, {DIK_SCROLL, VK_SCROLL},
    {DIK_NUMPAD7, VK_NUMPAD7}, {DIK_NUMPAD8, VK_NUMPAD8}, {DIK_NUMPAD9, VK_NUMPAD9},
    {DIK_SUBTRACT, VK_SUBTRACT}, {DIK_NUMPAD4, VK_NUMPAD4}, {DIK_NUMPAD5, VK_NUMPAD5},
    {DIK_NUMPAD6, VK_NUMPAD6}, {DIK_ADD, VK_ADD}, {DIK_NUMPAD1, VK_NUMPAD1},
    {DIK_NUMPAD2, VK_NUMPAD2}, {DIK_NUMPAD3, VK_NUMPAD3}, {DIK_NUMPAD0, VK_NUMPAD0},
    {DIK_DECIMAL, VK_DECIMAL}, {DIK_OEM_102, VK_OEM_5}, {DIK_F11, VK_F11}, {DIK_F12, VK_F12},
    {DIK_NUMPADENTER, VK_RETURN}, {DIK_RCONTROL, VK_CONTROL}, {DIK_DIVIDE, VK_DIVIDE},
    {DIK_SYSRQ, VK_SNAPSHOT}, {DIK_RMENU, VK_MENU}, {DIK_PAUSE, VK_PAUSE}, {DIK_HOME, VK_HOME},
    {DIK_UP, VK_UP}, {DIK_PRIOR, VK_PRIOR}, {DIK_LEFT, VK_LEFT}, {DIK_RIGHT, VK_RIGHT},
    {DIK_END, VK_END}, {DIK_DOWN, VK_DOWN}, {DIK_NEXT, VK_NEXT}, {DIK_INSERT, VK_INSERT},
    {DIK_DELETE, VK_DELETE}, {DIK_LWIN, VK_LWIN}, {DIK_RWIN, VK_RWIN}, {DIK_APPS, VK_APPS},
};

// 0 marks a key that is not half of a left/right pair; SetVirtualKeys branches on it.
int SidedVirtualKey(int dik) {
  switch (dik) {
    case DIK_LSHIFT: return VK_LSHIFT;
    case DIK_RSHIFT: return VK_RSHIFT;
    case DIK_LCONTROL: return VK_LCONTROL;
    case DIK_RCONTROL: return VK_RCONTROL;
    case DIK_LMENU: return VK_LMENU;
    case DIK_RMENU: return VK_RMENU;
    default: return 0;
  }
}

}  // namespace

KeyCodes KeyCodesFromDik(int dik) {
  KeyCodes k;
  // The mask keeps the code within the 256 entries of g_dik. A code with no row in the table
  // leaves vk at 0 but keeps its dik, so its key byte can still be tracked.
  k.dik = dik & 0xFF;
  for (const auto& e : kKeys)
    if (e.dik == k.dik) k.vk = e.vk;
  return k;
}

int DikFromVirtualKey(int vk) {
  for (const auto& e : kKeys)
    if (e.vk == vk) return e.dik;
  // The table holds no sided codes, so they are resolved here.
  switch (vk) {
    case VK_LSHIFT: return DIK_LSHIFT;
    case VK_RSHIFT: return DIK_RSHIFT;
    case VK_LCONTROL: return DIK_LCONTROL;
    case VK_RCONTROL: return DIK_RCONTROL;
    case VK_LMENU: return DIK_LMENU;
    case VK_RMENU: return DIK_RMENU;
    default: return 0;
  }
}

const uint8_t* DikState() { return g_dik; }

bool VirtualKeyDown(int vk) { return vk >= 0 && vk < 256 && g_vk[vk]; }

namespace {
// Virtual keys are 1..255; a key message can carry any wParam (a posted one
// in particular), and one outside that range changes no state.
bool IsVirtualKey(int vk) { return vk > 0 && vk < 256; }

// The parameter hides the global of the same name: the array changed is the caller's, g_vk or
// g_vk_sync. For a paired key, key.vk must be the generic code, as KeyCodesFromDik gives it.
void SetVirtualKeys(bool* g_vk, const KeyCodes& key, bool down) {
  if (int sided = SidedVirtualKey(key.dik)) {
    g_vk[sided] = down;
    // The generic key is down while either of its two keys is.
    int generic = key.vk;
    int other = sided == VK_LSHIFT   ? VK_RSHIFT
                : sided == VK_RSHIFT ? VK_LSHIFT
                : sided == VK_LCONTROL ? VK_RCONTROL
                : sided == VK_RCONTROL ? VK_LCONTROL
                : sided == VK_LMENU    ? VK_RMENU
                                       : VK_LMENU;
    // With both Shift keys down, releasing the left one finds VK_RSHIFT still set and leaves
    // VK_SHIFT down; releasing the right one then clears it.
    g_vk[generic] = down || g_vk[other];
  } else if (IsVirtualKey(key.vk)) {
    g_vk[key.vk] = down;
  }
}
}  // namespace

void SetKeyState(const KeyCodes& key, bool down) {
  if (key.dik) g_dik[key.dik] = down ? 0x80 : 0;
  SetVirtualKeys(g_vk, key, down);
}

bool MessageKeyDown(int vk) { return vk >= 0 && vk < 256 && g_vk_sync[vk]; }
bool MessageKeyToggled(int vk) { return vk >= 0 && vk < 256 && g_vk_toggled[vk]; }

void NoteRetrievedMessage(const MSG& msg) {
  switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
      // Bits 16 to 22 of lParam hold the scan code and bit 24 the extended flag. Right Ctrl has
      // scan code 0x1D and the flag, giving 0x9D, which is DIK_RCONTROL.
      int dik = static_cast<int>((msg.lParam >> 16) & 0x7F) | ((msg.lParam & (1L << 24)) ? 0x80 : 0);
      KeyCodes k = KeyCodesFromDik(dik);
      // The scan code decides the key; wParam counts only when the table has no virtual key for
      // it, as with a posted message whose lParam is 0. A wParam above 255 becomes 0, which
      // changes nothing below.
      if (!k.vk) k.vk = msg.wParam < 256 ? static_cast<int>(msg.wParam) : 0;
      bool down = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
      // A fresh press (not a repeat) toggles the key.
      if (down && !(msg.lParam & (1L << 30)) && IsVirtualKey(k.vk)) g_vk_toggled[k.vk] = !g_vk_toggled[k.vk];
      SetVirtualKeys(g_vk_sync, k, down);
      break;
    }
    case WM_LBUTTONDOWN: g_vk_sync[VK_LBUTTON] = true; break;
    case WM_LBUTTONUP: g_vk_sync[VK_LBUTTON] = false; break;
    case WM_RBUTTONDOWN: g_vk_sync[VK_RBUTTON] = true; break;
    case WM_RBUTTONUP: g_vk_sync[VK_RBUTTON] = false; break;
    case WM_MBUTTONDOWN: g_vk_sync[VK_MBUTTON] = true; break;
    case WM_MBUTTONUP: g_vk_sync[VK_MBUTTON] = false; break;
    default: break;
  }
}

// Toggle states are left alone, so Caps Lock stays on across a loss of the foreground.
void ReleaseAllKeys() {
  for (auto& b : g_dik) b = 0;
  for (auto& b : g_vk) b = false;
  for (auto& b : g_vk_sync) b = false;
}

void AddForegroundListener(ForegroundListener listener) { Listeners().push_back(listener); }

void ForegroundChanged(HWND old_window, HWND new_window) {
  // With no window of ours in front, later key releases may go elsewhere, and held keys would stay
  // down.
  if (!new_window) ReleaseAllKeys();
  g_focus = new_window;
  // Listeners run last, in order of registration, so one that asks for the focus or the keys sees
  // the new state.
  for (auto l : Listeners()) l(old_window, new_window);
}

// The stored handle can outlive its window, so it is checked on each call and a vanished window
// reads as no focus.
HWND FocusWindow() { return FindWindowRecord(g_focus) ? g_focus : nullptr; }

HWND SetFocusWindow(HWND hWnd) {
  HWND old = FocusWindow();
  // An unknown window leaves the focus as it was. The null returned then looks the same as having
  // had no focus window before.
  if (hWnd && !FindWindowRecord(hWnd)) return nullptr;
  g_focus = hWnd;
  return old;
}

POINT CursorPosition() { return g_cursor; }
void SetCursorPosition(POINT p) { g_cursor = p; }

}  // namespace platform::win32

SHORT WINAPI GetKeyState(int vk) {
  // Bit 15 makes the result negative while the key is down, and bit 0 is the toggle: a key held
  // after its first press gives 0x8001.
  return static_cast<SHORT>((platform::win32::MessageKeyDown(vk) ? 0x8000 : 0) | (platform::win32::MessageKeyToggled(vk) ? 1 : 0));
}

SHORT WINAPI GetAsyncKeyState(int vk) {
  return platform::win32::VirtualKeyDown(vk) ? static_cast<SHORT>(0x8000) : 0;
}
