/*
 * Reads and writes RIFF wave files through the Windows multimedia I/O calls, and also serves
 * samples straight from a caller's memory. For reading, Open finds a file or a resource, ReadMMIO
 * parses the format, and ResetFile locates the samples that Read then hands out. For writing, Open
 * has WriteMMIO lay down the header chunks and ResetFile start the data chunk; Write fills it and
 * Close completes the chunk sizes. While reading, m_ckData.cksize is the count of bytes still
 * unread, so ResetFile must find the chunk again before another pass.
 */
#include "audio/wave_file.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "audio/sound_trace.h"

namespace {

constexpr FOURCC kWave = mmioFOURCC('W', 'A', 'V', 'E');
// Chunk ids are four characters long, hence the trailing blank.
constexpr FOURCC kFmt = mmioFOURCC('f', 'm', 't', ' ');
constexpr FOURCC kData = mmioFOURCC('d', 'a', 't', 'a');
constexpr FOURCC kFact = mmioFOURCC('f', 'a', 'c', 't');

// The buffer files are read through: large enough that long reads cost few
// trips to the file system.
constexpr LONG kReadBuffer = 64 * 1024;

}  // namespace

WaveFile::WaveFile()
    : m_pwfx(nullptr),
      m_hmmio(nullptr),
      m_ckData{},
      m_ckRiff{},
      m_dwDataSize(0),
      m_mmioinfoOut{},
      m_dwOpenMode(WAVEFILE_READ),
      m_bMemoryMode(FALSE),
      m_pbMemData(nullptr),
      m_pbMemCursor(nullptr),
      m_cbMemData(0),
      m_pResourceCopy(nullptr),
      m_bOwnFormat(FALSE),
      m_dwFileBytes(0) {}

// Close comes first because for a written file it still has the header to complete.
WaveFile::~WaveFile() {
  Close();
  FreeFormat();
}

// The format was allocated as a byte array, since extra bytes may follow the structure, and is
// deleted as one. A borrowed format is merely forgotten.
void WaveFile::FreeFormat() {
  // A caller's format (memory mode) is never ours to free.
  if (m_bOwnFormat) delete[] reinterpret_cast<BYTE*>(m_pwfx);
  m_pwfx = nullptr;
  m_bOwnFormat = FALSE;
}

// Clearing the handle makes a second call harmless.
void WaveFile::CloseMmio() {
  if (m_hmmio) mmioClose(m_hmmio, 0);
  m_hmmio = nullptr;
}

HRESULT WaveFile::Open(LPCSTR strFileName, WAVEFORMATEX* pwfx, DWORD dwFlags) {
  m_dwOpenMode = dwFlags;
  m_bMemoryMode = FALSE;
  if (!strFileName) return E_INVALIDARG;
  // A second open starts from nothing.
  CloseMmio();
  // Freed only after the handle is closed, since a memory file reads from this copy.
  delete[] m_pResourceCopy;
  m_pResourceCopy = nullptr;
  // Stays 0 until a read-mode open has fully succeeded; SoundManager takes 0 as a failure.
  m_dwDataSize = 0;
  HRESULT hr;

  if (dwFlags == WAVEFILE_READ) {
    FreeFormat();
    MMIOINFO buffered{};
    buffered.cchBuffer = kReadBuffer;
    m_hmmio = mmioOpenA(const_cast<LPSTR>(strFileName), &buffered, MMIO_ALLOCBUF | MMIO_READ);
    if (m_hmmio) {
      // Seeking to the end yields the file's length, against which the sizes claimed in the chunk
      // headers are checked later. A failed seek gives -1 and is stored as 0.
      LONG end = mmioSeek(m_hmmio, 0, SEEK_END);
      m_dwFileBytes = end > 0 ? static_cast<DWORD>(end) : 0;
      mmioSeek(m_hmmio, 0, SEEK_SET);
    } else if (FAILED(hr = OpenResource(strFileName))) {
      return hr;
    }
    // Must come before ResetFile, which starts its search from the RIFF chunk found here.
    if (FAILED(hr = ReadMMIO())) {
      CloseMmio();
      return SOUND_TRACE_QUIET("ReadMMIO", hr);
    }
    if (FAILED(hr = ResetFile())) return SOUND_TRACE("ResetFile", hr);
    // Saved now because each Read lowers cksize.
    m_dwDataSize = m_ckData.cksize;
    return S_OK;
  }

  if (!pwfx) return E_INVALIDARG;
  // MMIO_CREATE empties a file that already exists under this name.
  m_hmmio = mmioOpenA(const_cast<LPSTR>(strFileName), nullptr,
                      MMIO_ALLOCBUF | MMIO_READWRITE | MMIO_CREATE);
  if (!m_hmmio) return SOUND_TRACE("mmioOpen", E_FAIL);
  if (FAILED(hr = WriteMMIO(pwfx))) {
    CloseMmio();
    return SOUND_TRACE("WriteMMIO", hr);
  }
  if (FAILED(hr = ResetFile())) SOUND_TRACE("ResetFile", hr);
  return hr;
}

