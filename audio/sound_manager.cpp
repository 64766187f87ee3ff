/*
 * Owns the DirectSound device object and builds sounds on it. Initialize must succeed first;
 * without a device the other calls return CO_E_NOTINITIALIZED. The two whole-wave creators wrap
 * their source in a WaveFile and pass it to CreateSound, which makes one buffer, duplicates it and
 * hands everything to a Sound. The streaming creator makes a single buffer, sets an event position
 * at the end of each block and hands both buffer and wave to a StreamingSound. Until that handover
 * each failure path has to release what was made so far.
 */
#include "audio/sound_manager.h"

#include <new>

#include "audio/sound_trace.h"

namespace {

// Releases every buffer made so far of a sound that could not be made.
void ReleaseBuffers(LPDIRECTSOUNDBUFFER* apBuffers, DWORD dwCount) {
  // Entries not yet made are null, so the full count can be passed whatever step failed.
  for (DWORD i = 0; i < dwCount; ++i)
    if (apBuffers[i]) {
      apBuffers[i]->Release();
      apBuffers[i] = nullptr;
    }
}

}  // namespace

SoundManager::SoundManager() : m_pDirectSound(nullptr) {}

SoundManager::~SoundManager() {
  if (m_pDirectSound) m_pDirectSound->Release();
  m_pDirectSound = nullptr;
}

HRESULT SoundManager::Initialize(HWND hWnd, DWORD dwCoopLevel, DWORD dwPrimaryChannels,
                                 DWORD dwPrimaryFreq, DWORD dwPrimaryBitRate) {
  // A repeated call starts with a new device; the old one's reference is dropped first. If
  // creation then fails, the pointer stays null and the other methods refuse to work.
  if (m_pDirectSound) m_pDirectSound->Release();
  m_pDirectSound = nullptr;
  HRESULT hr;
  if (FAILED(hr = DirectSoundCreate8(nullptr, &m_pDirectSound, nullptr)))
    return SOUND_TRACE("DirectSoundCreate8", hr);
  // The level comes before the format because DirectSound lets SetFormat change the primary buffer
  // only at priority level or above.
  if (FAILED(hr = m_pDirectSound->SetCooperativeLevel(hWnd, dwCoopLevel)))
    return SOUND_TRACE("SetCooperativeLevel", hr);
  if (FAILED(hr = SetPrimaryBufferFormat(dwPrimaryChannels, dwPrimaryFreq, dwPrimaryBitRate)))
    return SOUND_TRACE("SetPrimaryBufferFormat", hr);
  return S_OK;
}

HRESULT SoundManager::SetPrimaryBufferFormat(DWORD dwPrimaryChannels, DWORD dwPrimaryFreq,
                                             DWORD dwPrimaryBitRate) {
  if (!m_pDirectSound) return CO_E_NOTINITIALIZED;
  // A primary buffer is described with size 0 and no format, which the zeroed structure provides;
  // the format is set afterwards.
  DSBUFFERDESC dsbd{};
  dsbd.dwSize = sizeof dsbd;
  dsbd.dwFlags = DSBCAPS_PRIMARYBUFFER;
  LPDIRECTSOUNDBUFFER pPrimary = nullptr;
  HRESULT hr;
  if (FAILED(hr = m_pDirectSound->CreateSoundBuffer(&dsbd, &pPrimary, nullptr)))
    return SOUND_TRACE("CreateSoundBuffer", hr);
  WAVEFORMATEX wfx{};
  wfx.wFormatTag = WAVE_FORMAT_PCM;
  wfx.nChannels = static_cast<WORD>(dwPrimaryChannels);
  wfx.nSamplesPerSec = dwPrimaryFreq;
  wfx.wBitsPerSample = static_cast<WORD>(dwPrimaryBitRate);
  // For 16-bit stereo at 44100 Hz this gives 16 / 8 * 2 = 4 bytes a frame and 176400 bytes a
  // second.
  wfx.nBlockAlign = static_cast<WORD>(wfx.wBitsPerSample / 8 * wfx.nChannels);
  wfx.nAvgBytesPerSec = wfx.nSamplesPerSec * wfx.nBlockAlign;
  hr = pPrimary->SetFormat(&wfx);
  // Released before the result is looked at, so neither path leaks it.
  pPrimary->Release();
  if (FAILED(hr)) return SOUND_TRACE("SetFormat", hr);
  return S_OK;
}

HRESULT SoundManager::Get3DListener(LPDIRECTSOUND3DLISTENER* ppDSListener) {
  if (!ppDSListener) return E_INVALIDARG;
  if (!m_pDirectSound) return CO_E_NOTINITIALIZED;
  *ppDSListener = nullptr;
  DSBUFFERDESC dsbd{};
  dsbd.dwSize = sizeof dsbd;
  // The listener interface is available only from a primary buffer created with 3D control.
  dsbd.dwFlags = DSBCAPS_CTRL3D | DSBCAPS_PRIMARYBUFFER;
  LPDIRECTSOUNDBUFFER pPrimary = nullptr;
  HRESULT hr;
  if (FAILED(hr = m_pDirectSound->CreateSoundBuffer(&dsbd, &pPrimary, nullptr)))
    return SOUND_TRACE("CreateSoundBuffer", hr);
  hr = pPrimary->QueryInterface(IID_IDirectSound3DListener, reinterpret_cast<void**>(ppDSListener));
  // The listener holds its own reference, so it survives this release; the caller releases the
  // listener.
  pPrimary->Release();
  if (FAILED(hr)) return SOUND_TRACE("QueryInterface", hr);
  return S_OK;
}

