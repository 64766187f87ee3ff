/*
 * Sets a new shell's defaults, supplies hooks that do nothing, and handles nested pausing and the
 * final release of Direct3D. The constructor publishes the object in g_pAppShell, through which
 * window messages reach it, so a second shell would take over from the first. The pause count
 * lives outside the object: a new shell inherits it unless shell_state::ResetAll has run.
 */
#include "shell/app_shell.h"

#include <cstring>

#include "shell/app_timer.h"

AppShell* g_pAppShell = nullptr;
int32_t s_nPauseCount = 0;

AppShell::AppShell() {
  g_pAppShell = this;
  std::memset(m_aAdapters, 0, sizeof(m_aAdapters));
  m_dwAdapterCount = 0;
  m_dwCurAdapter = 0;
  m_bWindowMode = TRUE;
  m_bShown = FALSE;
  m_bCanRender = FALSE;
  m_bTimeRunning = TRUE;
  m_bStepOnce = FALSE;
  std::memset(&m_presentParams, 0, sizeof(m_presentParams));
  m_hWnd = nullptr;
  m_hFocusWnd = nullptr;
  m_pDirect3D = nullptr;
  m_pDevice = nullptr;
  std::memset(&m_backBufferDesc, 0, sizeof(m_backBufferDesc));
  m_dwWindowedStyle = 0;
  m_rcWindow = RECT{0, 0, 0, 0};
  m_rcClient = RECT{0, 0, 0, 0};
  m_fAppTime = 0.0f;
  m_fFrameDelta = 0.0f;
  m_fFrameRate = 0.0f;
  m_szDeviceText[0] = '\0';
  m_szFrameText[0] = '\0';
  m_pszTitle = "D3D8 Application";
  m_bWantDepth = FALSE;
  m_dwDepthBitsNeeded = 16;
  m_dwStencilBitsNeeded = 0;
  m_dwInitialWidth = 400;
  m_dwInitialHeight = 300;
  m_bFullScreenCursor = FALSE;
  m_bFullScreenClip = FALSE;
  m_bTornDown = FALSE;
}

// The default hooks report success, so a derived application overrides only those it needs; this
// one accepts every candidate device.
HRESULT AppShell::AcceptDevice(const D3DCAPS8*, DWORD, D3DFORMAT) { return S_OK; }
HRESULT AppShell::StartUp() { return S_OK; }
HRESULT AppShell::CreateDeviceResources() { return S_OK; }
HRESULT AppShell::CreateVolatileResources() { return S_OK; }
HRESULT AppShell::Advance() { return S_OK; }
HRESULT AppShell::Draw() { return S_OK; }
HRESULT AppShell::ReleaseVolatileResources() { return S_OK; }
HRESULT AppShell::ReleaseDeviceResources() { return S_OK; }
HRESULT AppShell::ShutDown() { return S_OK; }

void AppShell::SetPaused(BOOL bPause) {
  // Pauses nest: pause, pause, resume, resume takes the count through 1, 2, 1, 0, stopping the
  // clock at the first 1 and starting it at 0. Calls must balance, because rendering is allowed at
  // exactly 0. A clock the application itself stopped (m_bTimeRunning FALSE) is left alone.
  s_nPauseCount += bPause ? 1 : -1;
  m_bCanRender = (s_nPauseCount == 0);
  if (bPause && s_nPauseCount == 1 && m_bTimeRunning) AppTimer(TimerStop);
  if (s_nPauseCount == 0 && m_bTimeRunning) AppTimer(TimerStart);
}

void AppShell::TearDown() {
  m_bShown = FALSE;
  m_bCanRender = FALSE;
  // Raised before any hook or release, so an OpenDevice still waiting on a message box finds it
  // set when the box returns.
  m_bTornDown = TRUE;
  if (m_pDevice) {
    ReleaseVolatileResources();
    ReleaseDeviceResources();
    m_pDevice->Release();
    m_pDevice = nullptr;
  }
  // The Direct3D object goes too when no device exists (a failed device
  // change has already released the device).
  if (m_pDirect3D) {
    m_pDirect3D->Release();
    m_pDirect3D = nullptr;
  }
  ShutDown();
}

namespace shell_state {

void ResetAll() {
  g_pAppShell = nullptr;
  s_nPauseCount = 0;
  s_dwFramesSinceStats = 0;
  s_fLastStatsTime = -1.0f;
  ResetAppTimer();
}

}  // namespace shell_state
