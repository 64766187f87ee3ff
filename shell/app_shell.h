// The application base class: it owns the main window, the Direct3D object
// and device and the device table; it runs start-up, the message loop with
// its idle-time frames, the nesting pause and the tear-down; and it calls the
// derived application only through the virtual hooks below.
//
// Hook contract (slots 1 to 9):
// - AcceptDevice: during the enumeration inside Launch, once per candidate
//   display format and vertex-processing behaviour; negative rejects.
// - StartUp: once, after the window exists and before any device; negative
//   is fatal and Launch fails.
// - CreateDeviceResources then CreateVolatileResources: after every device
//   creation; if either fails both release hooks run and the creation fails
//   (or falls back to the reference device).
// - Advance (only while time runs, or for one step) then Draw: every frame;
//   negative ends the run. Draw also repaints a paused window.
// - ReleaseVolatileResources, reset, CreateVolatileResources: every reset.
// - ReleaseVolatileResources then ReleaseDeviceResources: before a device is
//   released (device change, close).
// - ShutDown: once, at close, after the device is gone.
// The release hooks must be idempotent: a failed reset leaves the volatile
// resources released, and the close or a device change releases them again.
// ShutDown runs even when StartUp failed or never ran.
#pragma once

#include "platform/d3d8.h"
#include "platform/win32.h"
#include "shell/device_records.h"
#include "shell/process_state.h"
#include "shell/shell_codes.h"

class AppShell {
  friend class DeviceDialog;  // the "Select Device" dialog edits the device table

 public:
  AppShell();

  // ---- virtual operations, in slot order ---------------------------------
  virtual HRESULT ApplyWindowStyle();                                  // 0
  virtual HRESULT AcceptDevice(const D3DCAPS8* pCaps, DWORD dwBehavior,
                               D3DFORMAT format);                      // 1
  virtual HRESULT StartUp();                                           // 2
  virtual HRESULT CreateDeviceResources();                             // 3
  virtual HRESULT CreateVolatileResources();                           // 4
  virtual HRESULT Advance();                                           // 5
  virtual HRESULT Draw();                                              // 6
  virtual HRESULT ReleaseVolatileResources();                          // 7
  virtual HRESULT ReleaseDeviceResources();                            // 8
  virtual HRESULT ShutDown();                                          // 9
  virtual HRESULT Launch(HINSTANCE hInstance);                         // 10
  virtual int32_t RunLoop();                                           // 11
  virtual LRESULT HandleMessage(HWND hWnd, UINT uMsg, WPARAM wParam,
                                LPARAM lParam);                        // 12
  virtual void SetPaused(BOOL bPause);                                 // 13

  // ---- the shell's own machinery -----------------------------------------
  void TearDown();
  HRESULT StepFrame();
  // Shows the message for the code with the suffix of the kind; a fatal kind
  // closes the window afterwards. Returns the code.
  HRESULT ShowError(HRESULT hr, DWORD dwKind);
  HRESULT EnumerateDevices();
  // adapter: the Direct3D adapter ordinal.
  BOOL PickDepthStencilFormat(UINT adapter, D3DDEVTYPE devType, D3DFORMAT target,
                              D3DFORMAT* pDepthFormat);
  HRESULT OpenDevice();
  HRESULT ResetDevice();
  HRESULT ToggleFullScreen();
  HRESULT FallBackToWindow();
  HRESULT RunDeviceDialog();

 protected:
  AdapterRecord m_aAdapters[kMaxAdapters];
  DWORD m_dwAdapterCount;
  DWORD m_dwCurAdapter;
  BOOL m_bWindowMode;
  BOOL m_bShown;
  BOOL m_bCanRender;
  BOOL m_bTimeRunning;
  BOOL m_bStepOnce;
  D3DPRESENT_PARAMETERS m_presentParams;
  HWND m_hWnd;        // setting: a preset window is used as it is
  HWND m_hFocusWnd;   // setting; Launch makes it m_hWnd when NULL
  IDirect3D8* m_pDirect3D;
  IDirect3DDevice8* m_pDevice;
  D3DSURFACE_DESC m_backBufferDesc;
  DWORD m_dwWindowedStyle;
  RECT m_rcWindow;
  RECT m_rcClient;
  FLOAT m_fAppTime;
  FLOAT m_fFrameDelta;
  FLOAT m_fFrameRate;
  char m_szDeviceText[90];
  char m_szFrameText[90];
  const char* m_pszTitle;          // setting
  BOOL m_bWantDepth;               // setting
  DWORD m_dwDepthBitsNeeded;       // setting
  DWORD m_dwStencilBitsNeeded;     // setting
  DWORD m_dwInitialWidth;          // setting
  DWORD m_dwInitialHeight;         // setting
  BOOL m_bFullScreenCursor;        // setting
  BOOL m_bFullScreenClip;          // setting
  // Raised by TearDown: after it nothing creates a device or runs a hook
  // again (a close that arrives while a box inside OpenDevice is up).
  BOOL m_bTornDown;

 private:
  AdapterRecord& CurAdapter() { return m_aAdapters[m_dwCurAdapter]; }
  DeviceRecord& CurDevice() { return CurAdapter().aDevices[CurAdapter().dwCurDevice]; }
  ModeRecord& CurMode() { return CurDevice().aModes[CurDevice().dwCurMode]; }
  void EnumerateAdapter(UINT ordinal, BOOL findings[4]);
  void FillPresentParams();
  void SetPresentModeFields();
  void WriteDeviceText();
  void ReadBackBufferDesc();
  void SetUpCursor();
  void WriteFrameText();
  // Releases the device (fatal while something else still holds it) and
  // creates it anew for the current choice (a failure is fatal).
  HRESULT ReopenDevice();
  // A paused shell draws one frame of the new state.
  void StepOnceIfStopped();
  HRESULT CreateMainWindow(HINSTANCE hInstance);
  void ResizeCheck(LRESULT* pResult, bool* pHandled);
};

// The smallest window the shell allows, per side (WM_GETMINMAXINFO).
constexpr LONG kSmallestWindowSide = 100;
// The smallest client area the shell's window can have: the smallest window
// less the frame and menu bar that its windowed style adds.
SIZE SmallestClientSize();

// The procedure of the "Select Device" dialog (dialog 144); the parameter of
// its WM_INITDIALOG is the shell.
INT_PTR CALLBACK DeviceDialogProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

// The window procedure of the shell's window class: every message goes to
// g_pAppShell->HandleMessage.
LRESULT CALLBACK ShellWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
