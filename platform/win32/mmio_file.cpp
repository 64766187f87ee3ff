/*
 * Reads and writes go through one window on the file: buffer_ holds the bytes from buffer_offset_
 * on, next_ is the position inside it and valid_ the end of its content. When a read or write runs
 * off the window, Fill first saves it through Flush and then loads the next stretch. A memory file
 * is a window that covers everything, so it is neither moved nor written back. GetInfo lends the
 * window to the caller, and SetInfo or Advance takes the moved position back.
 */
#include "win32/mmio_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace platform::win32 {
namespace {

// Offsets are handed out as LONG, so Seek refuses any position beyond this.
constexpr int64_t kMaxOffset = std::numeric_limits<LONG>::max();

UINT ErrorFromErrno(int e) {
  switch (e) {
    case ENOENT: return MMIOERR_FILENOTFOUND;
    case ENOTDIR: return MMIOERR_PATHNOTFOUND;
    case EACCES:
    case EPERM: return MMIOERR_ACCESSDENIED;
    case ENOMEM: return MMIOERR_OUTOFMEMORY;
    default: return MMIOERR_CANNOTOPEN;
  }
}

}  // namespace

std::unique_ptr<MmioFile> MmioFile::OpenPath(const std::string& path, DWORD flags,
                                             LONG buffer_bytes, UINT* error) {
  int mode = 0;
  switch (flags & MMIO_RWMODE) {
    case MMIO_READ: mode = O_RDONLY; break;
    case MMIO_WRITE: mode = O_WRONLY; break;
    case MMIO_READWRITE: mode = O_RDWR; break;
    default: *error = MMSYSERR_INVALFLAG; return nullptr;
  }
  // Written files are read back through the buffer too.
  if (mode == O_WRONLY) mode = O_RDWR;
  if (flags & MMIO_CREATE) mode |= O_CREAT | O_TRUNC;
  // Opened without waiting, so that a pipe (which would wait for a writer)
  // can be refused with everything else that is not a plain file.
  int fd = open(path.c_str(), mode | O_CLOEXEC | O_NONBLOCK, 0644);
  if (fd < 0) {
    *error = ErrorFromErrno(errno);
    return nullptr;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    *error = MMIOERR_CANNOTOPEN;
    return nullptr;
  }
  // The non-blocking mode was needed only for the open, so it is taken off again.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::unique_ptr<MmioFile> f(new MmioFile);
  f->flags_ = flags;
  f->fd_ = fd;
  f->capacity_ = buffer_bytes > 0 ? buffer_bytes : MMIO_DEFAULTBUFFER;
  // Sized once and not resized later, so the pointers GetInfo hands out stay good until the file
  // is destroyed.
  f->own_buffer_.resize(static_cast<size_t>(f->capacity_));
  f->buffer_ = f->own_buffer_.data();
  return f;
}

std::unique_ptr<MmioFile> MmioFile::OpenMemory(char* block, LONG size, DWORD flags) {
  std::unique_ptr<MmioFile> f(new MmioFile);
  f->flags_ = flags;
  f->io_proc_ = FOURCC_MEM;
  f->memory_ = true;
  // Nothing is copied: the caller must keep the block alive until the file is closed.
  f->buffer_ = block;
  f->capacity_ = size;
  // The whole block counts as content, so valid_ equals capacity_ from the start.
  f->valid_ = size;
  return f;
}

MmioFile::~MmioFile() { Close(); }

MMRESULT MmioFile::Close() {
  // An error here is kept over one from close(), and the descriptor is closed either way. A second
  // call does nothing.
  MMRESULT result = Flush();
  if (fd_ >= 0 && close(fd_) != 0 && result == MMSYSERR_NOERROR) result = MMIOERR_CANNOTCLOSE;
  fd_ = -1;
  return result;
}

int64_t MmioFile::FileSize() const {
  if (memory_) return capacity_;
  struct stat st;
  int64_t size = fstat(fd_, &st) == 0 ? st.st_size : 0;
  // Unsaved bytes may reach past the end on disk: with 100 bytes there and a dirty buffer at 90
  // holding 30, the size is 120.
  if (dirty_) size = std::max(size, buffer_offset_ + valid_);
  return size;
}

