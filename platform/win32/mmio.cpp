// The multimedia file functions over MmioFile: handles, chunks and the
// failures the testing layer plans.
#include <cstring>
#include <mutex>
#include <set>

#include "platform/mmio.h"
#include "win32/call_failures.h"
#include "win32/mmio_file.h"
#include "win32/paths.h"

namespace platform::win32 {
namespace {

// Guards the set below. As a function-local static it is built on first use, so a call made from
// another global's constructor finds it ready.
std::mutex& HandlesLock() {
  static std::mutex lock;
  return lock;
}

// Holds plain pointers and frees nothing itself: mmioOpenA releases a file into it, and mmioClose
// takes the file out and deletes it.
std::set<MmioFile*>& Handles() {
  static std::set<MmioFile*> handles;
  return handles;
}

// A handle is the object's address, so the value is looked up among the open files before anything
// reads through it. A null, closed or made-up handle gives nullptr, which the callers turn into
// MMSYSERR_INVALHANDLE or -1.
MmioFile* AsFile(HMMIO h) {
  std::lock_guard<std::mutex> hold(HandlesLock());
  auto* f = reinterpret_cast<MmioFile*>(h);
  return Handles().count(f) ? f : nullptr;
}

HMMIO AsHandle(MmioFile* f) { return reinterpret_cast<HMMIO>(f); }

// A planned failure of `call`, as its MMRESULT.
bool Planned(const char* call, MMRESULT* result) {
  long code = 0;
  if (!InjectedFailure(call, &code)) return false;
  *result = static_cast<MMRESULT>(code);
  return true;
}

// For the calls that report a failure as -1 and have no place for a code.
bool Planned(const char* call) {
  MMRESULT ignored;
  return Planned(call, &ignored);
}

// Built lowest byte first, whatever the machine's own byte order: the hex bytes 24 01 00 00 give
// 0x124. Each byte is widened before its shift, because an int shifted by 24 could reach the sign
// bit.
DWORD Get32(const unsigned char* p) {
  return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24;
}

// The reverse of Get32: 0x124 becomes 24 01 00 00.
void Put32(unsigned char* p, DWORD v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

bool HasFormType(FOURCC id) { return id == FOURCC_RIFF || id == FOURCC_LIST; }

// Reads the chunk header at the current position into *ck.
bool ReadHeader(MmioFile* f, MMCKINFO* ck) {
  unsigned char header[8];
  LONG start = f->Tell();
  if (f->Read(reinterpret_cast<char*>(header), 8) != 8) return false;
  ck->ckid = Get32(header);
  ck->cksize = Get32(header + 4);
  // Counted from just after the size field even for RIFF and LIST, whose type is therefore the
  // first four bytes of cksize. For a RIFF chunk at 0 this is 8, while the position ends at 12, on
  // its first inner chunk.
  ck->dwDataOffset = static_cast<DWORD>(start) + 8;
  ck->dwFlags = 0;
  ck->fccType = 0;
  if (HasFormType(ck->ckid)) {
    unsigned char type[4];
    if (f->Read(reinterpret_cast<char*>(type), 4) != 4) return false;
    ck->fccType = Get32(type);
  }
  return true;
}

// The checks every call with a record argument starts with: the handle, the
// record, and a failure the testing layer planned. MMSYSERR_NOERROR to go on.
MMRESULT Enter(HMMIO hmmio, const void* record, const char* call, MmioFile** f) {
  *f = AsFile(hmmio);
  if (!*f) return MMSYSERR_INVALHANDLE;
  if (!record) return MMSYSERR_INVALPARAM;
  MMRESULT planned;
  // Asked last, so a bad handle or record gets its own error and not the planned one.
  if (Planned(call, &planned)) return planned;
  return MMSYSERR_NOERROR;
}

// Where a chunk ends, pad byte included.
int64_t ChunkEnd(const MMCKINFO& ck) {
  // Summed in 64 bits so that a huge cksize cannot wrap. Data at 20 with size 5 ends at 26, and so
  // does size 6.
  return int64_t(ck.dwDataOffset) + ck.cksize + (ck.cksize & 1);
}

}  // namespace
}  // namespace platform::win32

using platform::win32::AsFile;
using platform::win32::MmioFile;

HMMIO WINAPI mmioOpenA(LPSTR fileName, LPMMIOINFO info, DWORD flags) {
  if (info) info->wErrorRet = MMSYSERR_NOERROR;
  auto fail = [info](UINT error) -> HMMIO {
    if (info) info->wErrorRet = error;
    return nullptr;
  };
  MMRESULT planned;
  if (platform::win32::Planned("mmioOpen", &planned)) return fail(planned);
  // Refused before the file system is touched, so MMIO_CREATE given along with one of these
  // truncates nothing.
  if (flags & (MMIO_PARSE | MMIO_DELETE | MMIO_EXIST | MMIO_GETTEMP))
    return fail(MMSYSERR_INVALFLAG);
  std::unique_ptr<MmioFile> f;
  if (info && info->fccIOProc == FOURCC_MEM) {
    // A cchBuffer of zero passes and gives an empty file.
    if (fileName || !info->pchBuffer || info->cchBuffer < 0) return fail(MMSYSERR_INVALPARAM);
    f = MmioFile::OpenMemory(info->pchBuffer, info->cchBuffer, flags);
  } else {
    if (!fileName || !*fileName) return fail(MMIOERR_FILENOTFOUND);
    if (info && info->fccIOProc && info->fccIOProc != FOURCC_DOS) return fail(MMIOERR_CANNOTOPEN);
    UINT error = MMIOERR_CANNOTOPEN;
    LONG buffer = info && info->cchBuffer > 0 ? info->cchBuffer : MMIO_DEFAULTBUFFER;
    f = MmioFile::OpenPath(platform::win32::NativePath(fileName), flags, buffer, &error);
    if (!f) return fail(error);
  }
  std::lock_guard<std::mutex> hold(platform::win32::HandlesLock());
  // The set gets the pointer while `f` still owns it; if the insertion throws, the file is closed
  // and freed.
  platform::win32::Handles().insert(f.get());
  return platform::win32::AsHandle(f.release());
}

MMRESULT WINAPI mmioClose(HMMIO hmmio, UINT) {
  MmioFile* f = AsFile(hmmio);
  if (!f) return MMSYSERR_INVALHANDLE;
  {
    std::lock_guard<std::mutex> hold(platform::win32::HandlesLock());
    // Taken out first, so the handle stops resolving even when the close reports an error.
    platform::win32::Handles().erase(f);
  }
  // Called directly for its result, which a destructor cannot return. The delete runs Close again,
  // which then finds nothing dirty and no descriptor.
  MMRESULT result = f->Close();
  delete f;
  return result;
}

LONG WINAPI mmioRead(HMMIO hmmio, HPSTR buffer, LONG count) {
  MmioFile* f = AsFile(hmmio);
  if (!f || platform::win32::Planned("mmioRead")) return -1;
  return f->Read(buffer, count);
}

LONG WINAPI mmioWrite(HMMIO hmmio, const char* buffer, LONG count) {
  MmioFile* f = AsFile(hmmio);
  if (!f || platform::win32::Planned("mmioWrite")) return -1;
  return f->Write(buffer, count);
}

LONG WINAPI mmioSeek(HMMIO hmmio, LONG offset, int origin) {
  MmioFile* f = AsFile(hmmio);
  if (!f || platform::win32::Planned("mmioSeek")) return -1;
  return f->Seek(offset, origin);
}

MMRESULT WINAPI mmioGetInfo(HMMIO hmmio, LPMMIOINFO info, UINT) {
  MmioFile* f;
  if (MMRESULT refused = platform::win32::Enter(hmmio, info, "mmioGetInfo", &f)) return refused;
  f->GetInfo(info);
  // GetInfo clears the whole record, so the handle has to go in afterwards.
  info->hmmio = hmmio;
  return MMSYSERR_NOERROR;
}

MMRESULT WINAPI mmioSetInfo(HMMIO hmmio, LPCMMIOINFO info, UINT) {
  MmioFile* f;
  if (MMRESULT refused = platform::win32::Enter(hmmio, info, "mmioSetInfo", &f)) return refused;
  return f->SetInfo(*info);
}

MMRESULT WINAPI mmioAdvance(HMMIO hmmio, LPMMIOINFO info, UINT flags) {
  // A null record is allowed here, so Enter, which refuses one, is not used.
  MmioFile* f = AsFile(hmmio);
  if (!f) return MMSYSERR_INVALHANDLE;
  MMRESULT planned;
  if (platform::win32::Planned("mmioAdvance", &planned)) return planned;
  MMRESULT result = f->Advance(info, flags);
  if (info) info->hmmio = hmmio;
  return result;
}

MMRESULT WINAPI mmioFlush(HMMIO hmmio, UINT) {
  MmioFile* f = AsFile(hmmio);
  if (!f) return MMSYSERR_INVALHANDLE;
  return f->Flush();
}

MMRESULT WINAPI mmioDescend(HMMIO hmmio, LPMMCKINFO ck, LPCMMCKINFO parent, UINT flags) {
  MmioFile* f;
  if (MMRESULT refused = platform::win32::Enter(hmmio, ck, "mmioDescend", &f)) return refused;
  UINT find = flags & (MMIO_FINDCHUNK | MMIO_FINDRIFF | MMIO_FINDLIST);
  // Without a search flag the chunk at the current position is taken, whatever its id.
  if (!find) return platform::win32::ReadHeader(f, ck) ? MMSYSERR_NOERROR : MMIOERR_CHUNKNOTFOUND;

  FOURCC want_id = find == MMIO_FINDRIFF ? FOURCC_RIFF : find == MMIO_FINDLIST ? FOURCC_LIST : ck->ckid;
  FOURCC want_type = ck->fccType;
  // The search stops at the parent's end, or at the end of the file; every
  // step moves on by at least one header, so it always ends.
  int64_t end = parent ? int64_t(parent->dwDataOffset) + parent->cksize : INT64_MAX;
  for (;;) {
    int64_t at = f->Tell();
    // A header must fit whole before the end. With a parent whose data starts at 8 and whose
    // cksize is 36, the end is 44: a header at 36 fits, one at 38 does not.
    if (at + 8 > end) return MMIOERR_CHUNKNOTFOUND;
    // Read into a record of its own, so a search that fails leaves the caller's *ck as it was.
    MMCKINFO found;
    if (!platform::win32::ReadHeader(f, &found)) return MMIOERR_CHUNKNOTFOUND;
    // For MMIO_FINDCHUNK the id alone decides; the RIFF and LIST searches compare the form type
    // too.
    bool match = found.ckid == want_id && (find == MMIO_FINDCHUNK || found.fccType == want_type);
    if (match) {
      *ck = found;
      return MMSYSERR_NOERROR;
    }
    // Skips the chunk whole: what lies inside a RIFF or LIST that does not match is not searched.
    int64_t next = platform::win32::ChunkEnd(found);
    if (next > INT32_MAX || f->Seek(static_cast<LONG>(next), SEEK_SET) < 0)
      return MMIOERR_CHUNKNOTFOUND;
  }
}

MMRESULT WINAPI mmioAscend(HMMIO hmmio, LPMMCKINFO ck, UINT) {
  MmioFile* f;
  if (MMRESULT refused = platform::win32::Enter(hmmio, ck, "mmioAscend", &f)) return refused;
  if (ck->dwFlags & MMIO_DIRTY) {
    // A chunk we wrote: its size is what was written since its header.
    LONG at = f->Tell();
    if (at < static_cast<LONG>(ck->dwDataOffset)) return MMIOERR_CANNOTSEEK;
    // The position must stand at the end of the written data. Data from 20 and a position of 25
    // give size 5: the pad byte goes to 25, the size to 16, and the last seek lands on 26.
    DWORD size = static_cast<DWORD>(at) - ck->dwDataOffset;
    if (size & 1) {
      // Written before the seek back to the size field, while the position is still at the end of
      // the data.
      char pad = 0;
      if (f->Write(&pad, 1) != 1) return MMIOERR_CANNOTWRITE;
    }
    if (size != ck->cksize) {
      unsigned char bytes[4];
      platform::win32::Put32(bytes, size);
      if (f->Seek(static_cast<LONG>(ck->dwDataOffset - 4), SEEK_SET) < 0) return MMIOERR_CANNOTSEEK;
      if (f->Write(reinterpret_cast<char*>(bytes), 4) != 4) return MMIOERR_CANNOTWRITE;
      ck->cksize = size;
    }
    // A second ascend with the same record then only seeks, and does not measure again from
    // wherever the position is.
    ck->dwFlags &= ~MMIO_DIRTY;
  }
  int64_t end = platform::win32::ChunkEnd(*ck);
  if (end > INT32_MAX || f->Seek(static_cast<LONG>(end), SEEK_SET) < 0) return MMIOERR_CANNOTSEEK;
  return MMSYSERR_NOERROR;
}

MMRESULT WINAPI mmioCreateChunk(HMMIO hmmio, LPMMCKINFO ck, UINT flags) {
  MmioFile* f;
  if (MMRESULT refused = platform::win32::Enter(hmmio, ck, "mmioCreateChunk", &f)) return refused;
  if (flags & MMIO_CREATERIFF) ck->ckid = FOURCC_RIFF;
  if (flags & MMIO_CREATELIST) ck->ckid = FOURCC_LIST;
  bool typed = platform::win32::HasFormType(ck->ckid);
  unsigned char header[12];
  platform::win32::Put32(header, ck->ckid);
  platform::win32::Put32(header + 4, ck->cksize);
  // Put in the buffer for any chunk, but written only for RIFF and LIST, through `length`.
  platform::win32::Put32(header + 8, ck->fccType);
  LONG start = f->Tell();
  LONG length = typed ? 12 : 8;
  if (f->Write(reinterpret_cast<char*>(header), length) != length) return MMIOERR_CANNOTWRITE;
  ck->dwDataOffset = static_cast<DWORD>(start) + 8;
  // Makes mmioAscend measure the chunk, so the cksize written here may be a guess.
  ck->dwFlags = MMIO_DIRTY;
  return MMSYSERR_NOERROR;
}

FOURCC WINAPI mmioStringToFOURCCA(LPCSTR text, UINT) {
  char c[4] = {' ', ' ', ' ', ' '};
  // Short text keeps the trailing spaces, so "fmt" becomes "fmt ". Null gives four spaces, and
  // characters after the fourth are ignored.
  for (int i = 0; text && i < 4 && text[i]; ++i) c[i] = text[i];
  return mmioFOURCC(c[0], c[1], c[2], c[3]);
}
