// A folder of its own for a test's files, removed with it.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace sound_test {

// The process id in the folder's name keeps test programs running side by side apart. Within one
// process, objects alive together need different names, because the first one destroyed removes
// the folder.
class TempFolder {
 public:
  explicit TempFolder(const std::string& name)
      : dir_(std::filesystem::temp_directory_path() / ("vantrell-" + name + "-" + std::to_string(getpid()))) {
    std::filesystem::create_directories(dir_);
  }
  ~TempFolder() { std::filesystem::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  std::string Store(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::string path = Path(name);
    // The stream is a temporary, so the file is flushed and closed when this statement ends,
    // before the caller gets the path.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  static std::vector<uint8_t> Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
  }

 private:
  std::filesystem::path dir_;
};

}  // namespace sound_test
