// The keyboard as the window system reports it: virtual keys for messages and
// DirectInput key codes for the keyboard device, and the focus.
#pragma once

#include <cstdint>

#include "platform/win32.h"

namespace platform::win32 {

// Key codes of one physical key, from its DirectInput code (the set-1 scan
// code with 0x80 added for the extended keys).
struct KeyCodes {
  int vk = 0;   // virtual key, 0 when none
  int dik = 0;  // DirectInput key code
  bool extended() const { return dik & 0x80; }
  int scan() const { return dik & 0x7F; }
};
KeyCodes KeyCodesFromDik(int dik);
// The key that gives a virtual key (the left one of a pair), 0 when none.
int DikFromVirtualKey(int vk);

// Key bytes by DirectInput code (0x80 while down), and virtual-key state as
// the window system reports it now.
const uint8_t* DikState();
bool VirtualKeyDown(int vk);
void SetKeyState(const KeyCodes& key, bool down);
void ReleaseAllKeys();

// Virtual-key state as of the last key message retrieved (what GetKeyState
// and the accelerators see); retrieving a key message updates it.
bool MessageKeyDown(int vk);
bool MessageKeyToggled(int vk);
void NoteRetrievedMessage(const MSG& msg);

// Called when the foreground window changes (the keyboard device listens).
using ForegroundListener = void (*)(HWND old_window, HWND new_window);
void AddForegroundListener(ForegroundListener listener);
void ForegroundChanged(HWND old_window, HWND new_window);

// The window with the keyboard focus: the foreground window or a control of it.
HWND FocusWindow();
HWND SetFocusWindow(HWND hWnd);

// Cursor position in screen coordinates as last reported.
POINT CursorPosition();
void SetCursorPosition(POINT p);

}  // namespace platform::win32
