/*
 * Plays wave data through DirectSound secondary buffers, either held whole or streamed block by
 * block. Both kinds rely on FillBufferWithSound, which has RestoreBuffer bring back lost memory,
 * then copies the wave from its start and pads what is left. Play picks a buffer, refills it if it
 * had been lost, and starts it. A stream is filled completely when it is made; after that
 * HandleStreamNotification refills the block at m_dwFillOffset, adds up the play cursor's movement
 * and moves the offset on. The wave file's read position is shared state: a full fill rewinds it,
 * a block refill continues from it.
 */
#include "audio/sound.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "audio/sound_trace.h"

namespace {

// A buffer that stays lost is given up on after this many tries, 10 ms
// apart (five seconds), instead of waiting for ever.
constexpr int kRestoreTries = 500;

}  // namespace

// The sound takes over the buffer references and the wave file even when its own array cannot be
// allocated; the caller keeps only the array it passed in.
Sound::Sound(LPDIRECTSOUNDBUFFER* apBuffers, DWORD dwBufferBytes, DWORD dwBufferCount,
             WaveFile* pWaveFile)
    : m_apBuffers(new (std::nothrow) LPDIRECTSOUNDBUFFER[dwBufferCount]),
      m_dwBufferBytes(dwBufferBytes),
      m_pWaveFile(pWaveFile),
      m_dwBufferCount(dwBufferCount) {
  if (!m_apBuffers) {
    // Without an array the sound holds nothing: the buffers go now.
    for (DWORD i = 0; i < dwBufferCount; ++i)
      if (apBuffers[i]) apBuffers[i]->Release();
    m_dwBufferCount = 0;
    return;
  }
  for (DWORD i = 0; i < dwBufferCount; ++i) m_apBuffers[i] = apBuffers[i];
  // Duplicates share the first buffer's sample memory, so one fill serves them all.
  if (dwBufferCount > 0) FillBufferWithSound(m_apBuffers[0], FALSE);
  for (DWORD i = 0; i < dwBufferCount; ++i)
    if (m_apBuffers[i]) m_apBuffers[i]->SetCurrentPosition(0);
}

Sound::~Sound() {
  if (m_apBuffers)
    for (DWORD i = 0; i < m_dwBufferCount; ++i)
      if (m_apBuffers[i]) m_apBuffers[i]->Release();
  delete[] m_apBuffers;
  m_apBuffers = nullptr;
  delete m_pWaveFile;
  m_pWaveFile = nullptr;
}

BYTE Sound::SilenceByte() const {
  // 8-bit PCM is unsigned with its midpoint at 0x80, wider PCM is signed around 0; a 0 in an 8-bit
  // buffer would be the lowest sample value, not silence.
  return m_pWaveFile && m_pWaveFile->m_pwfx && m_pWaveFile->m_pwfx->wBitsPerSample == 8 ? 0x80 : 0;
}

// ResetFile makes the whole wave readable again before each pass. With a wave of 1000 bytes, a
// block of 4096 and 500 already filled, the passes reach 1500, 2500 and 3500, and the last one
// reads only 596.
HRESULT Sound::ReadRepeating(BYTE* pbBlock, DWORD dwFilled, DWORD dwBlockBytes) {
  while (dwFilled < dwBlockBytes) {
    HRESULT hr;
    if (FAILED(hr = m_pWaveFile->ResetFile())) return SOUND_TRACE("ResetFile", hr);
    DWORD dwRead = 0;
    if (FAILED(hr = m_pWaveFile->Read(pbBlock + dwFilled, dwBlockBytes - dwFilled, &dwRead)))
      return SOUND_TRACE("Read", hr);
    if (dwRead == 0) {
      // The wave has nothing to repeat: silence, rather than trying for ever.
      std::memset(pbBlock + dwFilled, SilenceByte(), dwBlockBytes - dwFilled);
      break;
    }
    dwFilled += dwRead;
  }
  return S_OK;
}

