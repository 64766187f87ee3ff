// The shell's own result codes and error kinds, with the commands and
// resource numbers it uses.
#pragma once

#include "platform/win32.h"
// The commands of the menus and accelerators (low word of WM_COMMAND's
// wParam) and the numbers of the program's own resources.
#include "resources/resource_ids.h"

#define SHELLERR_NO_DIRECT3D ((HRESULT)0x82000001)
#define SHELLERR_NO_USABLE_DEVICE ((HRESULT)0x82000003)
#define SHELLERR_NO_WINDOWED_DEVICE ((HRESULT)0x82000004)
#define SHELLERR_NO_HARDWARE ((HRESULT)0x82000005)
#define SHELLERR_HARDWARE_UNSUITABLE ((HRESULT)0x82000006)
#define SHELLERR_HARDWARE_NO_WINDOW ((HRESULT)0x82000007)
#define SHELLERR_HARDWARE_NO_DESKTOP ((HRESULT)0x82000008)
#define SHELLERR_HARDWARE_UNSUITABLE_DESKTOP ((HRESULT)0x82000009)
#define SHELLERR_DEVICE_STILL_REFERENCED ((HRESULT)0x8200000A)
#define SHELLERR_MEDIA_MISSING ((HRESULT)0x8200000B)
#define SHELLERR_RESET_FAILED ((HRESULT)0x8200000C)
#define SHELLERR_NULL_REFERENCE_DEVICE ((HRESULT)0x8200000D)

// How ShowError presents a code.
enum : DWORD {
  ERRKIND_WARNING = 0,          // warning icon; the program goes on
  ERRKIND_FATAL = 1,            // error icon, exit notice; the window is closed
  ERRKIND_SWITCHED_TO_REF = 2,  // warning icon with the reference-rasterizer notice
};