HRESULT SoundManager::CreateFromFile(Sound** ppSound, LPCSTR strWaveFileName,
                                     DWORD dwCreationFlags, GUID guid3DAlgorithm,
                                     DWORD dwNumBuffers) {
  if (!m_pDirectSound) return CO_E_NOTINITIALIZED;
  if (!strWaveFileName || !ppSound || dwNumBuffers < 1) return E_INVALIDARG;
  auto* pWaveFile = new (std::nothrow) WaveFile;
  if (!pWaveFile) return E_OUTOFMEMORY;
  pWaveFile->Open(strWaveFileName, nullptr, WAVEFILE_READ);
  // The size is set only once Open has succeeded, so this one test covers a name that could not be
  // opened as well as a wave without samples.
  if (pWaveFile->GetSize() == 0) {
    delete pWaveFile;
    return E_FAIL;
  }
  // CreateSound owns the wave file from here on, whether it succeeds or fails. On failure *ppSound
  // may be left as it was, so callers must test the result, not the pointer.
  return CreateSound(ppSound, pWaveFile, pWaveFile->GetSize(), pWaveFile->m_pwfx, dwCreationFlags,
                     guid3DAlgorithm, dwNumBuffers, FALSE);
}

HRESULT SoundManager::CreateFromMemory(Sound** ppSound, BYTE* pbData, ULONG ulDataSize,
                                       LPWAVEFORMATEX pwfx, DWORD dwCreationFlags,
                                       GUID guid3DAlgorithm, DWORD dwNumBuffers) {
  if (!m_pDirectSound) return CO_E_NOTINITIALIZED;
  if (!pbData || !pwfx || !ppSound || dwNumBuffers < 1) return E_INVALIDARG;
  auto* pWaveFile = new (std::nothrow) WaveFile;
  if (!pWaveFile) return E_OUTOFMEMORY;
  // The wave file keeps pointers to the samples and format instead of copying them: a lost buffer
  // is later refilled from that same memory.
  pWaveFile->OpenFromMemory(pbData, ulDataSize, pwfx, WAVEFILE_READ);
  HRESULT hr = CreateSound(ppSound, pWaveFile, ulDataSize, pwfx, dwCreationFlags, guid3DAlgorithm,
                           dwNumBuffers, TRUE);
  // Success codes become S_OK, so DS_NO_VIRTUALIZATION is not reported here, unlike in
  // CreateFromFile.
  return FAILED(hr) ? hr : S_OK;
}

HRESULT SoundManager::CreateSound(Sound** ppSound, WaveFile* pWaveFile, DWORD dwBufferBytes,
                                  LPWAVEFORMATEX pwfx, DWORD dwCreationFlags, GUID guid3DAlgorithm,
                                  DWORD dwNumBuffers, BOOL bTraceTooSmall) {
  // The trailing parentheses zero the entries; ReleaseBuffers relies on that when only some of the
  // buffers were made.
  auto* apBuffers = new (std::nothrow) LPDIRECTSOUNDBUFFER[dwNumBuffers]();
  if (!apBuffers) {
    delete pWaveFile;
    return E_OUTOFMEMORY;
  }
  DSBUFFERDESC dsbd{};
  dsbd.dwSize = sizeof dsbd;
  dsbd.dwFlags = dwCreationFlags;
  dsbd.dwBufferBytes = dwBufferBytes;
  dsbd.guid3DAlgorithm = guid3DAlgorithm;
  dsbd.lpwfxFormat = pwfx;
  // Kept apart from hr, which the duplicates' results overwrite, so that the first buffer's
  // success code can still be returned.
  HRESULT hrCreated = m_pDirectSound->CreateSoundBuffer(&dsbd, &apBuffers[0], nullptr);
  HRESULT hr = hrCreated;
  if (FAILED(hr) && (bTraceTooSmall || hr != DSERR_BUFFERTOOSMALL)) SOUND_TRACE("CreateSoundBuffer", hr);
  // The loop stops at the first failure, with hr holding its code.
  for (DWORD i = 1; SUCCEEDED(hr) && i < dwNumBuffers; ++i)
    if (FAILED(hr = m_pDirectSound->DuplicateSoundBuffer(apBuffers[0], &apBuffers[i])))
      SOUND_TRACE("DuplicateSoundBuffer", hr);
  if (SUCCEEDED(hr)) {
    *ppSound = new (std::nothrow) Sound(apBuffers, dwBufferBytes, dwNumBuffers, pWaveFile);
    if (!*ppSound) hr = E_OUTOFMEMORY;
  }
  // When the Sound itself could not be allocated its constructor never ran, so the buffers and the
  // wave file are still to be freed here.
  if (FAILED(hr)) {
    ReleaseBuffers(apBuffers, dwNumBuffers);
    delete pWaveFile;
  }
  // The Sound copied the entries, so this temporary array goes on both paths.
  delete[] apBuffers;
  // DS_NO_VIRTUALIZATION, a success, is handed on.
  return FAILED(hr) ? hr : hrCreated;
}

