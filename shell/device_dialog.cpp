// The "Select Device" dialog (dialog 144): the user chooses the adapter, the
// device type, window or full screen with a full-screen mode, and a
// multisample type. The dialog edits a copy of the current choice of the
// device table; OK with a changed choice writes it into the table, and the
// device is then created anew for it.
#include <cstdio>
#include <initializer_list>

#include "shell/app_shell.h"

// The dialog procedure's view of the shell's device table. One dialog runs
// at a time (it is modal), so its state lives in static storage.
class DeviceDialog {
 public:
  static INT_PTR Proc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

 private:
  struct Choice {
    DWORD dwAdapter;
    DWORD dwDevice;
    DWORD dwMode;
    BOOL bWindowMode;
    D3DMULTISAMPLE_TYPE msWindowed;
    D3DMULTISAMPLE_TYPE msFullScreen;
    bool operator==(const Choice&) const = default;
  };

  static AdapterRecord& Adapter() { return s_pShell->m_aAdapters[s_edited.dwAdapter]; }
  static DeviceRecord& Device() { return Adapter().aDevices[s_edited.dwDevice]; }
  static D3DMULTISAMPLE_TYPE& EditedMultiSample() {
    return s_edited.bWindowMode ? s_edited.msWindowed : s_edited.msFullScreen;
  }

  static void Capture();
  static void WriteBack();
  static void Refresh(HWND hDlg);
  static void FillMultiSampleList(HWND hList);
  static void TakeSelection(HWND hDlg, int id);

  static AppShell* s_pShell;
  static Choice s_entry;
  static Choice s_edited;
};

AppShell* DeviceDialog::s_pShell = nullptr;
DeviceDialog::Choice DeviceDialog::s_entry = {};
DeviceDialog::Choice DeviceDialog::s_edited = {};

