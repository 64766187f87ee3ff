// The device table the enumeration fills once at start-up: per adapter its
// identity, desktop mode and device types; per device type its caps, the
// full-screen modes it accepts and the current choice of mode, window or
// full screen, and multisample types.
#pragma once

#include "platform/d3d8.h"

// Capacities of the table and of the enumeration's working lists.
constexpr DWORD kMaxAdapters = 10;
constexpr DWORD kMaxDevices = 5;
constexpr DWORD kMaxModes = 150;
constexpr DWORD kMaxWorkingModes = 100;
constexpr DWORD kMaxWorkingFormats = 20;

struct ModeRecord {
  DWORD dwWidth;
  DWORD dwHeight;
  D3DFORMAT format;         // display and back-buffer format
  DWORD dwBehaviorFlags;    // creation flags accepted for this format
  D3DFORMAT depthFormat;    // D3DFMT_UNKNOWN when no depth buffer is wanted
};

struct DeviceRecord {
  D3DDEVTYPE devType;
  D3DCAPS8 caps;
  const char* pszTypeName;  // "HAL" or "REF"
  BOOL bWindowCapable;      // renders into a desktop window in the desktop format
  DWORD dwModeCount;
  ModeRecord aModes[kMaxModes];
  DWORD dwCurMode;
  BOOL bWindowMode;         // window (TRUE) or full screen kept for this device
  D3DMULTISAMPLE_TYPE msWindowed;
  D3DMULTISAMPLE_TYPE msFullScreen;
};

struct AdapterRecord {
  D3DADAPTER_IDENTIFIER8 id;
  D3DDISPLAYMODE desktopMode;
  DWORD dwDeviceCount;
  DeviceRecord aDevices[kMaxDevices];
  DWORD dwCurDevice;
  // The adapter's ordinal for Direct3D. Records are packed, so an adapter
  // without a usable device leaves no record and the index of a record is
  // not its ordinal; every Direct3D call takes this one.
  UINT ordinal;
};

// Sort order of the enumeration's mode list: format value descending (as
// signed numbers), then width, then height ascending. The refresh rate is
// not compared. Returns -1, 0 or +1.
int CompareModes(const void* a, const void* b);