HRESULT Sound::FillBufferWithSound(LPDIRECTSOUNDBUFFER pBuffer, BOOL bRepeat) {
  if (!pBuffer || !m_pWaveFile) return CO_E_NOTINITIALIZED;
  HRESULT hr;
  // A lost buffer cannot be locked. The S_FALSE for a buffer that was not lost counts as success
  // here.
  if (FAILED(hr = RestoreBuffer(pBuffer, nullptr))) return SOUND_TRACE("RestoreBuffer", hr);
  void* pLocked = nullptr;
  DWORD dwLockedBytes = 0;
  // A lock of the whole buffer from offset 0 cannot wrap, so no second region is asked for.
  if (FAILED(hr = pBuffer->Lock(0, m_dwBufferBytes, &pLocked, &dwLockedBytes, nullptr, nullptr, 0)))
    return SOUND_TRACE("Lock", hr);
  BYTE* pbLocked = static_cast<BYTE*>(pLocked);
  m_pWaveFile->ResetFile();
  DWORD dwRead = 0;
  if (FAILED(hr = m_pWaveFile->Read(pbLocked, dwLockedBytes, &dwRead))) {
    pBuffer->Unlock(pLocked, dwLockedBytes, nullptr, 0);
    return SOUND_TRACE("Read", hr);
  }
  if (dwRead == 0) {
    std::memset(pbLocked, SilenceByte(), dwLockedBytes);
  } else if (dwRead < dwLockedBytes) {
    if (bRepeat) {
      hr = ReadRepeating(pbLocked, dwRead, dwLockedBytes);
    } else {
      std::memset(pbLocked + dwRead, SilenceByte(), dwLockedBytes - dwRead);
    }
  }
  // The lock is given back whatever happened.
  pBuffer->Unlock(pLocked, dwLockedBytes, nullptr, 0);
  return FAILED(hr) ? hr : S_OK;
}

HRESULT Sound::RestoreBuffer(LPDIRECTSOUNDBUFFER pBuffer, BOOL* pbWasRestored) {
  if (!pBuffer) return CO_E_NOTINITIALIZED;
  if (pbWasRestored) *pbWasRestored = FALSE;
  DWORD dwStatus = 0;
  HRESULT hr;
  if (FAILED(hr = pBuffer->GetStatus(&dwStatus))) return SOUND_TRACE("GetStatus", hr);
  if (!(dwStatus & DSBSTATUS_BUFFERLOST)) return S_FALSE;
  // Only DSERR_BUFFERLOST is worth another try; any other result ends the loop and is judged
  // below. The calling thread sleeps between tries, so a call can block for about five seconds.
  for (int tries = 1; (hr = pBuffer->Restore()) == DSERR_BUFFERLOST; ++tries) {
    if (tries == kRestoreTries) return DSERR_BUFFERLOST;
    Sleep(10);
  }
  if (FAILED(hr)) return hr;
  if (pbWasRestored) *pbWasRestored = TRUE;
  return S_OK;
}

LPDIRECTSOUNDBUFFER Sound::GetFreeBuffer() {
  if (!m_apBuffers || m_dwBufferCount == 0) return nullptr;
  for (DWORD i = 0; i < m_dwBufferCount; ++i) {
    if (!m_apBuffers[i]) continue;
    DWORD dwStatus = 0;
    // A buffer whose status cannot be read counts as not playing and may be handed out.
    if (FAILED(m_apBuffers[i]->GetStatus(&dwStatus))) dwStatus = 0;
    if (!(dwStatus & DSBSTATUS_PLAYING)) return m_apBuffers[i];
  }
  // Every usable buffer is playing, so the caller gets one that may still be sounding. The pointer
  // is borrowed, and nothing is reserved: two calls without a Play between them can return the
  // same buffer.
  return m_apBuffers[std::rand() % m_dwBufferCount];
}

LPDIRECTSOUNDBUFFER Sound::GetBuffer(DWORD dwIndex) {
  if (!m_apBuffers || dwIndex >= m_dwBufferCount) return nullptr;
  return m_apBuffers[dwIndex];
}

HRESULT Sound::Get3DBuffer(DWORD dwIndex, LPDIRECTSOUND3DBUFFER* ppDS3DBuffer) {
  if (!m_apBuffers) return CO_E_NOTINITIALIZED;
  if (dwIndex >= m_dwBufferCount || !ppDS3DBuffer) return E_INVALIDARG;
  *ppDS3DBuffer = nullptr;
  // The interface carries its own reference, which the caller releases. DirectSound grants it only
  // for buffers created with DSBCAPS_CTRL3D.
  return m_apBuffers[dwIndex]->QueryInterface(IID_IDirectSound3DBuffer,
                                              reinterpret_cast<void**>(ppDS3DBuffer));
}

