/*
 * Creates, resets and replaces the Direct3D device for the current choice in the device table, and
 * keeps the window's style and position in step with it. OpenDevice creates a device and may retry
 * on the reference device; ResetDevice keeps the device and renews its volatile resources;
 * ReopenDevice releases it and opens anew. ToggleFullScreen tries a reset first and turns to
 * FallBackToWindow, which reopens, when windowed mode cannot be had that way. m_bWindowMode and
 * the chosen device's bWindowMode must agree before the present parameters are filled, because
 * both are read there.
 */
#include <cstdio>
#include <cstring>

#include "shell/app_shell.h"
#include "shell/app_timer.h"
#include "shell/cursor_image.h"

namespace {
constexpr DWORD kFullScreenStyle = WS_POPUP | WS_SYSMENU | WS_VISIBLE;  // 0x90080000
}

HRESULT AppShell::ApplyWindowStyle() {
  SetWindowLongA(m_hWnd, GWL_STYLE,
                 static_cast<LONG>(m_bWindowMode ? m_dwWindowedStyle : kFullScreenStyle));
  return S_OK;
}

// The fields that follow the window or full-screen choice.
void AppShell::SetPresentModeFields() {
  AdapterRecord& adapter = CurAdapter();
  DeviceRecord& device = CurDevice();
  ModeRecord& mode = CurMode();
  // A windowed back buffer takes its size from the client area and its format from the desktop; a
  // full-screen one takes both from the chosen display mode.
  if (m_bWindowMode) {
    m_presentParams.BackBufferWidth = static_cast<UINT>(m_rcClient.right - m_rcClient.left);
    m_presentParams.BackBufferHeight = static_cast<UINT>(m_rcClient.bottom - m_rcClient.top);
    m_presentParams.BackBufferFormat = adapter.desktopMode.Format;
  } else {
    m_presentParams.BackBufferWidth = mode.dwWidth;
    m_presentParams.BackBufferHeight = mode.dwHeight;
    m_presentParams.BackBufferFormat = mode.format;
  }
  m_presentParams.MultiSampleType = device.bWindowMode ? device.msWindowed : device.msFullScreen;
  m_presentParams.hDeviceWindow = m_hWnd;
  m_presentParams.Windowed = device.bWindowMode;
  m_presentParams.AutoDepthStencilFormat = mode.depthFormat;
}

void AppShell::FillPresentParams() {
  // Only creation starts from zero. ToggleFullScreen calls SetPresentModeFields alone and relies
  // on the buffer count, swap effect and depth switch set here.
  std::memset(&m_presentParams, 0, sizeof(m_presentParams));
  m_presentParams.BackBufferCount = 1;
  m_presentParams.SwapEffect = D3DSWAPEFFECT_DISCARD;
  m_presentParams.EnableAutoDepthStencil = m_bWantDepth;
  SetPresentModeFields();
}

void AppShell::WriteDeviceText() {
  const DeviceRecord& device = CurDevice();
  const DWORD flags = CurMode().dwBehaviorFlags;
  const bool hardware = device.devType == D3DDEVTYPE_HAL;
  const char* tag = "";
  // The pure test comes first because a pure device also has the hardware flag and would otherwise
  // be labelled plain "hw vp". A pure hardware device reads "HAL (pure hw vp): " plus the adapter
  // description; a reference device gets no description, as its precision is 0.
  if ((flags & D3DCREATE_HARDWARE_VERTEXPROCESSING) && (flags & D3DCREATE_PUREDEVICE))
    tag = hardware ? " (pure hw vp)" : " (simulated pure hw vp)";
  else if (flags & D3DCREATE_HARDWARE_VERTEXPROCESSING)
    tag = hardware ? " (hw vp)" : " (simulated hw vp)";
  else if (flags & D3DCREATE_MIXED_VERTEXPROCESSING)
    tag = hardware ? " (mixed vp)" : " (simulated mixed vp)";
  else if (flags & D3DCREATE_SOFTWARE_VERTEXPROCESSING)
    tag = " (sw vp)";
  // A long adapter description is cut to the line's 89 characters.
  std::snprintf(m_szDeviceText, sizeof(m_szDeviceText), "%s%s%s%.*s", hardware ? "HAL" : "REF", tag,
                hardware ? ": " : "", hardware ? 511 : 0, CurAdapter().id.Description);
}