HRESULT SoundManager::CreateStreamingFromFile(StreamingSound** ppStreamingSound,
                                              LPCSTR strWaveFileName, DWORD dwCreationFlags,
                                              GUID guid3DAlgorithm, DWORD dwNotifyCount,
                                              DWORD dwNotifySize, HANDLE hNotifyEvent) {
  if (!m_pDirectSound) return CO_E_NOTINITIALIZED;
  if (!strWaveFileName || !ppStreamingSound || !hNotifyEvent) return E_INVALIDARG;
  // The buffer's length is the blocks' total: none, or more than a buffer
  // can hold, is refused before anything is made; so are more blocks than
  // a buffer can be told about.
  uint64_t qwBufferBytes = uint64_t(dwNotifyCount) * dwNotifySize;
  // The product is taken in 64 bits: 65536 blocks of 65536 bytes would wrap to 0 in 32.
  if (qwBufferBytes == 0 || qwBufferBytes > DSBSIZE_MAX || dwNotifyCount > DSBNOTIFICATIONS_MAX)
    return E_INVALIDARG;
  DWORD dwBufferBytes = static_cast<DWORD>(qwBufferBytes);

  auto* pWaveFile = new (std::nothrow) WaveFile;
  if (!pWaveFile) return E_OUTOFMEMORY;
  pWaveFile->Open(strWaveFileName, nullptr, WAVEFILE_READ);

  DSBUFFERDESC dsbd{};
  dsbd.dwSize = sizeof dsbd;
  // Position notify is needed for the IDirectSoundNotify interface below; the second flag asks for
  // the more accurate play cursor, from which the stream counts the bytes played.
  dsbd.dwFlags = dwCreationFlags | DSBCAPS_CTRLPOSITIONNOTIFY | DSBCAPS_GETCURRENTPOSITION2;
  dsbd.dwBufferBytes = dwBufferBytes;
  dsbd.guid3DAlgorithm = guid3DAlgorithm;
  dsbd.lpwfxFormat = pWaveFile->m_pwfx;
  LPDIRECTSOUNDBUFFER pBuffer = nullptr;
  HRESULT hr;
  if (FAILED(hr = m_pDirectSound->CreateSoundBuffer(&dsbd, &pBuffer, nullptr))) {
    delete pWaveFile;
    // Both codes are reported without the box; other failures show it.
    if (hr == DSERR_BADFORMAT || hr == E_INVALIDARG) return SOUND_TRACE_QUIET("CreateSoundBuffer", hr);
    return SOUND_TRACE("CreateSoundBuffer", hr);
  }
  LPDIRECTSOUNDNOTIFY pNotify = nullptr;
  if (FAILED(hr = pBuffer->QueryInterface(IID_IDirectSoundNotify, reinterpret_cast<void**>(&pNotify)))) {
    pBuffer->Release();
    delete pWaveFile;
    return SOUND_TRACE("QueryInterface", hr);
  }
  auto* aPositions = new (std::nothrow) DSBPOSITIONNOTIFY[dwNotifyCount];
  if (!aPositions) {
    hr = E_OUTOFMEMORY;
  } else {
    for (DWORD i = 0; i < dwNotifyCount; ++i) {
      // The last byte of each block: blocks of 1000 bytes give 999, 1999, 2999 and so on. All
      // share one event, so a signal does not tell which block ended; the stream keeps track with
      // its fill offset.
      aPositions[i].dwOffset = dwNotifySize * i + dwNotifySize - 1;
      aPositions[i].hEventNotify = hNotifyEvent;
    }
    // Positions can be set only while the buffer is stopped, so this happens before anyone can
    // play it.
    hr = pNotify->SetNotificationPositions(dwNotifyCount, aPositions);
  }
  pNotify->Release();
  delete[] aPositions;
  if (FAILED(hr)) {
    pBuffer->Release();
    delete pWaveFile;
    return hr == E_OUTOFMEMORY ? hr : SOUND_TRACE("SetNotificationPositions", hr);
  }
  *ppStreamingSound = new (std::nothrow) StreamingSound(pBuffer, dwBufferBytes, pWaveFile, dwNotifySize);
  // No StreamingSound was constructed, so the buffer and wave file still belong to this function.
  if (!*ppStreamingSound) {
    pBuffer->Release();
    delete pWaveFile;
    return E_OUTOFMEMORY;
  }
  return S_OK;
}