HRESULT Sound::Play(DWORD dwPriority, DWORD dwFlags) {
  if (!m_apBuffers) return CO_E_NOTINITIALIZED;
  LPDIRECTSOUNDBUFFER pBuffer = GetFreeBuffer();
  if (!pBuffer) return SOUND_TRACE("GetFreeBuffer", E_FAIL);
  HRESULT hr;
  BOOL bRestored;
  if (FAILED(hr = RestoreBuffer(pBuffer, &bRestored))) return SOUND_TRACE("RestoreBuffer", hr);
  // Restoring brings back the memory but not the samples, so they are read from the wave again
  // before playing. The rewind covers every buffer of the sound, not just this one.
  if (bRestored) {
    if (FAILED(hr = FillBufferWithSound(pBuffer, FALSE))) return SOUND_TRACE("FillBufferWithSound", hr);
    Reset();
  }
  return pBuffer->Play(0, dwPriority, dwFlags);
}

HRESULT Sound::Stop() {
  if (!m_apBuffers) return CO_E_NOTINITIALIZED;
  HRESULT hr = 0;
  // OR-ing keeps the failure bit if any call failed, but the code itself can be a mixture:
  // 0x88780096 and 0x80004005 give 0x88784097. Test it with FAILED, not against one error. Reset
  // builds its result the same way.
  for (DWORD i = 0; i < m_dwBufferCount; ++i)
    if (m_apBuffers[i]) hr |= m_apBuffers[i]->Stop();
  return hr;
}

HRESULT Sound::Reset() {
  if (!m_apBuffers) return CO_E_NOTINITIALIZED;
  HRESULT hr = 0;
  for (DWORD i = 0; i < m_dwBufferCount; ++i)
    if (m_apBuffers[i]) hr |= m_apBuffers[i]->SetCurrentPosition(0);
  return hr;
}

BOOL Sound::IsPlaying() {
  if (!m_apBuffers) return FALSE;
  for (DWORD i = 0; i < m_dwBufferCount; ++i) {
    if (!m_apBuffers[i]) continue;
    DWORD dwStatus = 0;
    if (FAILED(m_apBuffers[i]->GetStatus(&dwStatus))) dwStatus = 0;
    if (dwStatus & DSBSTATUS_PLAYING) return TRUE;
  }
  return FALSE;
}

// ---- streaming ----------------------------------------------------------------

StreamingSound::StreamingSound(LPDIRECTSOUNDBUFFER pBuffer, DWORD dwBufferBytes,
                               WaveFile* pWaveFile, DWORD dwBlockBytes)
    : Sound(&pBuffer, dwBufferBytes, 1, pWaveFile),
      m_dwPrevPlayCursor(0),
      m_dwBytesPlayed(0),
      m_dwBlockBytes(dwBlockBytes),
      m_dwFillOffset(0),
      m_bWaveEnded(FALSE) {}

// Nothing of its own to free: the base destructor releases the buffer and deletes the wave file.
StreamingSound::~StreamingSound() = default;

HRESULT StreamingSound::HandleStreamNotification(BOOL bLoopedPlay) {
  if (!m_apBuffers || !m_pWaveFile) return CO_E_NOTINITIALIZED;
  LPDIRECTSOUNDBUFFER pBuffer = m_apBuffers[0];
  HRESULT hr;
  BOOL bRestored;
  if (FAILED(hr = RestoreBuffer(pBuffer, &bRestored))) return SOUND_TRACE("RestoreBuffer", hr);
  if (bRestored) {
    // Its memory is gone: all of it again from the wave's start.
    if (FAILED(hr = FillBufferWithSound(pBuffer, FALSE))) return SOUND_TRACE("FillBufferWithSound", hr);
    return S_OK;
  }
  DWORD dwBlockBytes = 0;
  if (FAILED(hr = RefillBlock(pBuffer, bLoopedPlay, &dwBlockBytes))) return hr;
  if (FAILED(hr = CountBytesPlayed(pBuffer))) return hr;
  // The wave's end is written well before it is heard, so the flag alone would cut the sound
  // short. With four blocks of 1000 bytes and a wave of 4500, the first notification writes the
  // last 500 bytes and sets the flag, but the count passes 4500 only at about the fifth.
  if (m_bWaveEnded && m_dwBytesPlayed >= m_pWaveFile->GetSize()) pBuffer->Stop();
  // Four blocks of 1000 bytes give the offsets 0, 1000, 2000, 3000 and 0 again. It moves only
  // after a refill and count that succeeded.
  m_dwFillOffset = (m_dwFillOffset + dwBlockBytes) % m_dwBufferBytes;
  return S_OK;
}