MMRESULT MmioFile::Flush() {
  if (!dirty_ || memory_) {
    dirty_ = false;
    return MMSYSERR_NOERROR;
  }
  dirty_ = false;
  LONG done = 0;
  while (done < valid_) {
    // May write less than asked, so the loop goes on from `done`. The explicit offset makes the
    // descriptor's own position irrelevant.
    ssize_t n = pwrite(fd_, buffer_ + done, static_cast<size_t>(valid_ - done), buffer_offset_ + done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return MMIOERR_CANNOTWRITE;
    done += static_cast<LONG>(n);
  }
  return MMSYSERR_NOERROR;
}

MMRESULT MmioFile::Fill(int64_t offset) {
  if (memory_) return MMSYSERR_NOERROR;
  // Must come first, because the reads below overwrite the buffer.
  MMRESULT flushed = Flush();
  if (flushed != MMSYSERR_NOERROR) return flushed;
  buffer_offset_ = offset;
  next_ = 0;
  valid_ = 0;
  while (valid_ < capacity_) {
    ssize_t n = pread(fd_, buffer_ + valid_, static_cast<size_t>(capacity_ - valid_), offset + valid_);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return MMIOERR_CANNOTREAD;
    // The end of the file: valid_ stays short, and a valid_ of 0 is how Read knows to stop.
    if (n == 0) break;
    valid_ += static_cast<LONG>(n);
  }
  return MMSYSERR_NOERROR;
}

LONG MmioFile::Read(char* out, LONG count) {
  if (count < 0 || (!out && count > 0)) return -1;
  LONG done = 0;
  while (done < count) {
    if (next_ >= valid_) {
      if (memory_) break;
      if (Fill(buffer_offset_ + next_) != MMSYSERR_NOERROR) return -1;
      if (valid_ == 0) break;
    }
    // With 256 valid bytes and next_ at 200, a read of 300 takes 56 here, refills, and then takes
    // the other 244.
    LONG n = std::min(count - done, valid_ - next_);
    std::memcpy(out + done, buffer_ + next_, static_cast<size_t>(n));
    next_ += n;
    done += n;
  }
  return done;
}

LONG MmioFile::Write(const char* in, LONG count) {
  if (count < 0 || (!in && count > 0) || !writable()) return -1;
  LONG done = 0;
  while (done < count) {
    // Compared with capacity_ and not valid_, since a write may extend the content.
    if (next_ >= capacity_) {
      if (memory_) break;
      // Also loads what the file already holds there, so bytes behind a short overwrite are kept.
      if (Fill(buffer_offset_ + next_) != MMSYSERR_NOERROR) return -1;
    }
    LONG n = std::min(count - done, capacity_ - next_);
    std::memcpy(buffer_ + next_, in + done, static_cast<size_t>(n));
    next_ += n;
    valid_ = std::max(valid_, next_);
    dirty_ = true;
    done += n;
  }
  return done;
}

LONG MmioFile::Seek(LONG offset, int origin) {
  int64_t base = 0;
  switch (origin) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = buffer_offset_ + next_; break;
    case SEEK_END: base = FileSize(); break;
    default: return -1;
  }
  int64_t target = base + offset;
  if (target < 0 || target > kMaxOffset) return -1;
  if (memory_ && target > capacity_) return -1;
  // The end itself counts as inside, so an append needs no flush. A buffer at 1000 with 200 valid
  // bytes serves 1000 to 1200. Memory files do not get past this test.
  if (target >= buffer_offset_ && target <= buffer_offset_ + valid_) {
    next_ = static_cast<LONG>(target - buffer_offset_);
    return static_cast<LONG>(target);
  }
  // Outside the buffer: write it back and start an empty one there, filled
  // at the next read.
  if (Flush() != MMSYSERR_NOERROR) return -1;
  buffer_offset_ = target;
  next_ = 0;
  valid_ = 0;
  return static_cast<LONG>(target);
}

void MmioFile::GetInfo(MMIOINFO* info) const {
  std::memset(info, 0, sizeof *info);
  info->dwFlags = flags_ | (dirty_ ? MMIO_DIRTY : 0);
  info->fccIOProc = io_proc_;
  info->cchBuffer = capacity_;
  info->pchBuffer = buffer_;
  info->pchNext = buffer_ + next_;
  info->pchEndRead = buffer_ + valid_;
  // On a read-only file the room to write ends where the content does.
  info->pchEndWrite = buffer_ + (writable() ? capacity_ : valid_);
  info->lBufOffset = static_cast<LONG>(buffer_offset_);
  info->lDiskOffset = static_cast<LONG>(buffer_offset_ + valid_);
}

MMRESULT MmioFile::SetInfo(const MMIOINFO& info) {
  // Only positions inside this very buffer are taken, the end included.
  if (info.pchBuffer != buffer_ || info.pchNext < buffer_ || info.pchNext > buffer_ + capacity_)
    return MMSYSERR_INVALPARAM;
  next_ = static_cast<LONG>(info.pchNext - buffer_);
  // Without the flag, dirty_ is left alone: earlier unsaved writes still count.
  if (info.dwFlags & MMIO_DIRTY) {
    if (!writable()) return MMSYSERR_INVALPARAM;
    dirty_ = true;
    valid_ = std::max(valid_, next_);
  } else if (next_ > valid_) {
    // Without having written, the caller cannot be past what was read.
    next_ = valid_;
  }
  return MMSYSERR_NOERROR;
}

MMRESULT MmioFile::Advance(MMIOINFO* info, UINT flags) {
  if (info) {
    MMRESULT taken = SetInfo(*info);
    if (taken != MMSYSERR_NOERROR) return taken;
  }
  if ((flags & MMIO_WRITE) && !writable()) return MMIOERR_CANNOTWRITE;
  if (memory_) {
    // The block is the whole file: nothing more to read, no room to grow.
    if ((flags & MMIO_WRITE) && next_ >= capacity_) return MMIOERR_CANNOTEXPAND;
  } else {
    // The new window starts at the caller's position, so bytes from next_ on are loaded again at
    // its front.
    MMRESULT moved = Fill(buffer_offset_ + next_);
    if (moved != MMSYSERR_NOERROR) return moved;
  }
  if (info) GetInfo(info);
  return MMSYSERR_NOERROR;
}

}  // namespace platform::win32