void AppShell::ReadBackBufferDesc() {
  IDirect3DSurface8* surface = nullptr;
  if (SUCCEEDED(m_pDevice->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &surface)) && surface) {
    surface->GetDesc(&m_backBufferDesc);
    // GetBackBuffer added a reference; kept, it would make a later Reset fail. When the call
    // itself fails, the previous description stays.
    surface->Release();
  }
}

void AppShell::SetUpCursor() {
  if (m_bFullScreenCursor && !m_bWindowMode) {
    HCURSOR cursor = reinterpret_cast<HCURSOR>(static_cast<uintptr_t>(GetClassLongA(m_hWnd, GCL_HCURSOR)));
    CopyClassCursorToDevice(m_pDevice, cursor);
    m_pDevice->ShowCursor(TRUE);
  }
  if (m_bFullScreenClip) {
    if (!m_bWindowMode) {
      RECT rcWindow;
      GetWindowRect(m_hWnd, &rcWindow);
      ClipCursor(&rcWindow);
    } else {
      // Returning to a window lifts the clip set for full screen. With m_bFullScreenClip off, the
      // clip region is never touched.
      ClipCursor(nullptr);
    }
  }
}

HRESULT AppShell::OpenDevice() {
  // After the tear-down (a close while a box below was up) nothing is
  // created any more.
  if (m_bTornDown) return E_FAIL;
  AdapterRecord& adapter = CurAdapter();
  DeviceRecord& device = CurDevice();
  const D3DDEVTYPE failingType = device.devType;

  ApplyWindowStyle();
  FillPresentParams();
  if (device.caps.PrimitiveMiscCaps & D3DPMISCCAPS_NULLREFERENCE) {
    ShowError(SHELLERR_NULL_REFERENCE_DEVICE, ERRKIND_WARNING);
    // The box may have let a close through, in which case TearDown has set m_pDirect3D to null and
    // the creation below would use it.
    if (m_bTornDown) return E_FAIL;
  }

  HRESULT hr = m_pDirect3D->CreateDevice(adapter.ordinal, device.devType, m_hFocusWnd,
                                         CurMode().dwBehaviorFlags, &m_presentParams, &m_pDevice);
  if (SUCCEEDED(hr)) {
    // A window coming back from full screen may still be topmost and screen-sized, so both are
    // undone here.
    if (m_bWindowMode)
      SetWindowPos(m_hWnd, HWND_NOTOPMOST, m_rcWindow.left, m_rcWindow.top,
                   m_rcWindow.right - m_rcWindow.left, m_rcWindow.bottom - m_rcWindow.top,
                   SWP_SHOWWINDOW);
    WriteDeviceText();
    // Read before the hooks run, so they can rely on m_backBufferDesc matching the new device.
    ReadBackBufferDesc();
    SetUpCursor();
    hr = CreateDeviceResources();
    if (SUCCEEDED(hr)) hr = CreateVolatileResources();
    if (SUCCEEDED(hr)) {
      m_bShown = TRUE;
      return S_OK;
    }
    // Both hooks run even when CreateDeviceResources failed and CreateVolatileResources was never
    // called, so they must cope with resources that do not exist. hr still holds the creation
    // error.
    ReleaseVolatileResources();
    ReleaseDeviceResources();
    m_pDevice->Release();
    m_pDevice = nullptr;
  } else {
    m_pDevice = nullptr;
  }

  // One retry on adapter 0's reference device after a hardware failure.
  if (failingType == D3DDEVTYPE_HAL) {
    m_dwCurAdapter = 0;
    AdapterRecord& first = m_aAdapters[0];
    for (DWORD d = 0; d < first.dwDeviceCount; ++d) {
      if (first.aDevices[d].devType == D3DDEVTYPE_REF) {
        first.dwCurDevice = d;
        // The reference device brings its own window choice; copying it keeps the two mode flags
        // equal for the retry.
        m_bWindowMode = first.aDevices[d].bWindowMode;
        break;
      }
    }
    if (first.aDevices[first.dwCurDevice].devType == D3DDEVTYPE_REF) {
      SetWindowPos(m_hWnd, HWND_NOTOPMOST, m_rcWindow.left, m_rcWindow.top,
                   m_rcWindow.right - m_rcWindow.left, m_rcWindow.bottom - m_rcWindow.top,
                   SWP_SHOWWINDOW);
      ApplyWindowStyle();
      ShowError(hr, ERRKIND_SWITCHED_TO_REF);
      if (m_bTornDown) return hr;
      // The recursion goes one level deep: the selected device is now the reference type, so
      // another failure skips this block and returns.
      return OpenDevice();
    }
  }
  return hr;
}

