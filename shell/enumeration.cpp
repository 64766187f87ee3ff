#include <cstdlib>

#include "shell/app_shell.h"
#include "shell/debug_output.h"

namespace {

struct DeviceType {
  D3DDEVTYPE type;
  const char* name;
};
const DeviceType kDeviceTypes[] = {{D3DDEVTYPE_HAL, "HAL"}, {D3DDEVTYPE_REF, "REF"}};

// The four hardware findings, kept across all adapters; they choose the
// warning shown when the start device is a reference device.
enum Finding { kHardwareFound, kHardwareWindowed, kHardwareDesktop, kHardwareHasModes };

bool Is16BitFormat(D3DFORMAT format) {
  return format == D3DFMT_R5G6B5 || format == D3DFMT_X1R5G5B5 || format == D3DFMT_A1R5G5B5;
}

}  // namespace

int CompareModes(const void* a, const void* b) {
  const D3DDISPLAYMODE* pa = static_cast<const D3DDISPLAYMODE*>(a);
  const D3DDISPLAYMODE* pb = static_cast<const D3DDISPLAYMODE*>(b);
  const int32_t fa = static_cast<int32_t>(pa->Format);
  const int32_t fb = static_cast<int32_t>(pb->Format);
  if (fa > fb) return -1;
  if (fa < fb) return +1;
  if (pa->Width < pb->Width) return -1;
  if (pa->Width > pb->Width) return +1;
  if (pa->Height < pb->Height) return -1;
  if (pa->Height > pb->Height) return +1;
  return 0;
}

void AppShell::EnumerateAdapter(UINT ordinal, BOOL findings[4]) {
  AdapterRecord& adapter = m_aAdapters[m_dwAdapterCount];
  m_pDirect3D->GetAdapterIdentifier(ordinal, D3DENUM_NO_WHQL_LEVEL, &adapter.id);
  m_pDirect3D->GetAdapterDisplayMode(ordinal, &adapter.desktopMode);
  adapter.dwDeviceCount = 0;
  adapter.dwCurDevice = 0;
  adapter.ordinal = ordinal;

  // The working lists: distinct modes of at least 640 x 400 by width, height
  // and format, and the distinct formats with the desktop format first.
  D3DDISPLAYMODE modes[kMaxWorkingModes];
  DWORD modeCount = 0;
  D3DFORMAT formats[kMaxWorkingFormats];
  DWORD formatCount = 0;
  formats[formatCount++] = adapter.desktopMode.Format;
  bool dropped = false;

  const UINT adapterModes = m_pDirect3D->GetAdapterModeCount(ordinal);
  for (UINT i = 0; i < adapterModes; ++i) {
    D3DDISPLAYMODE mode = {};
    m_pDirect3D->EnumAdapterModes(ordinal, i, &mode);
    if (mode.Width < 640 || mode.Height < 400) continue;
    bool known = false;
    for (DWORD m = 0; m < modeCount && !known; ++m)
      known = modes[m].Width == mode.Width && modes[m].Height == mode.Height &&
              modes[m].Format == mode.Format;
    if (known) continue;
    DWORD f = 0;
    while (f < formatCount && formats[f] != mode.Format) ++f;
    if (modeCount == kMaxWorkingModes || (f == formatCount && formatCount == kMaxWorkingFormats)) {
      dropped = true;
      continue;
    }
    if (f == formatCount) formats[formatCount++] = mode.Format;
    mode.RefreshRate = 0;
    modes[modeCount++] = mode;
  }
  if (dropped)
    DebugPrintf("Adapter %u reports more display modes than the shell keeps; the rest are left out\n",
                ordinal);

  std::qsort(modes, modeCount, sizeof(D3DDISPLAYMODE), CompareModes);

  for (const DeviceType& type : kDeviceTypes) {
    DeviceRecord& device = adapter.aDevices[adapter.dwDeviceCount];
    device.devType = type.type;
    m_pDirect3D->GetDeviceCaps(ordinal, type.type, &device.caps);
    device.pszTypeName = type.name;
    device.dwModeCount = 0;
    device.dwCurMode = 0;
    device.bWindowCapable = FALSE;
    device.bWindowMode = FALSE;
    device.msWindowed = D3DMULTISAMPLE_NONE;
    device.msFullScreen = D3DMULTISAMPLE_NONE;
    const bool hardware = type.type == D3DDEVTYPE_HAL;
    const bool canWindow = (device.caps.Caps2 & D3DCAPS2_CANRENDERWINDOWED) != 0;

    BOOL accepted[kMaxWorkingFormats];
    DWORD behavior[kMaxWorkingFormats];
    D3DFORMAT depth[kMaxWorkingFormats];
    for (DWORD f = 0; f < formatCount; ++f) {
      accepted[f] = FALSE;
      behavior[f] = 0;
      depth[f] = D3DFMT_UNKNOWN;
      if (FAILED(m_pDirect3D->CheckDeviceType(ordinal, type.type, formats[f], formats[f], FALSE)))
        continue;
      if (hardware) {
        findings[kHardwareFound] = TRUE;
        if (canWindow) {
          findings[kHardwareWindowed] = TRUE;
          if (f == 0) findings[kHardwareDesktop] = TRUE;
        }
      }
      DWORD offers[4];
      int offerCount = 0;
      if (device.caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) {
        if (device.caps.DevCaps & D3DDEVCAPS_PUREDEVICE)
          offers[offerCount++] = D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE;
        offers[offerCount++] = D3DCREATE_HARDWARE_VERTEXPROCESSING;
        offers[offerCount++] = D3DCREATE_MIXED_VERTEXPROCESSING;
      }
      offers[offerCount++] = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
      for (int o = 0; o < offerCount && !accepted[f]; ++o) {
        if (SUCCEEDED(AcceptDevice(&device.caps, offers[o], formats[f]))) {
          accepted[f] = TRUE;
          behavior[f] = offers[o];
        }
      }
      if (accepted[f] && m_bWantDepth &&
          !PickDepthStencilFormat(ordinal, type.type, formats[f], &depth[f]))
        accepted[f] = FALSE;
    }

    for (DWORD m = 0; m < modeCount; ++m) {
      DWORD f = 0;
      while (formats[f] != modes[m].Format) ++f;
      if (!accepted[f] || device.dwModeCount == kMaxModes) continue;
      ModeRecord& record = device.aModes[device.dwModeCount++];
      record.dwWidth = modes[m].Width;
      record.dwHeight = modes[m].Height;
      record.format = modes[m].Format;
      record.dwBehaviorFlags = behavior[f];
      record.depthFormat = depth[f];
      if (hardware) findings[kHardwareHasModes] = TRUE;
    }

    // Default mode: the first 640 x 480 in a 16-bit format, else the last
    // 640 x 480, else the first.
    for (DWORD m = 0; m < device.dwModeCount; ++m) {
      if (device.aModes[m].dwWidth == 640 && device.aModes[m].dwHeight == 480) {
        device.dwCurMode = m;
        if (Is16BitFormat(device.aModes[m].format)) break;
      }
    }

    if (accepted[0] && canWindow) {
      device.bWindowCapable = TRUE;
      device.bWindowMode = TRUE;
    }
    if (device.dwModeCount > 0) ++adapter.dwDeviceCount;
  }
  if (adapter.dwDeviceCount > 0) ++m_dwAdapterCount;
}

