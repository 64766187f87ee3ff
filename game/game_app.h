// The game: the application shell's derivation that builds the arena, steers
// the player from the keyboard, draws the scene with its three status lines
// and keeps the window size in the registry.
#pragma once

#include "game/keyboard_reading.h"
#include "platform/dinput8.h"
#include "shell/app_shell.h"

class TextureFont;
class MusicManager;
class MusicSegment;

class GameApp : public AppShell {
 public:
  GameApp();

  HRESULT AcceptDevice(const D3DCAPS8* pCaps, DWORD dwBehavior, D3DFORMAT format) override;
  HRESULT StartUp() override;
  HRESULT CreateDeviceResources() override;
  HRESULT CreateVolatileResources() override;
  HRESULT Advance() override;
  HRESULT Draw() override;
  HRESULT ReleaseVolatileResources() override;
  HRESULT ReleaseDeviceResources() override;
  HRESULT ShutDown() override;
  LRESULT HandleMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) override;

  HRESULT DrawStatusText();
  void LoadWindowSize();
  void SaveWindowSize();

  HRESULT SetUpInput(HWND hWnd);
  void ReadKeyboard(KeyboardReading* reading);
  void FreeInput();
  HRESULT SetUpAudio(HWND hWnd);
  void FreeAudio();

  BOOL m_bLoading;
  TextureFont* m_pFont;
  IDirectInput8* m_pDI;
  IDirectInputDevice8* m_pKeyboard;
  KeyboardReading m_Keys;
  MusicManager* m_pMusicManager;
  MusicSegment* m_pBounceSegment;
};

