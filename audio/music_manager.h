// The program's door to DirectMusic: starts COM for its thread, makes the
// loader and the performance, and makes segments (from files or the
// program's resources), scripts, chord maps, styles and motif segments.
// Everything it makes borrows its loader and performance, so it is deleted
// before the manager. Names of 260 characters or more are refused with
// E_INVALIDARG; creation before Initialize answers E_UNEXPECTED; a second
// Initialize (after a failed one, say) lets the first objects go.
#pragma once

#include "audio/music_script.h"
#include "audio/music_segment.h"

class MusicManager {
 public:
  MusicManager();
  ~MusicManager();
  MusicManager(const MusicManager&) = delete;
  MusicManager& operator=(const MusicManager&) = delete;

  HRESULT Initialize(HWND hWnd, DWORD dwPChannels, DWORD dwDefaultPathType);
  HRESULT SetSearchDirectory(const char* strMediaPath);
  IDirectMusicAudioPath8* GetDefaultAudioPath();
  void CollectGarbage();

  HRESULT CreateSegmentFromFile(MusicSegment** ppSegment, const char* strFileName, BOOL bDownloadNow,
                                BOOL bIsMidiFile);
  HRESULT CreateSegmentFromResource(MusicSegment** ppSegment, const char* strResource, const char* strResourceType,
                                    BOOL bDownloadNow, BOOL bIsMidiFile);
  HRESULT CreateScriptFromFile(MusicScript** ppScript, const char* strFileName);
  HRESULT CreateChordMapFromFile(IDirectMusicChordMap** ppChordMap, const char* strFileName);
  HRESULT CreateStyleFromFile(IDirectMusicStyle8** ppStyle, const char* strFileName);
  HRESULT CreateSegmentFromMotif(IDirectMusicSegment8** ppSegment, const char* strStyleFileName,
                                 const char* strMotifName);

  BOOL m_bComInitialized;
  IDirectMusicLoader8* m_pLoader;
  IDirectMusicPerformance8* m_pPerformance;

 private:
  void Release();
  template <class T>
  HRESULT LoadNamed(REFGUID clsid, REFIID iid, const char* strFileName, T** out);
  HRESULT WrapSegment(MusicSegment** ppSegment, IDirectMusicSegment8* pSegment, BOOL bDownloadNow,
                      BOOL bIsMidiFile);
};
