// A sound made of DirectSound secondary buffers: the first filled from a
// wave file, the others duplicates that play the same samples, so the sound
// can start again while earlier starts still sound. StreamingSound holds a
// long wave in one buffer of equal blocks, refilled one block at a time as
// the play cursor passes the end of each (its owner waits on the event and
// calls HandleStreamNotification).
#pragma once

#include "audio/wave_file.h"
#include "platform/dsound.h"

class Sound {
 public:
  // Copies the array (the buffers' references become the sound's), fills the
  // first buffer from the wave and sets every position to 0.
  Sound(LPDIRECTSOUNDBUFFER* apBuffers, DWORD dwBufferBytes, DWORD dwBufferCount,
        WaveFile* pWaveFile);
  virtual ~Sound();
  Sound(const Sound&) = delete;
  Sound& operator=(const Sound&) = delete;

  // The whole buffer from the wave's start; what the wave does not fill is
  // silence, or with bRepeat the wave again.
  HRESULT FillBufferWithSound(LPDIRECTSOUNDBUFFER pBuffer, BOOL bRepeat);
  // S_FALSE when the buffer was not lost; S_OK (and *pbWasRestored TRUE)
  // when it was and is back, empty.
  HRESULT RestoreBuffer(LPDIRECTSOUNDBUFFER pBuffer, BOOL* pbWasRestored);
  // The first buffer that is not playing, else one at random.
  LPDIRECTSOUNDBUFFER GetFreeBuffer();
  LPDIRECTSOUNDBUFFER GetBuffer(DWORD dwIndex);
  HRESULT Get3DBuffer(DWORD dwIndex, LPDIRECTSOUND3DBUFFER* ppDS3DBuffer);

  HRESULT Play(DWORD dwPriority, DWORD dwFlags);
  // Every buffer; the results OR-ed together.
  HRESULT Stop();
  HRESULT Reset();
  BOOL IsPlaying();

  LPDIRECTSOUNDBUFFER* m_apBuffers;
  DWORD m_dwBufferBytes;
  WaveFile* m_pWaveFile;
  DWORD m_dwBufferCount;

 protected:
  // The byte of silence for the wave's sample width.
  BYTE SilenceByte() const;
  // Reads the wave into [pbBlock + dwFilled, pbBlock + dwBlockBytes), from
  // its start again each time it runs out; the rest is silence when a fresh
  // start gives nothing (an empty wave).
  HRESULT ReadRepeating(BYTE* pbBlock, DWORD dwFilled, DWORD dwBlockBytes);
};

class StreamingSound : public Sound {
 public:
  StreamingSound(LPDIRECTSOUNDBUFFER pBuffer, DWORD dwBufferBytes, WaveFile* pWaveFile,
                 DWORD dwBlockBytes);
  ~StreamingSound() override;

  // Refills the block just played and counts the bytes played; a sound that
  // does not loop stops once the whole wave has played.
  HRESULT HandleStreamNotification(BOOL bLoopedPlay);
  // Back to how it was made: counters 0, the buffer filled again from the
  // wave's start, position 0.
  HRESULT Reset();

  DWORD m_dwPrevPlayCursor;
  DWORD m_dwBytesPlayed;
  DWORD m_dwBlockBytes;
  DWORD m_dwFillOffset;  // the next block to refill
  BOOL m_bWaveEnded;     // the wave ran out: every later block is silence

 private:
  // Steps of HandleStreamNotification.
  HRESULT RefillBlock(LPDIRECTSOUNDBUFFER pBuffer, BOOL bLoopedPlay, DWORD* pdwBlockBytes);
  HRESULT CountBytesPlayed(LPDIRECTSOUNDBUFFER pBuffer);
};
