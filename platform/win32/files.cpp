// Files, directories and the thread's last error.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "win32/debug_output.h"
#include "win32/events.h"
#include "win32/paths.h"

namespace platform::win32 {

// Serves the Win32 file calls from POSIX descriptors. CreateFileA wraps an open descriptor in a
// FileHandle whose address becomes the HANDLE and is entered in the OpenFiles set. The calls that
// take a handle first look it up there through AsFile, and CloseHandle removes it again. Calls
// that take a path turn its backslashes into slashes before the system sees it. Failures are
// reported by the return value plus a per-thread code, often translated from errno, which
// GetLastError reads.
std::string NativePath(const char* path) {
  std::string p(path ? path : "");
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}

namespace {

// Of the file calls here, CreateFileA alone resets this on success; the others leave an older code
// in place, so it means something only after a call has reported failure.
thread_local DWORD g_last_error = 0;

struct FileHandle {
  int fd = -1;
};

// Open handles; anything else (a closed one, a stray pointer) is refused
// without being read.
std::set<FileHandle*>& OpenFiles() {
  static std::set<FileHandle*> files;
  return files;
}

// Null and INVALID_HANDLE_VALUE miss the lookup like any unknown value, so callers need just one
// null check on the result.
FileHandle* AsFile(HANDLE h) {
  auto* f = static_cast<FileHandle*>(h);
  return OpenFiles().count(f) ? f : nullptr;
}

// Pass errno straight after the failing call, before another call can change it. Codes not listed
// become ERROR_INVALID_PARAMETER.
DWORD ErrorFromErrno(int e) {
  switch (e) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_INVALID_PARAMETER;
  }
}

// Copies `s` into the caller's buffer: the length without the terminator, or
// the size needed with it when the buffer is too small.
DWORD CopyOut(const std::string& s, DWORD size, LPSTR buffer, const char* call) {
  // For "/tmp" a size of 5 copies and returns 4, while a size of 4 copies nothing and returns 5. A
  // result below `size` therefore means success. A null buffer is a plain size query and is not
  // logged.
  if (!buffer || s.size() + 1 > size) {
    if (buffer) DebugLine("%s: buffer of %u characters too small for %zu", call, size, s.size() + 1);
    return static_cast<DWORD>(s.size() + 1);
  }
  s.copy(buffer, s.size());
  buffer[s.size()] = 0;
  return static_cast<DWORD>(s.size());
}

std::string CurrentDirectory() {
  std::vector<char> buf(4096);
  while (!getcwd(buf.data(), buf.size())) {
    // ERANGE means the buffer was too short, so it is doubled and tried again; any other failure,
    // such as a removed directory, falls back to the root.
    if (errno != ERANGE) return "/";
    buf.resize(buf.size() * 2);
  }
  return buf.data();
}

}  // namespace
}  // namespace platform::win32

DWORD WINAPI GetLastError() { return platform::win32::g_last_error; }
void WINAPI SetLastError(DWORD code) { platform::win32::g_last_error = code; }

HANDLE WINAPI CreateFileA(LPCSTR fileName, DWORD access, DWORD, LPSECURITY_ATTRIBUTES,
                          DWORD creation, DWORD, HANDLE) {
  if (!fileName || !*fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  int flags = 0;
  bool read = access & GENERIC_READ, write = access & GENERIC_WRITE;
  // With neither access bit set the file is still opened, read-only.
  flags = read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY;
  switch (creation) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING: flags |= O_TRUNC; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
  }
  std::string path = platform::win32::NativePath(fileName);
  // The mode applies only when the file is created, and the umask can reduce it. O_CLOEXEC keeps
  // the descriptor out of programs started later.
  int fd = open(path.c_str(), flags | O_CLOEXEC, 0644);
  if (fd < 0) {
    SetLastError(platform::win32::ErrorFromErrno(errno));
    return INVALID_HANDLE_VALUE;
  }
  // POSIX lets a directory be opened read-only, so open() succeeding is not enough. It is refused
  // with the code that EISDIR gives for a write open.
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  auto* f = new platform::win32::FileHandle;
  f->fd = fd;
  platform::win32::OpenFiles().insert(f);
  SetLastError(ERROR_SUCCESS);
  return f;
}

BOOL WINAPI CloseHandle(HANDLE handle) {
  platform::win32::FileHandle* f = platform::win32::AsFile(handle);
  // Events are tried only when the handle is not a file; if neither owns it, the handle is
  // invalid.
  if (!f && platform::win32::CloseEventHandle(handle)) return TRUE;
  if (!f) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  close(f->fd);
  // The entry must leave the set together with the object, or AsFile would go on accepting a
  // pointer to freed memory.
  platform::win32::OpenFiles().erase(f);
  delete f;
  return TRUE;
}

BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPVOID) {
  platform::win32::FileHandle* f = platform::win32::AsFile(file);
  if (read) *read = 0;
  if (!f || (!buffer && toRead)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  DWORD total = 0;
  // One read() may return less than asked, so it repeats until the request is filled or the file
  // ends. With 10 bytes left and 16 wanted, the call succeeds with *read at 10; at the end of the
  // file it succeeds with 0.
  while (total < toRead) {
    ssize_t n = ::read(f->fd, static_cast<char*>(buffer) + total, toRead - total);
    if (n < 0) {
      if (errno == EINTR) continue;
      SetLastError(platform::win32::ErrorFromErrno(errno));
      // Bytes that arrived before the error are still counted for the caller.
      if (read) *read = total;
      return FALSE;
    }
    if (n == 0) break;
    total += static_cast<DWORD>(n);
  }
  if (read) *read = total;
  return TRUE;
}

BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPVOID) {
  platform::win32::FileHandle* f = platform::win32::AsFile(file);
  if (written) *written = 0;
  if (!f || (!buffer && toWrite)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  DWORD total = 0;
  // A short write() continues from where it stopped, and an interrupted one is repeated, so
  // success means that all of `toWrite` was accepted.
  while (total < toWrite) {
    ssize_t n = ::write(f->fd, static_cast<const char*>(buffer) + total, toWrite - total);
    if (n < 0) {
      if (errno == EINTR) continue;
      SetLastError(platform::win32::ErrorFromErrno(errno));
      if (written) *written = total;
      return FALSE;
    }
    total += static_cast<DWORD>(n);
  }
  if (written) *written = total;
  return TRUE;
}

DWORD WINAPI GetFileSize(HANDLE file, LPDWORD sizeHigh) {
  platform::win32::FileHandle* f = platform::win32::AsFile(file);
  struct stat st;
  if (!f || fstat(f->fd, &st) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_FILE_SIZE;
  }
  // The size is split into halves: 5 GiB is 0x140000000, giving a high part of 1 and 0x40000000
  // returned.
  uint64_t size = static_cast<uint64_t>(st.st_size);
  if (sizeHigh) *sizeHigh = static_cast<DWORD>(size >> 32);
  return static_cast<DWORD>(size);
}

DWORD WINAPI SetFilePointer(HANDLE file, LONG distance, LPLONG distanceHigh, DWORD method) {
  platform::win32::FileHandle* f = platform::win32::AsFile(file);
  if (!f || method > FILE_END) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_SET_FILE_POINTER;
  }
  // With a high part, the low half must be taken as unsigned or its sign would overwrite the high
  // bits: high -1 and low -16 join to -16. Without one, `distance` is itself signed and is
  // widened.
  int64_t offset = distanceHigh ? (static_cast<int64_t>(*distanceHigh) << 32) |
                                      static_cast<uint32_t>(distance)
                                : distance;
  int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : SEEK_END;
  off_t at = lseek(f->fd, offset, whence);
  if (at < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  if (distanceHigh) *distanceHigh = static_cast<LONG>(static_cast<uint64_t>(at) >> 32);
  return static_cast<DWORD>(at);
}

BOOL WINAPI DeleteFileA(LPCSTR fileName) {
  if (!fileName || unlink(platform::win32::NativePath(fileName).c_str()) != 0) {
    SetLastError(fileName ? platform::win32::ErrorFromErrno(errno) : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

DWORD WINAPI GetFileAttributesA(LPCSTR fileName) {
  struct stat st;
  // Every failure gives the same code here, whatever errno says.
  if (!fileName || stat(platform::win32::NativePath(fileName).c_str(), &st) != 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_FILE_ATTRIBUTES;
  }
  DWORD attributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
  // Read-only reflects the owner's write bit, not whether this process may write.
  if (!(st.st_mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
  return attributes;
}

DWORD WINAPI GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
  return platform::win32::CopyOut(platform::win32::CurrentDirectory(), size, buffer, "GetCurrentDirectoryA");
}

BOOL WINAPI SetCurrentDirectoryA(LPCSTR path) {
  if (!path || chdir(platform::win32::NativePath(path).c_str()) != 0) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  return TRUE;
}

DWORD WINAPI GetFullPathNameA(LPCSTR fileName, DWORD size, LPSTR buffer, LPSTR* filePart) {
  if (filePart) *filePart = nullptr;
  if (!fileName || !*fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string name = platform::win32::NativePath(fileName);
  std::string full = name;
  if (name[0] != '/') {
    full = platform::win32::CurrentDirectory();
    full.push_back('/');
    full.append(name);
  }
  // Resolve "." and ".." and doubled separators, as the file system would.
  std::vector<std::string> parts;
  size_t i = 0;
  // The `<=` lets the last part through when no slash follows it. From /home/u, "a/../b" leaves
  // the parts home, u, b. A ".." at the root has nothing to pop and is ignored.
  while (i <= full.size()) {
    size_t j = full.find('/', i);
    if (j == std::string::npos) j = full.size();
    std::string part = full.substr(i, j - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string result;
  for (const auto& p : parts) {
    result.push_back('/');
    result.append(p);
  }
  // Splitting drops a trailing separator, so it is noted here and put back. Such a path has no
  // file part, and *filePart stays null.
  bool ends_with_separator = name.back() == '/';
  if (result.empty() || ends_with_separator) result.push_back('/');
  DWORD n = platform::win32::CopyOut(result, size, buffer, "GetFullPathNameA");
  if (n < size && filePart && !ends_with_separator) {
    size_t slash = result.rfind('/');
    *filePart = buffer + slash + 1;
  }
  return n;
}
