// RIFF WAVE files built byte by byte, apart from the code under test, so the
// reader is checked against the format and not against its own writer.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace wave_test {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(Bytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
inline void PutTag(Bytes& b, const char* tag) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(tag[i]));
}

// A chunk with its header and, for an odd size, the pad byte. `size` other
// than -1 is the size the header claims.
inline Bytes Chunk(const char* id, const Bytes& data, int64_t size = -1) {
  Bytes b;
  PutTag(b, id);
  Put32(b, size < 0 ? static_cast<uint32_t>(data.size()) : static_cast<uint32_t>(size));
  b.insert(b.end(), data.begin(), data.end());
  if (data.size() & 1) b.push_back(0);
  return b;
}

// The 16 bytes of a PCMWAVEFORMAT.
inline Bytes PcmFormat(uint16_t channels, uint32_t rate, uint16_t bits, uint16_t tag = 1) {
  Bytes b;
  uint16_t align = static_cast<uint16_t>(channels * bits / 8);
  Put16(b, tag);
  Put16(b, channels);
  Put32(b, rate);
  Put32(b, rate * align);
  Put16(b, align);
  Put16(b, bits);
  return b;
}

// "RIFF", its size, "WAVE" and the chunks; `riff_size` other than -1 is the
// size the header claims.
inline Bytes Wave(const std::vector<Bytes>& chunks, int64_t riff_size = -1, const char* form = "WAVE") {
  Bytes body;
  PutTag(body, form);
  for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
  Bytes b;
  PutTag(b, "RIFF");
  Put32(b, riff_size < 0 ? static_cast<uint32_t>(body.size()) : static_cast<uint32_t>(riff_size));
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

// `n` bytes of a pattern that differs from byte to byte.
inline Bytes Pattern(size_t n, unsigned seed = 1) {
  Bytes b(n);
  uint32_t x = seed * 2654435761u;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1664525u + 1013904223u;
    b[i] = static_cast<uint8_t>(x >> 24);
  }
  return b;
}

inline uint32_t Get32(const Bytes& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

}  // namespace wave_test