// A name that is no file may be a "WAVE" or "WAV" resource of the program:
// a memory file over a copy of its bytes.
HRESULT WaveFile::OpenResource(LPCSTR strName) {
  // A null module means the program's own executable.
  HRSRC hResInfo = FindResourceA(nullptr, strName, "WAVE");
  if (!hResInfo) hResInfo = FindResourceA(nullptr, strName, "WAV");
  if (!hResInfo) return SOUND_TRACE_QUIET("FindResource", E_FAIL);
  HGLOBAL hResData = LoadResource(nullptr, hResInfo);
  if (!hResData) return SOUND_TRACE("LoadResource", E_FAIL);
  DWORD dwSize = SizeofResource(nullptr, hResInfo);
  if (dwSize == 0) return SOUND_TRACE("SizeofResource", E_FAIL);
  void* pvRes = LockResource(hResData);
  if (!pvRes) return SOUND_TRACE("LockResource", E_FAIL);
  // The memory file reads directly from this block, so it must live as long as the handle; Close
  // and the next Open free it.
  m_pResourceCopy = new (std::nothrow) BYTE[dwSize];
  if (!m_pResourceCopy) return SOUND_TRACE("new", E_OUTOFMEMORY);
  std::memcpy(m_pResourceCopy, pvRes, dwSize);
  MMIOINFO mmioInfo{};
  mmioInfo.fccIOProc = FOURCC_MEM;
  mmioInfo.cchBuffer = static_cast<LONG>(dwSize);
  mmioInfo.pchBuffer = reinterpret_cast<CHAR*>(m_pResourceCopy);
  m_hmmio = mmioOpenA(nullptr, &mmioInfo, MMIO_ALLOCBUF | MMIO_READ);
  if (!m_hmmio) return SOUND_TRACE("mmioOpen", E_FAIL);
  // Plays the same part as the length of a real file when chunk sizes are checked.
  m_dwFileBytes = dwSize;
  return S_OK;
}

HRESULT WaveFile::OpenFromMemory(BYTE* pbData, ULONG ulDataSize, WAVEFORMATEX* pwfx,
                                 DWORD dwFlags) {
  // An owned format from an earlier open is freed before the pointer is replaced. The flag is then
  // FALSE, which marks the new format as the caller's.
  FreeFormat();
  m_pwfx = pwfx;
  m_cbMemData = ulDataSize;
  m_pbMemData = pbData;
  m_pbMemCursor = pbData;
  m_bMemoryMode = TRUE;
  m_dwOpenMode = dwFlags;
  return dwFlags == WAVEFILE_READ ? S_OK : E_NOTIMPL;
}

