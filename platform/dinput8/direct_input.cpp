// DirectInput8Create and the input object, which makes the system keyboard.

#include "dinput8/keyboard_device.h"
#include "win32/debug_output.h"

const GUID IID_IDirectInput8A = {0xBF798030, 0x483A, 0x4DA2, {0xAA, 0x99, 0x5D, 0x64, 0xED, 0x36, 0x97, 0x00}};
const GUID IID_IDirectInputDevice8A = {0x54D41080, 0xDC15, 0x4833, {0xA4, 0x1B, 0x74, 0x8F, 0x73, 0xA3, 0x81, 0x79}};
const GUID GUID_SysMouse = {0x6F1D2B60, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_SysKeyboard = {0x6F1D2B61, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_Key = {0x55728220, 0xD33C, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

namespace {

// Builds the table on the first call and returns the same one afterwards. Being local statics, the
// table and its flag are ready even when c_dfDIKeyboard below calls this during static
// initialisation.
DIOBJECTDATAFORMAT* KeyboardObjects() {
  static DIOBJECTDATAFORMAT objects[256];
  static bool made = false;
  if (!made) {
    // Entry i stands for the state byte at offset i and carries i again from bit 8 of its type:
    // entry 30 gets 0x80001E0C.
    for (DWORD i = 0; i < 256; ++i)
      objects[i] = {&GUID_Key, i, 0x80000000u | 0x0000000Cu | (i << 8), 0};
    made = true;
  }
  return objects;
}

class DirectInput : public platform::com::Object<IDirectInput8A, IID_IDirectInput8A> {
 public:
  HRESULT CreateDevice(REFGUID guid, LPDIRECTINPUTDEVICE8A* device, LPUNKNOWN outer) override {
    if (!device) return E_POINTER;
    *device = nullptr;
    if (outer) return DIERR_NOAGGREGATION;
    // Any other device, the system mouse included, is refused with *device already null.
    if (guid != GUID_SysKeyboard) {
      platform::win32::DebugLine("IDirectInput8::CreateDevice: only the system keyboard is available");
      return DIERR_DEVICENOTREG;
    }
    *device = new platform::dinput8::KeyboardDevice;
    return DI_OK;
  }
};

}  // namespace

// The first 256 is the size of the state in bytes, the value KeyboardDevice::SetDataFormat checks;
// the second is the number of entries in the table.
const DIDATAFORMAT c_dfDIKeyboard = {sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), 0x00000002, 256, 256,
                                     KeyboardObjects()};

HRESULT WINAPI DirectInput8Create(HINSTANCE instance, DWORD version, REFIID riid, LPVOID* out,
                                  LPUNKNOWN outer) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (outer) return DIERR_NOAGGREGATION;
  if (!instance) return DIERR_INVALIDPARAM;
  // Just one version passes: a lower one is reported as old, a higher one as beta.
  if (version < DIRECTINPUT_VERSION) return DIERR_OLDDIRECTINPUTVERSION;
  if (version > DIRECTINPUT_VERSION) return DIERR_BETADIRECTINPUTVERSION;
  // The caller gets an untyped pointer, so the object is first cast to the very interface that
  // riid named.
  if (riid != IID_IDirectInput8A) return E_NOINTERFACE;
  *out = static_cast<IDirectInput8A*>(new DirectInput);
  return DI_OK;
}
