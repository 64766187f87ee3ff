// The game's entry settings, start-up, shut-down, loading text and the
// window size kept in the registry.
#include "game/game_app.h"

#include <cstdio>
#include <cstring>

#include "shell/reg_values.h"
#include "text/texture_font.h"

namespace {

const char kRegistryKey[] = "Software\\AppShell Apps\\Vantrell";

// The largest stored side taken; a hand-edited or damaged value could ask
// for a window no display can hold.
constexpr DWORD kMaxStoredSide = 16384;

// A stored side is kept when the window can have it: from the smallest
// client side the window allows up to the largest.
bool KeepsSide(DWORD stored, LONG smallest) {
  return stored >= static_cast<DWORD>(smallest > 0 ? smallest : 1) && stored <= kMaxStoredSide;
}

HKEY OpenSizeKey() {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kRegistryKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return nullptr;
  return key;
}

}  // namespace

GameApp::GameApp() {
  m_dwInitialWidth = 500;
  m_dwInitialHeight = 375;
  m_pszTitle = "Vantrell";
  m_bWantDepth = TRUE;
  m_pFont = new TextureFont("Arial", 12, FONTSTYLE_BOLD);
  m_bLoading = TRUE;
  m_pDI = nullptr;
  m_pKeyboard = nullptr;
  m_pMusicManager = nullptr;
  m_pBounceSegment = nullptr;
  std::memset(&m_Keys, 0, sizeof m_Keys);
  LoadWindowSize();
}

HRESULT GameApp::AcceptDevice(const D3DCAPS8*, DWORD, D3DFORMAT) { return S_OK; }

void GameApp::LoadWindowSize() {
  HKEY key = OpenSizeKey();
  if (!key) return;
  DWORD width = m_dwInitialWidth, height = m_dwInitialHeight;
  ReadIntRegValue(key, "Width", &width, width);
  ReadIntRegValue(key, "Height", &height, height);
  RegCloseKey(key);
  // Each side on its own: a side out of range takes its default.
  const SIZE smallest = SmallestClientSize();
  if (KeepsSide(width, smallest.cx)) m_dwInitialWidth = width;
  if (KeepsSide(height, smallest.cy)) m_dwInitialHeight = height;
}

void GameApp::SaveWindowSize() {
  HKEY key = OpenSizeKey();
  if (!key) return;
  WriteIntRegValue(key, "Width", static_cast<DWORD>(m_rcClient.right));
  WriteIntRegValue(key, "Height", static_cast<DWORD>(m_rcClient.bottom));
  RegCloseKey(key);
}

HRESULT GameApp::StartUp() {
  SendMessageA(m_hWnd, WM_PAINT, 0, 0);
  SetUpInput(m_hWnd);
  SetUpAudio(m_hWnd);
  m_bLoading = FALSE;
  return S_OK;
}

HRESULT GameApp::ShutDown() {
  if (m_pFont) {
    delete m_pFont;
    m_pFont = nullptr;
  }
  FreeInput();
  FreeAudio();
  SaveWindowSize();
  return S_OK;
}

LRESULT GameApp::HandleMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (uMsg == WM_PAINT && m_bLoading) {
    HDC dc = GetDC(hWnd);
    if (dc) {
      char text[256];
      std::snprintf(text, sizeof text, "Loading... Please wait");
      RECT rect;
      GetClientRect(hWnd, &rect);
      DrawTextA(dc, text, -1, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      ReleaseDC(hWnd, dc);
    }
  }
  return AppShell::HandleMessage(hWnd, uMsg, wParam, lParam);
}
