// The multimedia side of the platform the sound code uses: wave formats and
// the buffered RIFF file functions (mmio).
#pragma once

#include <cstdio>

#include "platform/win32.h"

// ---- wave formats -----------------------------------------------------------
#define WAVE_FORMAT_PCM 1
#define WAVE_FORMAT_IEEE_FLOAT 3
#define WAVE_FORMAT_EXTENSIBLE 0xFFFE

#pragma pack(push, 2)
struct WAVEFORMAT {
  WORD wFormatTag;
  WORD nChannels;
  DWORD nSamplesPerSec;
  DWORD nAvgBytesPerSec;
  WORD nBlockAlign;
};
struct PCMWAVEFORMAT {
  WAVEFORMAT wf;
  WORD wBitsPerSample;
};
// cbSize extra bytes of the format follow the structure.
struct WAVEFORMATEX {
  WORD wFormatTag;
  WORD nChannels;
  DWORD nSamplesPerSec;
  DWORD nAvgBytesPerSec;
  WORD nBlockAlign;
  WORD wBitsPerSample;
  WORD cbSize;
};
struct WAVEFORMATEXTENSIBLE {
  WAVEFORMATEX Format;
  union {
    WORD wValidBitsPerSample;
    WORD wSamplesPerBlock;
    WORD wReserved;
  } Samples;
  DWORD dwChannelMask;
  GUID SubFormat;
};
#pragma pack(pop)
static_assert(sizeof(PCMWAVEFORMAT) == 16);
static_assert(sizeof(WAVEFORMATEX) == 18);
static_assert(sizeof(WAVEFORMATEXTENSIBLE) == 40);
typedef WAVEFORMATEX* LPWAVEFORMATEX;
typedef const WAVEFORMATEX* LPCWAVEFORMATEX;