HRESULT AppShell::ResetDevice() {
  if (m_pDevice == nullptr) return E_FAIL;
  // Direct3D 8 refuses a Reset while resources in the default pool exist, so the volatile ones go
  // first. A failure from here on leaves the device in place and shows no message; the caller
  // decides what follows.
  HRESULT hr = ReleaseVolatileResources();
  if (FAILED(hr)) return hr;
  hr = m_pDevice->Reset(&m_presentParams);
  if (FAILED(hr)) return hr;
  ReadBackBufferDesc();
  SetUpCursor();
  hr = CreateVolatileResources();
  if (FAILED(hr)) return hr;
  StepOnceIfStopped();
  return S_OK;
}

HRESULT AppShell::ToggleFullScreen() {
  DeviceRecord& device = CurDevice();
  // A device that works only in full screen cannot be reset into a window, so another one has to
  // be found.
  if (!m_bWindowMode && !device.bWindowCapable) return FallBackToWindow();

  m_bCanRender = FALSE;
  m_bWindowMode = !m_bWindowMode;
  // Both flags must change before SetPresentModeFields, which takes the buffer size from one and
  // the Windowed field from the other.
  device.bWindowMode = m_bWindowMode;
  ApplyWindowStyle();
  SetPresentModeFields();

  if (FAILED(ResetDevice())) {
    // The flag already holds the new mode. A failed move to a window gets a second chance with a
    // fresh device; a failed move to full screen returns with m_bCanRender still FALSE.
    if (m_bWindowMode) return FallBackToWindow();
    return E_FAIL;
  }
  if (m_bWindowMode)
    SetWindowPos(m_hWnd, HWND_NOTOPMOST, m_rcWindow.left, m_rcWindow.top,
                 m_rcWindow.right - m_rcWindow.left, m_rcWindow.bottom - m_rcWindow.top,
                 SWP_SHOWWINDOW);
  m_bCanRender = TRUE;
  return S_OK;
}

HRESULT AppShell::FallBackToWindow() {
  if (!CurDevice().bWindowCapable) {
    bool found = false;
    // Takes the first window-capable device in table order, from adapter 0 on. If there is none,
    // the selection and the present device stay as they were.
    for (DWORD a = 0; a < m_dwAdapterCount && !found; ++a) {
      for (DWORD d = 0; d < m_aAdapters[a].dwDeviceCount && !found; ++d) {
        if (m_aAdapters[a].aDevices[d].bWindowCapable) {
          m_dwCurAdapter = a;
          m_aAdapters[a].dwCurDevice = d;
          found = true;
        }
      }
    }
    if (!found) return E_FAIL;
  }
  CurDevice().bWindowMode = TRUE;
  m_bWindowMode = TRUE;
  m_bCanRender = FALSE;

  // The selection may now name a different adapter or device, which a Reset cannot switch to, so
  // the device is created again.
  HRESULT hr = ReopenDevice();
  if (FAILED(hr)) return hr;
  m_bCanRender = TRUE;
  return S_OK;
}

HRESULT AppShell::ReopenDevice() {
  ReleaseVolatileResources();
  ReleaseDeviceResources();
  ULONG references = 0;
  // Release returns the references that remain; above 0, something such as an unreleased texture
  // still keeps the old device alive.
  if (m_pDevice) references = m_pDevice->Release();
  m_pDevice = nullptr;
  // A device something else still holds cannot be replaced.
  if (references > 0) return ShowError(SHELLERR_DEVICE_STILL_REFERENCED, ERRKIND_FATAL);

  HRESULT hr = OpenDevice();
  // After a tear-down the window is already closing, so the error is passed on without another
  // box.
  if (FAILED(hr)) return m_bTornDown ? hr : ShowError(hr, ERRKIND_FATAL);
  return S_OK;
}

void AppShell::StepOnceIfStopped() {
  if (m_bTimeRunning) return;
  // Starting and at once stopping moves the origin past the time spent stopped and freezes the
  // clock at the present: app time hardly changes, and the next elapsed reading is 0. m_bStepOnce
  // asks for the single step.
  m_bStepOnce = TRUE;
  AppTimer(TimerStart);
  AppTimer(TimerStop);
}
