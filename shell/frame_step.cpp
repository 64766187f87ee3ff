/*
 * Runs one frame: checks that the device is usable, advances the application by the timer's step,
 * draws, updates the statistics and presents. A failed check, reset, Advance or Draw ends the
 * frame early, so only drawn frames are counted. The rate measured here also feeds g_FrameClock
 * and the text built by WriteFrameText.
 */
#include <cstdio>
#include <cstring>

#include "arena/frame_clock.h"
#include "shell/app_shell.h"
#include "shell/app_timer.h"

DWORD s_dwFramesSinceStats = 0;
// Starting at -1 makes the first drawn frame at any time above 0 publish statistics, without a
// second's wait.
float s_fLastStatsTime = -1.0f;

namespace {

const char* DepthTag(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_D16: return " (D16)";
    case D3DFMT_D15S1: return " (D15S1)";
    case D3DFMT_D24X8: return " (D24X8)";
    case D3DFMT_D24S8: return " (D24S8)";
    case D3DFMT_D24X4S4: return " (D24X4S4)";
    case D3DFMT_D32: return " (D32)";
    default: return "";
  }
}

}  // namespace

void AppShell::WriteFrameText() {
  D3DDISPLAYMODE mode = {};
  m_pDirect3D->GetAdapterDisplayMode(CurAdapter().ordinal, &mode);
  const char* depthTag = m_bWantDepth ? DepthTag(CurMode().depthFormat) : "";
  const DeviceRecord& device = CurDevice();
  const D3DMULTISAMPLE_TYPE samples = m_bWindowMode ? device.msWindowed : device.msFullScreen;
  char sampleTag[24] = "";
  if (samples >= 2 && samples <= 16)
    std::snprintf(sampleTag, sizeof(sampleTag), " (%dx Multisample)", static_cast<int>(samples));
  std::snprintf(m_szFrameText, sizeof(m_szFrameText), "%.02f fps (%dx%dx%d)%s%s",
                static_cast<double>(m_fFrameRate), static_cast<int>(m_backBufferDesc.Width),
                static_cast<int>(m_backBufferDesc.Height),
                mode.Format == D3DFMT_X8R8G8B8 ? 32 : 16, depthTag, sampleTag);
}

HRESULT AppShell::StepFrame() {
  if (m_pDevice == nullptr) return E_FAIL;
  HRESULT hr = m_pDevice->TestCooperativeLevel();
  if (FAILED(hr)) {
    // A lost device cannot be reset yet; S_OK lets the caller keep trying.
    if (hr == D3DERR_DEVICELOST) return S_OK;
    if (hr == D3DERR_DEVICENOTRESET) {
      if (m_bWindowMode) {
        AdapterRecord& adapter = CurAdapter();
        // The desktop format may have changed meanwhile, and a windowed back buffer is reset to
        // match it.
        m_pDirect3D->GetAdapterDisplayMode(adapter.ordinal, &adapter.desktopMode);
        m_presentParams.BackBufferFormat = adapter.desktopMode.Format;
      }
      return ResetDevice();
    }
    return hr;
  }

  const float appTime = AppTimer(TimerGetAppTime);
  const float elapsed = AppTimer(TimerGetElapsedTime);
  if (elapsed == 0.0f && m_bTimeRunning) return S_OK;

  if (m_bTimeRunning || m_bStepOnce) {
    m_fAppTime = appTime;
    m_fFrameDelta = elapsed;
    hr = Advance();
    if (FAILED(hr)) return hr;
    // Cleared only after Advance succeeds, so a failed single step stays pending.
    m_bStepOnce = FALSE;
  }
  hr = Draw();
  if (FAILED(hr)) return hr;

  const float now = AppTimer(TimerGetAbsoluteTime);
  ++s_dwFramesSinceStats;
  // For example, 90 frames over 1.5 s give 60 fps. At 10 fps or below, g_FrameClock keeps its
  // previous values.
  if (now - s_fLastStatsTime > 1.0f) {
    m_fFrameRate = s_dwFramesSinceStats / (now - s_fLastStatsTime);
    if (m_fFrameRate > 10.0f) {
      g_FrameClock.m_fFps = m_fFrameRate;
      g_FrameClock.m_fSecondsPerFrame = static_cast<float>(1.0 / g_FrameClock.m_fFps);
    }
    s_fLastStatsTime = now;
    s_dwFramesSinceStats = 0;
    WriteFrameText();
  }

  m_pDevice->Present(nullptr, nullptr, nullptr, nullptr);
  return S_OK;
}