// {00000001-0000-0010-8000-00AA00389B71}
inline constexpr GUID KSDATAFORMAT_SUBTYPE_PCM = {
    0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
// {00000003-0000-0010-8000-00AA00389B71}
inline constexpr GUID KSDATAFORMAT_SUBTYPE_IEEE_FLOAT = {
    0x00000003, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

// ---- RIFF files -------------------------------------------------------------
typedef DWORD FOURCC;
typedef char* HPSTR;
VANTRELL_DECLARE_HANDLE(HMMIO);
typedef UINT MMRESULT;

#define mmioFOURCC(c0, c1, c2, c3)                                                    \
  ((DWORD)(BYTE)(c0) | ((DWORD)(BYTE)(c1) << 8) | ((DWORD)(BYTE)(c2) << 16) | \
   ((DWORD)(BYTE)(c3) << 24))
#define FOURCC_RIFF mmioFOURCC('R', 'I', 'F', 'F')
#define FOURCC_LIST mmioFOURCC('L', 'I', 'S', 'T')
#define FOURCC_DOS mmioFOURCC('D', 'O', 'S', ' ')
#define FOURCC_MEM mmioFOURCC('M', 'E', 'M', ' ')

#define MMSYSERR_NOERROR 0
#define MMSYSERR_ERROR 1
#define MMSYSERR_INVALHANDLE 5
#define MMSYSERR_INVALFLAG 10
#define MMSYSERR_INVALPARAM 11
#define MMIOERR_BASE 256
#define MMIOERR_FILENOTFOUND (MMIOERR_BASE + 1)
#define MMIOERR_OUTOFMEMORY (MMIOERR_BASE + 2)
#define MMIOERR_CANNOTOPEN (MMIOERR_BASE + 3)
#define MMIOERR_CANNOTCLOSE (MMIOERR_BASE + 4)
#define MMIOERR_CANNOTREAD (MMIOERR_BASE + 5)
#define MMIOERR_CANNOTWRITE (MMIOERR_BASE + 6)
#define MMIOERR_CANNOTSEEK (MMIOERR_BASE + 7)
#define MMIOERR_CANNOTEXPAND (MMIOERR_BASE + 8)
#define MMIOERR_CHUNKNOTFOUND (MMIOERR_BASE + 9)
#define MMIOERR_UNBUFFERED (MMIOERR_BASE + 10)
#define MMIOERR_PATHNOTFOUND (MMIOERR_BASE + 11)
#define MMIOERR_ACCESSDENIED (MMIOERR_BASE + 12)
#define MMIOERR_INVALIDFILE (MMIOERR_BASE + 16)

#define MMIO_RWMODE 0x00000003
#define MMIO_READ 0x00000000
#define MMIO_WRITE 0x00000001
#define MMIO_READWRITE 0x00000002
#define MMIO_CREATE 0x00001000
#define MMIO_PARSE 0x00000100
#define MMIO_DELETE 0x00000200
#define MMIO_EXIST 0x00004000
#define MMIO_ALLOCBUF 0x00010000
#define MMIO_GETTEMP 0x00020000
#define MMIO_DIRTY 0x10000000

#define MMIO_FINDCHUNK 0x0010
#define MMIO_FINDRIFF 0x0020
#define MMIO_FINDLIST 0x0040
#define MMIO_CREATERIFF 0x0020
#define MMIO_CREATELIST 0x0040
#define MMIO_EMPTYBUF 0x0010

#define MMIO_DEFAULTBUFFER 8192

typedef LRESULT(CALLBACK* LPMMIOPROC)(LPSTR info, UINT message, LPARAM p1, LPARAM p2);

// The state of a buffered file. mmioGetInfo hands out the buffer for direct
// access: bytes are read from [pchNext, pchEndRead) and written to
// [pchNext, pchEndWrite); mmioAdvance moves the buffer along the file, and
// mmioSetInfo hands it back (with MMIO_DIRTY in dwFlags when it was written).
struct MMIOINFO {
  DWORD dwFlags;
  FOURCC fccIOProc;
  LPMMIOPROC pIOProc;
  UINT wErrorRet;
  HANDLE htask;
  LONG cchBuffer;
  HPSTR pchBuffer;
  HPSTR pchNext;
  HPSTR pchEndRead;
  HPSTR pchEndWrite;
  LONG lBufOffset;   // file offset of pchBuffer
  LONG lDiskOffset;  // file offset of the next disk read or write
  DWORD adwInfo[3];
  DWORD dwReserved1;
  DWORD dwReserved2;
  HMMIO hmmio;
};
typedef MMIOINFO* LPMMIOINFO;
typedef const MMIOINFO* LPCMMIOINFO;

// A chunk: id, size of its data, form type (RIFF and LIST only), the file
// offset of its data, and MMIO_DIRTY while a created chunk's size is open.
struct MMCKINFO {
  FOURCC ckid;
  DWORD cksize;
  FOURCC fccType;
  DWORD dwDataOffset;
  DWORD dwFlags;
};
typedef MMCKINFO* LPMMCKINFO;
typedef const MMCKINFO* LPCMMCKINFO;

// Opens a file by name (paths take '\' or '/'), or, with fccIOProc FOURCC_MEM
// in `info` and no name, the memory block [pchBuffer, pchBuffer + cchBuffer),
// which is the whole file (it cannot grow). Files get a buffer of
// MMIO_DEFAULTBUFFER bytes (or info->cchBuffer). NULL on failure, with the
// reason in info->wErrorRet when `info` is given.
HMMIO WINAPI mmioOpenA(LPSTR fileName, LPMMIOINFO info, DWORD flags);
#define mmioOpen mmioOpenA
MMRESULT WINAPI mmioClose(HMMIO hmmio, UINT flags);
// Byte counts read or written, or -1.
LONG WINAPI mmioRead(HMMIO hmmio, HPSTR buffer, LONG count);
LONG WINAPI mmioWrite(HMMIO hmmio, const char* buffer, LONG count);
// The new file offset, or -1. `origin` is SEEK_SET, SEEK_CUR or SEEK_END.
LONG WINAPI mmioSeek(HMMIO hmmio, LONG offset, int origin);
MMRESULT WINAPI mmioGetInfo(HMMIO hmmio, LPMMIOINFO info, UINT flags);
MMRESULT WINAPI mmioSetInfo(HMMIO hmmio, LPCMMIOINFO info, UINT flags);
// Writes the buffer back when it is dirty (MMIO_WRITE) and fills it with the
// next part of the file; at the end of the file pchNext == pchEndRead.
MMRESULT WINAPI mmioAdvance(HMMIO hmmio, LPMMIOINFO info, UINT flags);
MMRESULT WINAPI mmioFlush(HMMIO hmmio, UINT flags);
// Reads the chunk header at the current position, or, with MMIO_FINDCHUNK
// (MMIO_FINDRIFF, MMIO_FINDLIST), searches from there to the parent's end for
// the chunk with ck->ckid (and ck->fccType). The file is left at the chunk's
// data (after the form type of a RIFF or LIST chunk).
MMRESULT WINAPI mmioDescend(HMMIO hmmio, LPMMCKINFO ck, LPCMMCKINFO parent, UINT flags);
// Leaves a chunk: a created one gets its size (and a pad byte when odd)
// written first. The file is left just past the chunk.
MMRESULT WINAPI mmioAscend(HMMIO hmmio, LPMMCKINFO ck, UINT flags);
// Writes a chunk header at the current position (with MMIO_CREATERIFF or
// MMIO_CREATELIST a RIFF or LIST chunk with form type ck->fccType).
MMRESULT WINAPI mmioCreateChunk(HMMIO hmmio, LPMMCKINFO ck, UINT flags);
FOURCC WINAPI mmioStringToFOURCCA(LPCSTR text, UINT flags);
#define mmioStringToFOURCC mmioStringToFOURCCA
