/*
 * Decides when a device may read the keyboard; the key bytes come from win32::DikState, common to
 * all devices. A caller sets the format, may set the cooperative level, then acquires and reads;
 * neither setting can change while the device is acquired. Every device sits in one set, through
 * which a single foreground listener takes the keyboard from foreground devices whose window is no
 * longer in front. The next read reports that loss once.
 */
#include "dinput8/keyboard_device.h"

#include <cstring>
#include <set>

#include "win32/debug_output.h"
#include "win32/input_state.h"
#include "win32/window_state.h"

namespace platform::dinput8 {
namespace {

std::set<KeyboardDevice*>& Live() {
  static std::set<KeyboardDevice*> live;
  return live;
}

// The listener is added once, with the first device, and finds the devices through Live(), so it
// is tied to no single one.
bool Registered() {
  static bool done = false;
  if (!done) {
    win32::AddForegroundListener(&KeyboardDevice::OnForegroundChanged);
    done = true;
  }
  return done;
}

}  // namespace

KeyboardDevice::KeyboardDevice() {
  Registered();
  Live().insert(this);
}

// Leaving the set keeps the listener from reaching a destroyed device.
KeyboardDevice::~KeyboardDevice() { Live().erase(this); }

HRESULT KeyboardDevice::Acquire() {
  if (!format_set_) return DIERR_INVALIDPARAM;
  // The default flags are background, so a device whose cooperative level was never set passes
  // here without a window.
  if ((flags_ & DISCL_FOREGROUND) && (!window_ || win32::ForegroundWindow() != window_))
    return DIERR_OTHERAPPHASPRIO;
  // Acquiring again cancels a loss that no read has reported yet.
  lost_ = false;
  if (acquired_) return S_FALSE;
  acquired_ = true;
  return DI_OK;
}

HRESULT KeyboardDevice::Unacquire() {
  lost_ = false;
  if (!acquired_) return S_FALSE;
  acquired_ = false;
  return DI_OK;
}

HRESULT KeyboardDevice::GetDeviceState(DWORD size, LPVOID data) {
  if (!data || !format_set_ || size != 256) {
    win32::DebugLine("IDirectInputDevice8::GetDeviceState: wants the keyboard format and 256 bytes (got %u)",
              size);
    return DIERR_INVALIDPARAM;
  }
  // Must come before the acquired_ test: a loss also clears acquired_, so the other order would
  // never report DIERR_INPUTLOST. Later reads give DIERR_NOTACQUIRED until Acquire succeeds.
  if (lost_) {
    lost_ = false;
    return DIERR_INPUTLOST;
  }
  if (!acquired_) return DIERR_NOTACQUIRED;
  std::memcpy(data, win32::DikState(), 256);
  return DI_OK;
}

HRESULT KeyboardDevice::SetDataFormat(LPCDIDATAFORMAT format) {
  if (acquired_) return DIERR_ACQUIRED;
  if (!format || format->dwDataSize != 256) {
    win32::DebugLine("IDirectInputDevice8::SetDataFormat: the keyboard takes only the keyboard format");
    return DIERR_INVALIDPARAM;
  }
  format_set_ = true;
  return DI_OK;
}

HRESULT KeyboardDevice::SetCooperativeLevel(HWND hWnd, DWORD flags) {
  if (acquired_) return DIERR_ACQUIRED;
  bool exclusive = flags & DISCL_EXCLUSIVE, nonexclusive = flags & DISCL_NONEXCLUSIVE;
  bool foreground = flags & DISCL_FOREGROUND, background = flags & DISCL_BACKGROUND;
  // Exactly one flag of each pair is required; both or neither makes the two sides equal.
  if (exclusive == nonexclusive || foreground == background) return DIERR_INVALIDPARAM;
  if (!IsWindow(hWnd) || (GetWindowLongA(hWnd, GWL_STYLE) & WS_CHILD)) return E_HANDLE;
  if (exclusive && background) return DIERR_UNSUPPORTED;
  window_ = hWnd;
  flags_ = flags;
  return DI_OK;
}

void KeyboardDevice::OnForegroundChanged(HWND, HWND new_window) {
  for (KeyboardDevice* k : Live())
    if (k->acquired_ && (k->flags_ & DISCL_FOREGROUND) && new_window != k->window_) {
      k->acquired_ = false;
      k->lost_ = true;
    }
}

}  // namespace platform::dinput8
