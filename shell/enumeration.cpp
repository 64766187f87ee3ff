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

namespace {

// One adapter's working lists: its distinct modes of at least 640 x 400 by
// width, height and format (refresh rate 0), sorted, and its distinct
// formats with the desktop format first.
struct WorkingLists {
  D3DDISPLAYMODE modes[kMaxWorkingModes];
  DWORD modeCount = 0;
  D3DFORMAT formats[kMaxWorkingFormats];
  DWORD formatCount = 0;
};

// What one device type makes of each working format: taken or not, with the
// behaviour the application accepted and the depth format picked.
struct FormatVerdicts {
  BOOL accepted[kMaxWorkingFormats] = {};
  DWORD behavior[kMaxWorkingFormats] = {};
  D3DFORMAT depth[kMaxWorkingFormats] = {};
};

void ReadAdapterIdentity(IDirect3D8* d3d, UINT ordinal, AdapterRecord* adapter) {
  d3d->GetAdapterIdentifier(ordinal, D3DENUM_NO_WHQL_LEVEL, &adapter->id);
  d3d->GetAdapterDisplayMode(ordinal, &adapter->desktopMode);
  adapter->dwDeviceCount = 0;
  adapter->dwCurDevice = 0;
  adapter->ordinal = ordinal;
}

// Modes past the lists' capacity are left out (and said so once), rather
// than written past them.
void CollectModes(IDirect3D8* d3d, UINT ordinal, D3DFORMAT desktop, WorkingLists* lists) {
  lists->formats[lists->formatCount++] = desktop;
  bool dropped = false;
  const UINT adapterModes = d3d->GetAdapterModeCount(ordinal);
  for (UINT i = 0; i < adapterModes; ++i) {
    D3DDISPLAYMODE mode = {};
    d3d->EnumAdapterModes(ordinal, i, &mode);
    if (mode.Width < 640 || mode.Height < 400) continue;
    bool known = false;
    for (DWORD m = 0; m < lists->modeCount && !known; ++m)
      known = lists->modes[m].Width == mode.Width && lists->modes[m].Height == mode.Height &&
              lists->modes[m].Format == mode.Format;
    if (known) continue;
    DWORD f = 0;
    while (f < lists->formatCount && lists->formats[f] != mode.Format) ++f;
    if (lists->modeCount == kMaxWorkingModes || (f == lists->formatCount && lists->formatCount == kMaxWorkingFormats)) {
      dropped = true;
      continue;
    }
    if (f == lists->formatCount) lists->formats[lists->formatCount++] = mode.Format;
    mode.RefreshRate = 0;
    lists->modes[lists->modeCount++] = mode;
  }
  if (dropped)
    DebugPrintf("Adapter %u reports more display modes than the shell keeps; the rest are left out\n",
                ordinal);
  std::qsort(lists->modes, lists->modeCount, sizeof(D3DDISPLAYMODE), CompareModes);
}

void StartDeviceRecord(IDirect3D8* d3d, UINT ordinal, const DeviceType& type, DeviceRecord* device) {
  device->devType = type.type;
  d3d->GetDeviceCaps(ordinal, type.type, &device->caps);
  device->pszTypeName = type.name;
  device->dwModeCount = 0;
  device->dwCurMode = 0;
  device->bWindowCapable = FALSE;
  device->bWindowMode = FALSE;
  device->msWindowed = D3DMULTISAMPLE_NONE;
  device->msFullScreen = D3DMULTISAMPLE_NONE;
}

// The behaviours offered to the application, most capable first.
int BehaviorOffers(const D3DCAPS8& caps, DWORD offers[4]) {
  int count = 0;
  if (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) {
    if (caps.DevCaps & D3DDEVCAPS_PUREDEVICE)
      offers[count++] = D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE;
    offers[count++] = D3DCREATE_HARDWARE_VERTEXPROCESSING;
    offers[count++] = D3DCREATE_MIXED_VERTEXPROCESSING;
  }
  offers[count++] = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
  return count;
}

// Each format the device type can show full screen is offered to the
// application behaviour by behaviour; a taken format also needs a depth
// format when the application wants depth. The hardware findings note what
// a hardware device could do, for the warning of a reference start.
void JudgeFormats(AppShell& shell, IDirect3D8* d3d, UINT ordinal, DeviceRecord& device, bool wantDepth,
                  const WorkingLists& lists, FormatVerdicts* verdicts, BOOL findings[4]) {
  const bool hardware = device.devType == D3DDEVTYPE_HAL;
  const bool canWindow = (device.caps.Caps2 & D3DCAPS2_CANRENDERWINDOWED) != 0;
  for (DWORD f = 0; f < lists.formatCount; ++f) {
    verdicts->depth[f] = D3DFMT_UNKNOWN;
    if (FAILED(d3d->CheckDeviceType(ordinal, device.devType, lists.formats[f], lists.formats[f], FALSE)))
      continue;
    if (hardware) {
      findings[kHardwareFound] = TRUE;
      if (canWindow) {
        findings[kHardwareWindowed] = TRUE;
        if (f == 0) findings[kHardwareDesktop] = TRUE;
      }
    }
    DWORD offers[4];
    const int offerCount = BehaviorOffers(device.caps, offers);
    for (int o = 0; o < offerCount && !verdicts->accepted[f]; ++o) {
      if (SUCCEEDED(shell.AcceptDevice(&device.caps, offers[o], lists.formats[f]))) {
        verdicts->accepted[f] = TRUE;
        verdicts->behavior[f] = offers[o];
      }
    }
    if (verdicts->accepted[f] && wantDepth &&
        !shell.PickDepthStencilFormat(ordinal, device.devType, lists.formats[f], &verdicts->depth[f]))
      verdicts->accepted[f] = FALSE;
  }
}

// The device's modes: every working mode whose format it took, up to the
// record's capacity.
void RecordModes(DeviceRecord* device, const WorkingLists& lists, const FormatVerdicts& verdicts,
                 BOOL findings[4]) {
  for (DWORD m = 0; m < lists.modeCount; ++m) {
    DWORD f = 0;
    while (lists.formats[f] != lists.modes[m].Format) ++f;
    if (!verdicts.accepted[f] || device->dwModeCount == kMaxModes) continue;
    ModeRecord& record = device->aModes[device->dwModeCount++];
    record.dwWidth = lists.modes[m].Width;
    record.dwHeight = lists.modes[m].Height;
    record.format = lists.modes[m].Format;
    record.dwBehaviorFlags = verdicts.behavior[f];
    record.depthFormat = verdicts.depth[f];
    if (device->devType == D3DDEVTYPE_HAL) findings[kHardwareHasModes] = TRUE;
  }
}

// The first 640 x 480 in a 16-bit format, else the last 640 x 480, else the
// first mode.
void ChooseDefaultMode(DeviceRecord* device) {
  for (DWORD m = 0; m < device->dwModeCount; ++m) {
    if (device->aModes[m].dwWidth == 640 && device->aModes[m].dwHeight == 480) {
      device->dwCurMode = m;
      if (Is16BitFormat(device->aModes[m].format)) break;
    }
  }
}

}  // namespace

void AppShell::EnumerateAdapter(UINT ordinal, BOOL findings[4]) {
  AdapterRecord& adapter = m_aAdapters[m_dwAdapterCount];
  ReadAdapterIdentity(m_pDirect3D, ordinal, &adapter);
  WorkingLists lists;
  CollectModes(m_pDirect3D, ordinal, adapter.desktopMode.Format, &lists);

  for (const DeviceType& type : kDeviceTypes) {
    DeviceRecord& device = adapter.aDevices[adapter.dwDeviceCount];
    StartDeviceRecord(m_pDirect3D, ordinal, type, &device);
    FormatVerdicts verdicts;
    JudgeFormats(*this, m_pDirect3D, ordinal, device, m_bWantDepth, lists, &verdicts, findings);
    RecordModes(&device, lists, verdicts, findings);
    ChooseDefaultMode(&device);
    // It can render in a window when it takes the desktop format and says so.
    if (verdicts.accepted[0] && (device.caps.Caps2 & D3DCAPS2_CANRENDERWINDOWED)) {
      device.bWindowCapable = TRUE;
      device.bWindowMode = TRUE;
    }
    // A device type with no mode leaves no record.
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
