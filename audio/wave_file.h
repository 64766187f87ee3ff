// RIFF WAVE sound data read from a file, from a "WAVE" or "WAV" resource of
// the program (through a memory file over a private copy), or from a block
// of memory the caller owns; or written to a new file.
//
// A file opened for reading is read as far as it really goes: a "data" (or
// RIFF) size larger than the file, as unfinished recordings have, is cut to
// what the file holds.
#pragma once

#include "platform/mmio.h"
#include "platform/win32.h"

#define WAVEFILE_READ 1
#define WAVEFILE_WRITE 2

class WaveFile {
 public:
  WaveFile();
  ~WaveFile();
  WaveFile(const WaveFile&) = delete;
  WaveFile& operator=(const WaveFile&) = delete;

  // Mode WAVEFILE_READ: a file, else a "WAVE" or "WAV" resource of that
  // name; the format argument is not used. Any other mode writes a new file
  // in `pwfx`'s format.
  HRESULT Open(LPCSTR strFileName, WAVEFORMATEX* pwfx, DWORD dwFlags);
  // Reads the caller's block (which must outlive the reads) in the caller's
  // format; E_NOTIMPL unless the mode is WAVEFILE_READ.
  HRESULT OpenFromMemory(BYTE* pbData, ULONG ulDataSize, WAVEFORMATEX* pwfx, DWORD dwFlags);
  HRESULT Close();

  // Up to dwSizeToRead bytes of samples; 0 once the data is used up.
  HRESULT Read(BYTE* pBuffer, DWORD dwSizeToRead, DWORD* pdwSizeRead);
  HRESULT Write(UINT nSizeToWrite, BYTE* pbData, UINT* pnSizeWrote);

  // The size of the "data" chunk of a file or resource opened for reading;
  // 0 otherwise.
  DWORD GetSize();
  // Back to the first sample (reading), or the "data" chunk started
  // (writing).
  HRESULT ResetFile();

  // Steps of Open.
  HRESULT ReadMMIO();
  HRESULT WriteMMIO(WAVEFORMATEX* pwfxDest);

  WAVEFORMATEX* m_pwfx;  // the sound's format (owned when m_bOwnFormat)
  HMMIO m_hmmio;
  MMCKINFO m_ckData;  // reading: its size counts down the bytes left
  MMCKINFO m_ckRiff;
  DWORD m_dwDataSize;
  MMIOINFO m_mmioinfoOut;  // the write buffer, from the "data" chunk to Close
  DWORD m_dwOpenMode;
  BOOL m_bMemoryMode;
  BYTE* m_pbMemData;
  BYTE* m_pbMemCursor;
  ULONG m_cbMemData;
  BYTE* m_pResourceCopy;
  BOOL m_bOwnFormat;    // m_pwfx was made here (not the caller's block's)
  DWORD m_dwFileBytes;  // how long the file being read really is

 private:
  HRESULT OpenResource(LPCSTR strName);
  void FreeFormat();
  void CloseMmio();
};
