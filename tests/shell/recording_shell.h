// A shell of its own for tests: records every hook call in order, answers
// each hook with a scripted result per call number, and draws a cleared
// frame. Its fields are public so tests can set and read them.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "shell/app_shell.h"

class RecordingShell : public AppShell {
 public:
  enum Hook {
    kAcceptDevice,
    kStartUp,
    kCreateDeviceResources,
    kCreateVolatileResources,
    kAdvance,
    kDraw,
    kReleaseVolatileResources,
    kReleaseDeviceResources,
    kShutDown,
    kHookCount
  };
  static const char* HookName(Hook hook);

  // The hook calls in order, by name; AcceptDevice is left out unless
  // recordAccept is set (it runs once per candidate).
  std::vector<std::string> calls;
  bool recordAccept = false;
  int count[kHookCount] = {};

  // The n-th call (1-based) of a hook returns hr; FailFrom makes every call
  // from the n-th on return it.
  void FailOn(Hook hook, int n, HRESULT hr) { once_[{hook, n}] = hr; }
  void FailFrom(Hook hook, int n, HRESULT hr) { from_[hook] = {n, hr}; }

  // Decides AcceptDevice when set; the offers are kept in `offers`.
  std::function<HRESULT(const D3DCAPS8*, DWORD, D3DFORMAT)> accept;
  struct Offer {
    DWORD behavior;
    D3DFORMAT format;
  };
  std::vector<Offer> offers;

  // Runs inside a hook call, after it is recorded (e.g. to close the window
  // from inside Advance).
  std::function<void(Hook, int)> onHook;

  D3DCOLOR clearColor = 0x000000FF;

  // Tracks that the release hooks always pair with a creation.
  int deviceResources = 0;
  int volatileResources = 0;

  HRESULT AcceptDevice(const D3DCAPS8* caps, DWORD behavior, D3DFORMAT format) override;
  HRESULT StartUp() override { return Run(kStartUp); }
  HRESULT CreateDeviceResources() override;
  HRESULT CreateVolatileResources() override;
  HRESULT Advance() override { return Run(kAdvance); }
  HRESULT Draw() override;
  HRESULT ReleaseVolatileResources() override;
  HRESULT ReleaseDeviceResources() override;
  HRESULT ShutDown() override { return Run(kShutDown); }

  // The calls of the listed hooks only, in order.
  std::vector<std::string> CallsOf(std::initializer_list<Hook> hooks) const;

  using AppShell::m_aAdapters;
  using AppShell::m_backBufferDesc;
  using AppShell::m_bCanRender;
  using AppShell::m_bFullScreenClip;
  using AppShell::m_bFullScreenCursor;
  using AppShell::m_bShown;
  using AppShell::m_bStepOnce;
  using AppShell::m_bTimeRunning;
  using AppShell::m_bTornDown;
  using AppShell::m_bWantDepth;
  using AppShell::m_bWindowMode;
  using AppShell::m_dwAdapterCount;
  using AppShell::m_dwCurAdapter;
  using AppShell::m_dwDepthBitsNeeded;
  using AppShell::m_dwInitialHeight;
  using AppShell::m_dwInitialWidth;
  using AppShell::m_dwStencilBitsNeeded;
  using AppShell::m_dwWindowedStyle;
  using AppShell::m_fAppTime;
  using AppShell::m_fFrameDelta;
  using AppShell::m_fFrameRate;
  using AppShell::m_hFocusWnd;
  using AppShell::m_hWnd;
  using AppShell::m_pDevice;
  using AppShell::m_pDirect3D;
  using AppShell::m_presentParams;
  using AppShell::m_pszTitle;
  using AppShell::m_rcClient;
  using AppShell::m_rcWindow;
  using AppShell::m_szDeviceText;
  using AppShell::m_szFrameText;

 private:
  HRESULT Run(Hook hook);
  std::map<std::pair<int, int>, HRESULT> once_;
  std::map<int, std::pair<int, HRESULT>> from_;
};
