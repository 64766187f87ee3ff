// Files for the music tests: a temporary folder of their own, RIFF WAVE
// sounds made here, and UTF-16 names.
#pragma once

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace music_files {

// 16-bit PCM: a sine at `hz`, `frames` frames, `channels` channels.
inline std::vector<uint8_t> Wave(uint32_t rate, uint16_t channels, uint32_t frames, double hz = 440.0) {
  std::vector<uint8_t> out;
  out.reserve(44 + size_t{frames} * channels * 2);
  auto put16 = [&](uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  };
  auto put32 = [&](uint32_t v) {
    put16(v & 0xFFFF);
    put16(v >> 16);
  };
  auto tag = [&](const char* t) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(t[i]));
  };
  uint32_t data = frames * channels * 2;
  tag("RIFF");
  put32(36 + data);
  tag("WAVE");
  tag("fmt ");
  put32(16);
  put16(1);
  put16(channels);
  put32(rate);
  put32(rate * channels * 2);
  put16(static_cast<uint16_t>(channels * 2));
  put16(16);
  tag("data");
  put32(data);
  for (uint32_t i = 0; i < frames; ++i) {
    auto v = static_cast<int16_t>(std::lround(12000.0 * std::sin(2 * 3.14159265358979 * hz * i / rate)));
    for (uint16_t c = 0; c < channels; ++c) put16(static_cast<uint16_t>(v));
  }
  return out;
}

inline std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// A fresh folder, removed again at the end of the test.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vantrell-music-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    path_ = mkdtemp(name.data());
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::string full = path_ + "/" + name;
    std::FILE* f = std::fopen(full.c_str(), "wb");
    if (f) {
      if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
    return full;
  }

 private:
  std::string path_;
};

}  // namespace music_files
