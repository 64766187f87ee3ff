// Paths: the system's code writes '\' or '/'; the file system takes '/'.
#pragma once

#include <string>

namespace platform::win32 {

std::string NativePath(const char* path);

}  // namespace platform::win32