HRESULT WaveFile::ReadMMIO() {
  // Only forgets the pointer; Open has already freed an owned format.
  m_pwfx = nullptr;
  m_bOwnFormat = FALSE;
  if (mmioDescend(m_hmmio, &m_ckRiff, nullptr, 0) != 0) return SOUND_TRACE("mmioDescend", E_FAIL);
  if (m_ckRiff.ckid != FOURCC_RIFF || m_ckRiff.fccType != kWave)
    return SOUND_TRACE_QUIET("mmioFOURCC", E_FAIL);
  // A RIFF size past the file, or none at all (an unfinished recording),
  // reaches to the file's end.
  DWORD room = m_dwFileBytes > m_ckRiff.dwDataOffset ? m_dwFileBytes - m_ckRiff.dwDataOffset : 0;
  // The RIFF data begins at offset 8, so in a file of 1044 bytes a stated size of 0 or 5000
  // becomes 1036.
  if (m_ckRiff.cksize == 0 || m_ckRiff.cksize > room) m_ckRiff.cksize = room;

  MMCKINFO ckIn{};
  ckIn.ckid = kFmt;
  if (mmioDescend(m_hmmio, &ckIn, &m_ckRiff, MMIO_FINDCHUNK) != 0)
    return SOUND_TRACE("mmioDescend", E_FAIL);
  // The 16 bytes of PCMWAVEFORMAT are the least that a usable format chunk holds.
  if (ckIn.cksize < sizeof(PCMWAVEFORMAT)) return SOUND_TRACE("sizeof(PCMWAVEFORMAT)", E_FAIL);
  PCMWAVEFORMAT pcmWaveFormat;
  if (mmioRead(m_hmmio, reinterpret_cast<HPSTR>(&pcmWaveFormat), sizeof pcmWaveFormat) !=
      static_cast<LONG>(sizeof pcmWaveFormat))
    return SOUND_TRACE("mmioRead", E_FAIL);

  if (pcmWaveFormat.wf.wFormatTag == WAVE_FORMAT_PCM) {
    // WAVEFORMATEX is two bytes longer than what was read; those two are cbSize, which is set to 0
    // for PCM.
    m_pwfx = reinterpret_cast<WAVEFORMATEX*>(new (std::nothrow) BYTE[sizeof(WAVEFORMATEX)]);
    if (!m_pwfx) return SOUND_TRACE("m_pwfx", E_FAIL);
    std::memcpy(m_pwfx, &pcmWaveFormat, sizeof pcmWaveFormat);
    m_pwfx->cbSize = 0;
  } else {
    // The extra bytes must lie inside the chunk; a chunk of 16 bytes has
    // none.
    WORD cbExtraBytes = 0;
    if (ckIn.cksize >= sizeof(WAVEFORMATEX) &&
        mmioRead(m_hmmio, reinterpret_cast<HPSTR>(&cbExtraBytes), sizeof(WORD)) != sizeof(WORD))
      return SOUND_TRACE("mmioRead", E_FAIL);
    // The structure takes 18 bytes, so 32 extra bytes need a chunk of at least 50. A larger claim
    // would read into the next chunk.
    if (cbExtraBytes > 0 && sizeof(WAVEFORMATEX) + cbExtraBytes > ckIn.cksize)
      return SOUND_TRACE("mmioRead", E_FAIL);
    m_pwfx = reinterpret_cast<WAVEFORMATEX*>(new (std::nothrow) BYTE[sizeof(WAVEFORMATEX) + cbExtraBytes]);
    if (!m_pwfx) return SOUND_TRACE("new", E_FAIL);
    std::memcpy(m_pwfx, &pcmWaveFormat, sizeof pcmWaveFormat);
    m_pwfx->cbSize = cbExtraBytes;
    // The extra bytes go right behind the structure, at m_pwfx + 1. With none, the read returns 0
    // and passes.
    if (mmioRead(m_hmmio, reinterpret_cast<HPSTR>(m_pwfx + 1), cbExtraBytes) != cbExtraBytes) {
      // Deleted by hand because m_bOwnFormat is not set yet, so FreeFormat would drop the pointer
      // without freeing it.
      delete[] reinterpret_cast<BYTE*>(m_pwfx);
      m_pwfx = nullptr;
      return SOUND_TRACE("mmioRead", E_FAIL);
    }
  }
  m_bOwnFormat = TRUE;
  if (mmioAscend(m_hmmio, &ckIn, 0) != 0) {
    FreeFormat();
    return SOUND_TRACE("mmioAscend", E_FAIL);
  }
  return S_OK;
}

