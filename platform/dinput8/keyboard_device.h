// The system keyboard as a DirectInput device: 256 key bytes fed by the
// window system's key events, readable while acquired; a foreground device
// loses the keyboard when its window stops being the foreground window.
#pragma once

#include "com/com_object.h"
#include "platform/dinput8.h"

namespace platform::dinput8 {

class KeyboardDevice : public com::Object<IDirectInputDevice8A, IID_IDirectInputDevice8A> {
 public:
  KeyboardDevice();
  ~KeyboardDevice() override;

  HRESULT Acquire() override;
  HRESULT Unacquire() override;
  HRESULT GetDeviceState(DWORD size, LPVOID data) override;
  HRESULT SetDataFormat(LPCDIDATAFORMAT format) override;
  HRESULT SetCooperativeLevel(HWND hWnd, DWORD flags) override;

  // The foreground window changed (every live keyboard hears it).
  static void OnForegroundChanged(HWND old_window, HWND new_window);

 private:
  bool format_set_ = false;
  HWND window_ = nullptr;
  DWORD flags_ = DISCL_NONEXCLUSIVE | DISCL_BACKGROUND;
  bool acquired_ = false;
  bool lost_ = false;  // lost to another window; the next read says so once
};

}  // namespace platform::dinput8
