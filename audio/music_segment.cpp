/*
 * Plays, stops and downloads one segment whose reference it takes over at construction, on a
 * loader and performance it borrows. Download sets m_bDownloaded, which Play requires and Unload
 * clears. The segment's own audio path, if it has one, stands in wherever the caller gives none.
 */
#include "audio/music_segment.h"

MusicSegment::MusicSegment(IDirectMusicPerformance8* pPerformance, IDirectMusicLoader8* pLoader,
                           IDirectMusicSegment8* pSegment)
    : m_pSegment(pSegment),
      m_pLoader(pLoader),
      m_pPerformance(pPerformance),
      m_pSegmentAudioPath(nullptr),
      m_bDownloaded(FALSE) {
  // A segment that carries its own audio path configuration plays on a path
  // of its own.
  IUnknown* pConfig = nullptr;
  if (m_pSegment && m_pPerformance && SUCCEEDED(m_pSegment->GetAudioPathConfig(&pConfig))) {
    m_pPerformance->CreateAudioPath(pConfig, TRUE, &m_pSegmentAudioPath);
    // GetAudioPathConfig handed out a reference, which is no longer needed once the path is made.
    if (pConfig) pConfig->Release();
  }
}

MusicSegment::~MusicSegment() {
  if (!m_pSegment) return;
  // The loader forgets the segment, so its memory goes with the last
  // reference.
  if (m_pLoader) m_pLoader->ReleaseObjectByUnknown(m_pSegment);
  // Unloading needs both the segment and its path, so it comes before either is released.
  if (m_bDownloaded) {
    if (m_pSegmentAudioPath) m_pSegment->Unload(m_pSegmentAudioPath);
    else if (m_pPerformance) m_pSegment->Unload(m_pPerformance);
  }
  if (m_pSegmentAudioPath) {
    m_pSegmentAudioPath->Release();
    m_pSegmentAudioPath = nullptr;
  }
  m_pSegment->Release();
  m_pSegment = nullptr;
  m_pLoader = nullptr;
  m_pPerformance = nullptr;
}

// Downloads and unloads go to the given path, else the segment's own, else
// the performance.
IUnknown* MusicSegment::Target(IDirectMusicAudioPath8* pAudioPath) const {
  if (pAudioPath) return pAudioPath;
  if (m_pSegmentAudioPath) return m_pSegmentAudioPath;
  return m_pPerformance;
}

HRESULT MusicSegment::Play(DWORD dwFlags, IDirectMusicAudioPath8* pAudioPath) {
  if (!m_pSegment || !m_pPerformance) return CO_E_NOTINITIALIZED;
  if (!m_bDownloaded) return E_FAIL;
  // If this is still null, the performance plays the segment on its default path.
  if (!pAudioPath) pAudioPath = m_pSegmentAudioPath;
  return m_pPerformance->PlaySegmentEx(m_pSegment, nullptr, nullptr, dwFlags, 0, nullptr, nullptr, pAudioPath);
}

HRESULT MusicSegment::Download(IDirectMusicAudioPath8* pAudioPath) {
  if (!m_pSegment) return CO_E_NOTINITIALIZED;
  HRESULT hr = m_pSegment->Download(Target(pAudioPath));
  if (SUCCEEDED(hr)) m_bDownloaded = TRUE;
  return hr;
}

HRESULT MusicSegment::Unload(IDirectMusicAudioPath8* pAudioPath) {
  if (!m_pSegment) return CO_E_NOTINITIALIZED;
  HRESULT hr = m_pSegment->Unload(Target(pAudioPath));
  // The flag is no count: after two downloads, one successful Unload already makes Play answer
  // E_FAIL.
  if (SUCCEEDED(hr)) m_bDownloaded = FALSE;
  return hr;
}

BOOL MusicSegment::IsPlaying() {
  // Without a segment or a performance nothing can be playing.
  if (!m_pSegment || !m_pPerformance) return FALSE;
  // A segment that is not playing yields S_FALSE, which SUCCEEDED would accept, hence the
  // comparison with S_OK.
  return m_pPerformance->IsPlaying(m_pSegment, nullptr) == S_OK ? TRUE : FALSE;
}

HRESULT MusicSegment::Stop(DWORD dwFlags) {
  // The segment check matters here: a null segment would tell the performance to stop everything.
  if (!m_pSegment || !m_pPerformance) return CO_E_NOTINITIALIZED;
  return m_pPerformance->Stop(m_pSegment, nullptr, 0, dwFlags);
}

HRESULT MusicSegment::SetRepeats(DWORD dwRepeats) {
  if (!m_pSegment) return CO_E_NOTINITIALIZED;
  return m_pSegment->SetRepeats(dwRepeats);
}

HRESULT MusicSegment::GetStyle(IDirectMusicStyle8** ppStyle, DWORD dwStyleIndex) {
  if (!m_pSegment) return CO_E_NOTINITIALIZED;
  return m_pSegment->GetParam(GUID_IDirectMusicStyle, 0xFFFFFFFF, dwStyleIndex, 0, nullptr, ppStyle);
}