// The length of the data chunk as a read-mode Open found it; it does not shrink as Read consumes
// the chunk.
DWORD WaveFile::GetSize() { return m_dwDataSize; }

// In the reading modes this is a rewind. In write mode it begins a new data chunk instead, which
// Open does once, after the header chunks.
HRESULT WaveFile::ResetFile() {
  if (m_bMemoryMode) {
    m_pbMemCursor = m_pbMemData;
    return S_OK;
  }
  if (!m_hmmio) return CO_E_NOTINITIALIZED;
  if (m_dwOpenMode == WAVEFILE_READ) {
    // Skips the form type: data offset 8 plus 4 puts the search at byte 12, where the first inner
    // chunk starts.
    if (mmioSeek(m_hmmio, static_cast<LONG>(m_ckRiff.dwDataOffset + sizeof(FOURCC)), SEEK_SET) == -1)
      return SOUND_TRACE("mmioSeek", E_FAIL);
    m_ckData.ckid = kData;
    if (mmioDescend(m_hmmio, &m_ckData, &m_ckRiff, MMIO_FINDCHUNK) != 0)
      return SOUND_TRACE("mmioDescend", E_FAIL);
    // No more samples than the file (and its RIFF chunk) holds.
    uint64_t end = std::min<uint64_t>(uint64_t(m_ckRiff.dwDataOffset) + m_ckRiff.cksize, m_dwFileBytes);
    // With samples starting at byte 44 of a 1044-byte file, a stated size of 5000 is cut to 1000.
    // The sums are 64-bit because offset plus size can exceed 32 bits.
    uint64_t room = end > m_ckData.dwDataOffset ? end - m_ckData.dwDataOffset : 0;
    if (m_ckData.cksize > room) m_ckData.cksize = static_cast<DWORD>(room);
    return S_OK;
  }
  m_ckData.ckid = kData;
  m_ckData.cksize = 0;
  // The size is written as 0 for now; leaving the chunk in Close puts in the real one.
  if (mmioCreateChunk(m_hmmio, &m_ckData, 0) != 0) return SOUND_TRACE("mmioCreateChunk", E_FAIL);
  // Write copies straight into the buffer described here, so this state must be current before the
  // first Write.
  if (mmioGetInfo(m_hmmio, &m_mmioinfoOut, 0) != 0) return SOUND_TRACE("mmioGetInfo", E_FAIL);
  return S_OK;
}