HRESULT AppShell::EnumerateDevices() {
  BOOL findings[4] = {FALSE, FALSE, FALSE, FALSE};
  for (UINT ordinal = 0; ordinal < m_pDirect3D->GetAdapterCount(); ++ordinal) {
    if (m_dwAdapterCount == kMaxAdapters) {
      DebugPrintf("More adapters than the shell keeps; adapters from %u on are left out\n", ordinal);
      break;
    }
    EnumerateAdapter(ordinal, findings);
  }
  if (m_dwAdapterCount == 0) return SHELLERR_NO_USABLE_DEVICE;

  for (DWORD a = 0; a < m_dwAdapterCount; ++a) {
    AdapterRecord& adapter = m_aAdapters[a];
    for (DWORD d = 0; d < adapter.dwDeviceCount; ++d) {
      if (!adapter.aDevices[d].bWindowMode) continue;
      adapter.dwCurDevice = d;
      m_dwCurAdapter = a;
      m_bWindowMode = TRUE;
      if (adapter.aDevices[d].devType == D3DDEVTYPE_REF) {
        HRESULT code = SHELLERR_HARDWARE_UNSUITABLE_DESKTOP;
        if (!findings[kHardwareFound])
          code = SHELLERR_NO_HARDWARE;
        else if (!findings[kHardwareHasModes])
          code = SHELLERR_HARDWARE_UNSUITABLE;
        else if (!findings[kHardwareWindowed])
          code = SHELLERR_HARDWARE_NO_WINDOW;
        else if (!findings[kHardwareDesktop])
          code = SHELLERR_HARDWARE_NO_DESKTOP;
        ShowError(code, ERRKIND_SWITCHED_TO_REF);
      }
      return S_OK;
    }
  }
  return SHELLERR_NO_WINDOWED_DEVICE;
}

BOOL AppShell::PickDepthStencilFormat(UINT adapter, D3DDEVTYPE devType, D3DFORMAT target,
                                      D3DFORMAT* pDepthFormat) {
  struct Candidate {
    D3DFORMAT format;
    DWORD maxDepth;
    DWORD maxStencil;
  };
  static const Candidate kCandidates[] = {
      {D3DFMT_D16, 16, 0},   {D3DFMT_D15S1, 15, 1},   {D3DFMT_D24X8, 24, 0},
      {D3DFMT_D24S8, 24, 8}, {D3DFMT_D24X4S4, 24, 4}, {D3DFMT_D32, 32, 0},
  };
  for (const Candidate& c : kCandidates) {
    if (m_dwDepthBitsNeeded > c.maxDepth || m_dwStencilBitsNeeded > c.maxStencil) continue;
    if (FAILED(m_pDirect3D->CheckDeviceFormat(adapter, devType, target, D3DUSAGE_DEPTHSTENCIL,
                                              D3DRTYPE_SURFACE, c.format)))
      continue;
    if (FAILED(m_pDirect3D->CheckDepthStencilMatch(adapter, devType, target, target, c.format)))
      continue;
    *pDepthFormat = c.format;
    return TRUE;
  }
  return FALSE;
}
