// One DirectMusic segment with the loader and performance of the manager
// that made it (borrowed: delete every segment before its manager), the
// audio path built from the segment's own configuration, and whether it is
// downloaded.
#pragma once

#include "platform/dmusic.h"

class MusicSegment {
 public:
  MusicSegment(IDirectMusicPerformance8* pPerformance, IDirectMusicLoader8* pLoader,
               IDirectMusicSegment8* pSegment);
  virtual ~MusicSegment();
  MusicSegment(const MusicSegment&) = delete;
  MusicSegment& operator=(const MusicSegment&) = delete;

  HRESULT Play(DWORD dwFlags, IDirectMusicAudioPath8* pAudioPath = nullptr);
  HRESULT Download(IDirectMusicAudioPath8* pAudioPath = nullptr);
  HRESULT Unload(IDirectMusicAudioPath8* pAudioPath = nullptr);
  // TRUE while the performance plays the segment; FALSE otherwise, also for
  // a segment without a performance.
  BOOL IsPlaying();
  HRESULT Stop(DWORD dwFlags = 0);
  HRESULT SetRepeats(DWORD dwRepeats);
  HRESULT GetStyle(IDirectMusicStyle8** ppStyle, DWORD dwStyleIndex = 0);

  IDirectMusicSegment8* m_pSegment;
  IDirectMusicLoader8* m_pLoader;
  IDirectMusicPerformance8* m_pPerformance;
  IDirectMusicAudioPath8* m_pSegmentAudioPath;
  BOOL m_bDownloaded;

 private:
  IUnknown* Target(IDirectMusicAudioPath8* pAudioPath) const;
};