HRESULT WaveFile::Read(BYTE* pBuffer, DWORD dwSizeToRead, DWORD* pdwSizeRead) {
  if (m_bMemoryMode) {
    if (!m_pbMemCursor) return CO_E_NOTINITIALIZED;
    if (!pBuffer && dwSizeToRead > 0) return E_INVALIDARG;
    if (pdwSizeRead) *pdwSizeRead = 0;
    // Past the last sample this is 0, and the call succeeds with 0 bytes read.
    ULONG left = m_cbMemData - static_cast<ULONG>(m_pbMemCursor - m_pbMemData);
    DWORD n = std::min<DWORD>(dwSizeToRead, left);
    if (n > 0) std::memcpy(pBuffer, m_pbMemCursor, n);
    m_pbMemCursor += n;
    if (pdwSizeRead) *pdwSizeRead = n;
    return S_OK;
  }
  if (!m_hmmio) return CO_E_NOTINITIALIZED;
  if (!pBuffer || !pdwSizeRead) return E_INVALIDARG;
  *pdwSizeRead = 0;
  MMIOINFO mmioinfoIn;
  // Works on a copy of the handle's buffer state; mmioSetInfo has to hand it back on every way
  // out, or the handle would not know what was consumed.
  if (mmioGetInfo(m_hmmio, &mmioinfoIn, 0) != 0) return SOUND_TRACE("mmioGetInfo", E_FAIL);
  // Requests are cut to what the chunk still holds. At its end the result is S_OK with 0 bytes,
  // which callers take as the end of the wave.
  DWORD cbDataIn = std::min(dwSizeToRead, m_ckData.cksize);
  m_ckData.cksize -= cbDataIn;
  // Straight from the file's buffer, a run at a time, refilled as it empties.
  DWORD done = 0;
  while (done < cbDataIn) {
    if (mmioinfoIn.pchNext == mmioinfoIn.pchEndRead) {
      if (mmioAdvance(m_hmmio, &mmioinfoIn, MMIO_READ) != 0) {
        mmioSetInfo(m_hmmio, &mmioinfoIn, 0);
        return SOUND_TRACE("mmioAdvance", E_FAIL);
      }
      // Still empty after a refill means the file ended before its chunk did; without this test
      // the loop would never finish.
      if (mmioinfoIn.pchNext == mmioinfoIn.pchEndRead) {
        mmioSetInfo(m_hmmio, &mmioinfoIn, 0);
        return SOUND_TRACE("mmioinfoIn.pchNext", E_FAIL);
      }
    }
    // Reading 100000 bytes from a freshly filled 64 KB buffer takes a run of 65536 and then one of
    // 34464.
    DWORD run = std::min<DWORD>(cbDataIn - done,
                                static_cast<DWORD>(mmioinfoIn.pchEndRead - mmioinfoIn.pchNext));
    std::memcpy(pBuffer + done, mmioinfoIn.pchNext, run);
    mmioinfoIn.pchNext += run;
    done += run;
  }
  if (mmioSetInfo(m_hmmio, &mmioinfoIn, 0) != 0) return SOUND_TRACE("mmioSetInfo", E_FAIL);
  *pdwSizeRead = cbDataIn;
  return S_OK;
}

HRESULT WaveFile::Write(UINT nSizeToWrite, BYTE* pbData, UINT* pnSizeWrote) {
  if (m_bMemoryMode) return E_NOTIMPL;
  if (!m_hmmio) return CO_E_NOTINITIALIZED;
  // Only a file opened for writing has a write buffer.
  if (m_dwOpenMode == WAVEFILE_READ) return E_NOTIMPL;
  if (!pnSizeWrote || !pbData) return E_INVALIDARG;
  *pnSizeWrote = 0;
  while (*pnSizeWrote < nSizeToWrite) {
    if (m_mmioinfoOut.pchNext == m_mmioinfoOut.pchEndWrite) {
      // The flag tells mmioAdvance that the buffer holds new bytes to be written out; without it
      // they would be dropped. The count in *pnSizeWrote grows run by run, so after a failure it
      // shows how much was taken.
      m_mmioinfoOut.dwFlags |= MMIO_DIRTY;
      if (mmioAdvance(m_hmmio, &m_mmioinfoOut, MMIO_WRITE) != 0)
        return SOUND_TRACE("mmioAdvance", E_FAIL);
    }
    UINT run = std::min<UINT>(nSizeToWrite - *pnSizeWrote,
                              static_cast<UINT>(m_mmioinfoOut.pchEndWrite - m_mmioinfoOut.pchNext));
    std::memcpy(m_mmioinfoOut.pchNext, pbData + *pnSizeWrote, run);
    m_mmioinfoOut.pchNext += run;
    *pnSizeWrote += run;
  }
  return S_OK;
}

