// The program's DirectSound object: made for a window with a cooperative
// level and a primary buffer format, it hands out the 3D listener and makes
// sounds from wave files, resources or memory, and streaming sounds.
// Sounds are deleted before their manager.
#pragma once

#include "audio/sound.h"
#include "platform/dsound.h"

class SoundManager {
 public:
  SoundManager();
  ~SoundManager();
  SoundManager(const SoundManager&) = delete;
  SoundManager& operator=(const SoundManager&) = delete;

  HRESULT Initialize(HWND hWnd, DWORD dwCoopLevel, DWORD dwPrimaryChannels, DWORD dwPrimaryFreq,
                     DWORD dwPrimaryBitRate);
  HRESULT SetPrimaryBufferFormat(DWORD dwPrimaryChannels, DWORD dwPrimaryFreq,
                                 DWORD dwPrimaryBitRate);
  HRESULT Get3DListener(LPDIRECTSOUND3DLISTENER* ppDSListener);

  // dwNumBuffers buffers (one and its duplicates) over a file or a "WAVE" or
  // "WAV" resource; DS_NO_VIRTUALIZATION when the 3D algorithm asked for
  // could not be had.
  HRESULT CreateFromFile(Sound** ppSound, LPCSTR strWaveFileName, DWORD dwCreationFlags,
                         GUID guid3DAlgorithm, DWORD dwNumBuffers);
  // The same over the caller's samples and format, which must outlive the
  // sound.
  HRESULT CreateFromMemory(Sound** ppSound, BYTE* pbData, ULONG ulDataSize, LPWAVEFORMATEX pwfx,
                           DWORD dwCreationFlags, GUID guid3DAlgorithm, DWORD dwNumBuffers);
  // One buffer of dwNotifyCount blocks of dwNotifySize bytes; hNotifyEvent
  // is signalled as play passes the last byte of each block.
  HRESULT CreateStreamingFromFile(StreamingSound** ppStreamingSound, LPCSTR strWaveFileName,
                                  DWORD dwCreationFlags, GUID guid3DAlgorithm,
                                  DWORD dwNotifyCount, DWORD dwNotifySize, HANDLE hNotifyEvent);

  IDirectSound8* m_pDirectSound;

 private:
  // The first buffer over the wave's samples, its duplicates and the sound;
  // on failure everything made, the wave file too, is let go. A buffer too
  // small for its effects is traced only with bTraceTooSmall.
  HRESULT CreateSound(Sound** ppSound, WaveFile* pWaveFile, DWORD dwBufferBytes, LPWAVEFORMATEX pwfx,
                      DWORD dwCreationFlags, GUID guid3DAlgorithm, DWORD dwNumBuffers,
                      BOOL bTraceTooSmall);
};