// The block at the fill offset gets the wave's next bytes: silence once the
// wave has ended, or the wave from its start again when it loops. The lock
// is given back whatever happens.
HRESULT StreamingSound::RefillBlock(LPDIRECTSOUNDBUFFER pBuffer, BOOL bLoopedPlay, DWORD* pdwBlockBytes) {
  void *pLocked = nullptr, *pLocked2 = nullptr;
  DWORD dwLockedBytes = 0, dwLockedBytes2 = 0;
  HRESULT hr;
  if (FAILED(hr = pBuffer->Lock(m_dwFillOffset, m_dwBlockBytes, &pLocked, &dwLockedBytes, &pLocked2,
                                &dwLockedBytes2, 0)))
    return SOUND_TRACE("Lock", hr);
  if (pLocked2) {
    // The block would wrap around the buffer's end.
    pBuffer->Unlock(pLocked, dwLockedBytes, pLocked2, dwLockedBytes2);
    return E_UNEXPECTED;
  }
  BYTE* pbLocked = static_cast<BYTE*>(pLocked);
  DWORD dwRead = 0;
  if (!m_bWaveEnded) {
    if (FAILED(hr = m_pWaveFile->Read(pbLocked, dwLockedBytes, &dwRead))) {
      pBuffer->Unlock(pLocked, dwLockedBytes, nullptr, 0);
      return SOUND_TRACE("Read", hr);
    }
  } else {
    std::memset(pbLocked, SilenceByte(), dwLockedBytes);
    // Counted as a full read, so the short-read branch below is skipped.
    dwRead = dwLockedBytes;
  }
  // A short read means the wave ran out. A wave that ends exactly on a block's edge shows it one
  // notification later, with a read of 0 bytes.
  if (dwRead < dwLockedBytes) {
    if (!bLoopedPlay) {
      std::memset(pbLocked + dwRead, SilenceByte(), dwLockedBytes - dwRead);
      m_bWaveEnded = TRUE;
    } else {
      hr = ReadRepeating(pbLocked, dwRead, dwLockedBytes);
    }
  }
  pBuffer->Unlock(pLocked, dwLockedBytes, nullptr, 0);
  *pdwBlockBytes = dwLockedBytes;
  return FAILED(hr) ? hr : S_OK;
}

// The bytes the play cursor moved over since the last notification, around
// the buffer's end when it wrapped.
HRESULT StreamingSound::CountBytesPlayed(LPDIRECTSOUNDBUFFER pBuffer) {
  DWORD dwPlayCursor = 0;
  HRESULT hr;
  if (FAILED(hr = pBuffer->GetCurrentPosition(&dwPlayCursor, nullptr)))
    return SOUND_TRACE("GetCurrentPosition", hr);
  // In a buffer of 4000 bytes, a move from 3500 to 500 counts 4000 - 3500 + 500 = 1000. Whole laps
  // between two calls cannot be seen, so calls must come more often than once per buffer length.
  DWORD dwPlayed = dwPlayCursor >= m_dwPrevPlayCursor
                       ? dwPlayCursor - m_dwPrevPlayCursor
                       : m_dwBufferBytes - m_dwPrevPlayCursor + dwPlayCursor;
  m_dwBytesPlayed += dwPlayed;
  m_dwPrevPlayCursor = dwPlayCursor;
  return S_OK;
}

// Sound::Reset is not virtual, so this version runs only when called on a StreamingSound.
HRESULT StreamingSound::Reset() {
  if (!m_apBuffers || !m_apBuffers[0] || !m_pWaveFile) return CO_E_NOTINITIALIZED;
  // These go back together with the refill below: an old fill offset would overwrite the wrong
  // block, and a flag left set would turn every refill into silence.
  m_dwPrevPlayCursor = 0;
  m_dwBytesPlayed = 0;
  m_dwFillOffset = 0;
  m_bWaveEnded = FALSE;
  HRESULT hr;
  BOOL bRestored;
  if (FAILED(hr = RestoreBuffer(m_apBuffers[0], &bRestored))) return SOUND_TRACE("RestoreBuffer", hr);
  // The whole buffer again from the wave's start, as when the sound was
  // made: what it held was the end of the last play.
  if (FAILED(hr = FillBufferWithSound(m_apBuffers[0], FALSE)))
    return SOUND_TRACE("FillBufferWithSound", hr);
  return m_apBuffers[0]->SetCurrentPosition(0);
}
