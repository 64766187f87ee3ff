// Opens a real window, prints READY once it has the keyboard, and exits 0
// when the DirectInput keyboard reads Z down (and WM_KEYDOWN 'Z' arrived), or
// 1 after ten seconds.
#include <cstdio>

#include "platform/dinput8.h"
#include "platform/win32.h"
#include "xvfb_helper_window.h"

namespace {
bool g_key_message = false;

LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_KEYDOWN && w == 'Z') g_key_message = true;
  return DefWindowProcA(h, m, w, l);
}
}  // namespace

int main() {
  HWND h = xvfb_helper::OpenWindow("vantrell-xvfb-test", &Proc, false);
  if (!h) return 2;
  IDirectInput8A* di = nullptr;
  IDirectInputDevice8A* kbd = nullptr;
  if (DirectInput8Create(GetModuleHandleA(nullptr), 0x0800, IID_IDirectInput8A, reinterpret_cast<void**>(&di), nullptr) ||
      di->CreateDevice(GUID_SysKeyboard, &kbd, nullptr) || kbd->SetDataFormat(&c_dfDIKeyboard) ||
      kbd->SetCooperativeLevel(h, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND | DISCL_NOWINKEY))
    return 3;
  bool ready = false;
  DWORD start = timeGetTime();
  while (timeGetTime() - start < 10000) {
    xvfb_helper::Pump();
    if (!ready && GetForegroundWindow() == h && kbd->Acquire() == DI_OK) {
      std::printf("READY\n");
      std::fflush(stdout);
      ready = true;
    }
    BYTE keys[256];
    if (ready && kbd->GetDeviceState(256, keys) == DI_OK && (keys[DIK_Z] & 0x80) && g_key_message) {
      std::printf("Z\n");
      return 0;
    }
    if (ready && kbd->GetDeviceState(256, keys) != DI_OK) kbd->Acquire();
    Sleep(5);
  }
  std::printf("TIMEOUT ready=%d message=%d\n", ready, g_key_message);
  return 1;
}