namespace {

LRESULT SendItem(HWND hDlg, int id, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
  return SendMessageA(GetDlgItem(hDlg, id), msg, wParam, lParam);
}

void AddEntry(HWND hList, const char* text, LPARAM data) {
  LRESULT at = SendMessageA(hList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  SendMessageA(hList, CB_SETITEMDATA, static_cast<WPARAM>(at), data);
}

long BitsPerPixel(D3DFORMAT format) {
  return format == D3DFMT_R8G8B8 || format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8 ? 32 : 16;
}

}  // namespace

void DeviceDialog::Capture() {
  AdapterRecord& adapter = s_pShell->m_aAdapters[s_pShell->m_dwCurAdapter];
  DeviceRecord& device = adapter.aDevices[adapter.dwCurDevice];
  s_entry = {s_pShell->m_dwCurAdapter, adapter.dwCurDevice, device.dwCurMode, device.bWindowMode,
             device.msWindowed, device.msFullScreen};
  s_edited = s_entry;
}

void DeviceDialog::WriteBack() {
  s_pShell->m_dwCurAdapter = s_edited.dwAdapter;
  Adapter().dwCurDevice = s_edited.dwDevice;
  DeviceRecord& device = Device();
  device.dwCurMode = s_edited.dwMode;
  device.bWindowMode = s_edited.bWindowMode;
  device.msWindowed = s_edited.msWindowed;
  device.msFullScreen = s_edited.msFullScreen;
}

void DeviceDialog::FillMultiSampleList(HWND hList) {
  const DeviceRecord& device = Device();
  D3DFORMAT format =
      s_edited.bWindowMode ? Adapter().desktopMode.Format : device.aModes[s_edited.dwMode].format;
  for (int t = 0; t <= 16; ++t) {
    if (t == 1) continue;  // not a multisample type
    const auto type = static_cast<D3DMULTISAMPLE_TYPE>(t);
    if (FAILED(s_pShell->m_pDirect3D->CheckDeviceMultiSampleType(Adapter().ordinal, device.devType, format,
                                                                  s_edited.bWindowMode, type)))
      continue;
    char text[32];
    if (t == 0)
      std::snprintf(text, sizeof text, "none");
    else
      std::snprintf(text, sizeof text, "%d samples", t);
    AddEntry(hList, text, t);
    // The types rise, so the last selection is the edited type when listed.
    if (t == 0 || type == EditedMultiSample())
      SendMessageA(hList, CB_SETCURSEL, static_cast<WPARAM>(SendMessageA(hList, CB_GETCOUNT, 0, 0) - 1), 0);
  }
}

void DeviceDialog::Refresh(HWND hDlg) {
  HWND hAdapters = GetDlgItem(hDlg, CTL_ADAPTER_LIST);
  HWND hDevices = GetDlgItem(hDlg, CTL_DEVICE_LIST);
  HWND hModes = GetDlgItem(hDlg, CTL_MODE_LIST);
  HWND hMultiSample = GetDlgItem(hDlg, CTL_MULTISAMPLE_LIST);
  for (HWND hList : {hAdapters, hDevices, hModes, hMultiSample}) SendMessageA(hList, CB_RESETCONTENT, 0, 0);

  for (DWORD a = 0; a < s_pShell->m_dwAdapterCount; ++a)
    AddEntry(hAdapters, s_pShell->m_aAdapters[a].id.Description, a);
  SendMessageA(hAdapters, CB_SETCURSEL, s_edited.dwAdapter, 0);

  const AdapterRecord& adapter = Adapter();
  for (DWORD d = 0; d < adapter.dwDeviceCount; ++d) AddEntry(hDevices, adapter.aDevices[d].pszTypeName, d);
  SendMessageA(hDevices, CB_SETCURSEL, s_edited.dwDevice, 0);

  const DeviceRecord& device = Device();
  for (DWORD m = 0; m < device.dwModeCount; ++m) {
    const ModeRecord& mode = device.aModes[m];
    char text[64];
    std::snprintf(text, sizeof text, "%ld x %ld x %ld", static_cast<long>(mode.dwWidth),
                  static_cast<long>(mode.dwHeight), BitsPerPixel(mode.format));
    AddEntry(hModes, text, m);
  }
  SendMessageA(hModes, CB_SETCURSEL, s_edited.dwMode, 0);

  FillMultiSampleList(hMultiSample);
  // A type the edited combination does not support thereby becomes "none".
  // An empty list (not even "none" passes) has no selection; its error value
  // is no multisample type, so that too reads as none.
  LRESULT selected = SendMessageA(hMultiSample, CB_GETCURSEL, 0, 0);
  EditedMultiSample() = selected == CB_ERR ? D3DMULTISAMPLE_NONE
                                           : static_cast<D3DMULTISAMPLE_TYPE>(SendMessageA(
                                                 hMultiSample, CB_GETITEMDATA, static_cast<WPARAM>(selected), 0));
  EnableWindow(hMultiSample, SendMessageA(hMultiSample, CB_GETCOUNT, 0, 0) > 1);

  EnableWindow(GetDlgItem(hDlg, CTL_WINDOWED_RADIO), device.bWindowCapable);
  SendItem(hDlg, CTL_WINDOWED_RADIO, BM_SETCHECK, s_edited.bWindowMode ? BST_CHECKED : BST_UNCHECKED);
  SendItem(hDlg, CTL_FULLSCREEN_RADIO, BM_SETCHECK, s_edited.bWindowMode ? BST_UNCHECKED : BST_CHECKED);
  EnableWindow(hModes, !s_edited.bWindowMode);
}

void DeviceDialog::TakeSelection(HWND hDlg, int id) {
  LRESULT selected = SendItem(hDlg, id, CB_GETCURSEL);
  if (selected == CB_ERR) return;
  const auto position = static_cast<DWORD>(selected);
  switch (id) {
    case CTL_ADAPTER_LIST:
      s_edited.dwAdapter = position;
      s_edited.dwDevice = Adapter().dwCurDevice;
      s_edited.dwMode = Device().dwCurMode;
      s_edited.bWindowMode = Device().bWindowMode;
      break;
    case CTL_DEVICE_LIST:
      s_edited.dwDevice = position;
      s_edited.dwMode = Device().dwCurMode;
      s_edited.bWindowMode = Device().bWindowMode;
      break;
    case CTL_MODE_LIST: s_edited.dwMode = position; break;
    case CTL_MULTISAMPLE_LIST:
      EditedMultiSample() =
          static_cast<D3DMULTISAMPLE_TYPE>(SendItem(hDlg, id, CB_GETITEMDATA, static_cast<WPARAM>(selected)));
      break;
    default: break;
  }
}

INT_PTR DeviceDialog::Proc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (uMsg == WM_INITDIALOG) {
    s_pShell = reinterpret_cast<AppShell*>(lParam);
    Capture();
    Refresh(hDlg);
    return TRUE;
  }
  if (uMsg != WM_COMMAND) return FALSE;

  // Whatever the command, the window flag follows the window button.
  s_edited.bWindowMode = SendItem(hDlg, CTL_WINDOWED_RADIO, BM_GETCHECK) == BST_CHECKED;
  switch (LOWORD(wParam)) {
    case IDOK:
      if (s_edited == s_entry) {
        EndDialog(hDlg, IDCANCEL);
      } else {
        WriteBack();
        EndDialog(hDlg, IDOK);
      }
      return TRUE;
    case IDCANCEL: EndDialog(hDlg, IDCANCEL); return TRUE;
    default: break;
  }
  if (HIWORD(wParam) == CBN_SELENDOK) TakeSelection(hDlg, LOWORD(wParam));
  Refresh(hDlg);
  return TRUE;
}

INT_PTR CALLBACK DeviceDialogProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return DeviceDialog::Proc(hDlg, uMsg, wParam, lParam);
}

HRESULT AppShell::RunDeviceDialog() {
  // The dialog runs over the desktop window.
  if (!m_bWindowMode && FAILED(ToggleFullScreen())) {
    ShowError(SHELLERR_RESET_FAILED, ERRKIND_FATAL);
    return E_FAIL;
  }
  // A dialog that cannot be shown counts as Cancel.
  if (DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(DLG_SELECT_DEVICE), m_hWnd, &DeviceDialogProc,
                      reinterpret_cast<LPARAM>(this)) != IDOK)
    return S_OK;

  m_bWindowMode = CurDevice().bWindowMode;
  HRESULT hr = ReopenDevice();
  if (FAILED(hr)) return hr;
  StepOnceIfStopped();
  return S_OK;
}
