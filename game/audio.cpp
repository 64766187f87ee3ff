// The game's audio: the music manager from start-up to shut-down, with the
// "BOUNCE" sound loaded from the program's resources.
#include "audio/music_manager.h"
#include "game/game_app.h"
#include "platform/dxtrace.h"

// The music system starts with the game and holds the "BOUNCE" sound as a
// downloaded segment; nothing plays it. A machine without sound plays on.
HRESULT GameApp::SetUpAudio(HWND hWnd) {
  m_pMusicManager = new MusicManager;
  HRESULT hr = m_pMusicManager->Initialize(hWnd, 128, DMUS_APATH_DYNAMIC_STEREO);
  if (FAILED(hr)) return DXTraceA("vantrell", __LINE__, hr, "m_pMusicManager->Initialize", FALSE);
  char directory[MAX_PATH];
  DWORD length = GetCurrentDirectoryA(MAX_PATH, directory);
  if (length == 0 || length >= MAX_PATH) directory[0] = 0;  // the loader refuses the empty path
  m_pMusicManager->SetSearchDirectory(directory);
  m_pMusicManager->CreateSegmentFromResource(&m_pBounceSegment, "BOUNCE", "WAVE", TRUE, FALSE);
  return S_OK;
}

void GameApp::FreeAudio() {
  // The segment borrows the manager's loader and performance: it goes first.
  if (m_pBounceSegment) {
    delete m_pBounceSegment;
    m_pBounceSegment = nullptr;
  }
  if (m_pMusicManager) {
    delete m_pMusicManager;
    m_pMusicManager = nullptr;
  }
}