HRESULT WaveFile::WriteMMIO(WAVEFORMATEX* pwfxDest) {
  // The RIFF chunk stays open after this method; Close leaves it once the samples are in.
  m_ckRiff.fccType = kWave;
  m_ckRiff.cksize = 0;
  if (mmioCreateChunk(m_hmmio, &m_ckRiff, MMIO_CREATERIFF) != 0)
    return SOUND_TRACE("mmioCreateChunk", E_FAIL);
  // m_ckData serves for the format chunk here; ResetFile reuses it for the samples afterwards.
  m_ckData.ckid = kFmt;
  m_ckData.cksize = sizeof(PCMWAVEFORMAT);
  if (mmioCreateChunk(m_hmmio, &m_ckData, 0) != 0) return SOUND_TRACE("mmioCreateChunk", E_FAIL);
  // PCM is written as 16 bytes without cbSize; other formats as 18 plus their extra bytes, so 32
  // extra make 50. Leaving the chunk corrects its size where it differs from the 16 set above.
  LONG size = pwfxDest->wFormatTag == WAVE_FORMAT_PCM
                  ? static_cast<LONG>(sizeof(PCMWAVEFORMAT))
                  : static_cast<LONG>(sizeof(WAVEFORMATEX) + pwfxDest->cbSize);
  if (mmioWrite(m_hmmio, reinterpret_cast<const char*>(pwfxDest), size) != size)
    return SOUND_TRACE("mmioWrite", E_FAIL);
  if (mmioAscend(m_hmmio, &m_ckData, 0) != 0) return SOUND_TRACE("mmioAscend", E_FAIL);

  // This chunk has to come before the samples, because the data chunk stays open from ResetFile
  // until Close.
  MMCKINFO ckOut1{};
  ckOut1.ckid = kFact;
  ckOut1.cksize = 0;
  if (mmioCreateChunk(m_hmmio, &ckOut1, 0) != 0) return SOUND_TRACE("mmioCreateChunk", E_FAIL);
  DWORD dwDummy = 0xFFFFFFFF;
  if (mmioWrite(m_hmmio, reinterpret_cast<const char*>(&dwDummy), sizeof dwDummy) != sizeof dwDummy)
    return SOUND_TRACE("mmioWrite", E_FAIL);
  if (mmioAscend(m_hmmio, &ckOut1, 0) != 0) return SOUND_TRACE("mmioAscend", E_FAIL);
  return S_OK;
}

HRESULT WaveFile::Close() {
  if (m_dwOpenMode == WAVEFILE_READ || m_bMemoryMode) {
    CloseMmio();
    delete[] m_pResourceCopy;
    m_pResourceCopy = nullptr;
    return S_OK;
  }
  // Marks the last, partly filled buffer as unsaved, so that it reaches the file.
  m_mmioinfoOut.dwFlags |= MMIO_DIRTY;
  if (!m_hmmio) return CO_E_NOTINITIALIZED;
  // Whatever fails, the file is closed once: a second Close (the
  // destructor's) finds nothing left to do.
  HRESULT hr = S_OK;
  // Write advanced a private copy of the buffer state, so the handle gets it back first. Then the
  // inner chunk is left before the outer one: each step writes that chunk's size, and the RIFF
  // size includes the data.
  if (mmioSetInfo(m_hmmio, &m_mmioinfoOut, 0) != 0) {
    hr = SOUND_TRACE("mmioSetInfo", E_FAIL);
  } else if (mmioAscend(m_hmmio, &m_ckData, 0) != 0 || mmioAscend(m_hmmio, &m_ckRiff, 0) != 0) {
    hr = SOUND_TRACE("mmioAscend", E_FAIL);
  } else {
    // Back to the start, to enter the RIFF chunk again and look for the fact chunk inside it. A
    // file without one is not an error.
    mmioSeek(m_hmmio, 0, SEEK_SET);
    if (mmioDescend(m_hmmio, &m_ckRiff, nullptr, 0) != 0) {
      hr = SOUND_TRACE("mmioDescend", E_FAIL);
    } else {
      MMCKINFO mmCkInfo{};
      mmCkInfo.ckid = kFact;
      if (mmioDescend(m_hmmio, &mmCkInfo, &m_ckRiff, MMIO_FINDCHUNK) == 0) {
        DWORD dwSamples = 0;
        mmioWrite(m_hmmio, reinterpret_cast<const char*>(&dwSamples), sizeof dwSamples);
        mmioAscend(m_hmmio, &mmCkInfo, 0);
      }
      if (mmioAscend(m_hmmio, &m_ckRiff, 0) != 0) hr = SOUND_TRACE("mmioAscend", E_FAIL);
    }
  }
  CloseMmio();
  return hr;
}
