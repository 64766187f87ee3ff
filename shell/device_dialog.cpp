#include "shell/app_shell.h"
#include "shell/app_timer.h"

namespace {

// The "Select Device" dialog itself: runs dialog 144 modally over the shell's
// choice records and returns IDOK when it has written a changed choice into
// them. Not built yet: every run ends as Cancel, so nothing changes.
INT_PTR RunSelectDeviceDialog(AppShell*) { return IDCANCEL; }

}  // namespace

HRESULT AppShell::RunDeviceDialog() {
  // The dialog runs over the desktop window.
  if (!m_bWindowMode && FAILED(ToggleFullScreen())) {
    ShowError(SHELLERR_RESET_FAILED, ERRKIND_FATAL);
    return E_FAIL;
  }
  if (RunSelectDeviceDialog(this) != IDOK) return S_OK;

  m_bWindowMode = CurDevice().bWindowMode;
  ReleaseVolatileResources();
  ReleaseDeviceResources();
  ULONG references = 0;
  if (m_pDevice) references = m_pDevice->Release();
  m_pDevice = nullptr;
  if (references > 0) return ShowError(SHELLERR_DEVICE_STILL_REFERENCED, ERRKIND_FATAL);

  HRESULT hr = OpenDevice();
  if (FAILED(hr)) return m_bTornDown ? hr : ShowError(hr, ERRKIND_FATAL);
  if (!m_bTimeRunning) {
    m_bStepOnce = TRUE;
    AppTimer(TimerStart);
    AppTimer(TimerStop);
  }
  return S_OK;
}
