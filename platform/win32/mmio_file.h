// One open multimedia file: a file on disk or a block of memory, read and
// written through one buffer that the caller may also use directly.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/mmio.h"

namespace platform::win32 {

class MmioFile {
 public:
  // A file on disk; `buffer_bytes` is the size of the buffer. NULL, with the
  // reason in *error, when it does not open.
  static std::unique_ptr<MmioFile> OpenPath(const std::string& path, DWORD flags, LONG buffer_bytes,
                                            UINT* error);
  // The caller's memory block, which is the whole file: the buffer is the
  // block itself, and the file cannot grow past it.
  static std::unique_ptr<MmioFile> OpenMemory(char* block, LONG size, DWORD flags);
  ~MmioFile();

  MmioFile(const MmioFile&) = delete;
  MmioFile& operator=(const MmioFile&) = delete;

  bool writable() const { return (flags_ & MMIO_RWMODE) != MMIO_READ; }
  LONG Tell() const { return static_cast<LONG>(buffer_offset_ + next_); }

  // Byte counts, or -1.
  LONG Read(char* out, LONG count);
  LONG Write(const char* in, LONG count);
  // The new offset, or -1 (a negative or too large offset).
  LONG Seek(LONG offset, int origin);
  // Writes the buffer back when it was written to.
  MMRESULT Flush();

  // Direct access to the buffer.
  void GetInfo(MMIOINFO* info) const;
  MMRESULT SetInfo(const MMIOINFO& info);
  MMRESULT Advance(MMIOINFO* info, UINT flags);

  MMRESULT Close();

 private:
  MmioFile() = default;

  // Moves the buffer to start at `offset` in the file and reads what the
  // file holds there (memory files never move).
  MMRESULT Fill(int64_t offset);
  int64_t FileSize() const;

  DWORD flags_ = 0;
  FOURCC io_proc_ = FOURCC_DOS;
  int fd_ = -1;  // disk files
  bool memory_ = false;
  std::vector<char> own_buffer_;
  char* buffer_ = nullptr;
  LONG capacity_ = 0;
  int64_t buffer_offset_ = 0;  // file offset of buffer_[0]
  LONG next_ = 0;              // the next byte to read or write
  LONG valid_ = 0;             // bytes of the buffer that hold the file
  bool dirty_ = false;
};

}  // namespace platform::win32
