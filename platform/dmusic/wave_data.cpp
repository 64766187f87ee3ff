// Finding the "fmt " and "data" chunks of a RIFF WAVE form in memory.
#include "dmusic/wave_data.h"

#include <algorithm>
#include <cstring>

#include "platform/dmusic.h"

namespace platform::dmusic {
namespace {

uint32_t Le16(const uint8_t* p) { return p[0] | (uint32_t{p[1]} << 8); }
uint32_t Le32(const uint8_t* p) { return Le16(p) | (Le16(p + 2) << 16); }

struct Chunk {
  const uint8_t* data = nullptr;
  size_t size = 0;
};

// The first chunk with the tag inside the form (the form's declared extent,
// cut to the bytes there); its size is cut the same way.
Chunk FindChunk(const uint8_t* form, size_t form_size, const char* tag) {
  size_t at = 12;
  while (at + 8 <= form_size) {
    size_t n = Le32(form + at + 4);
    size_t body = at + 8;
    size_t have = std::min(n, form_size - body);
    if (std::memcmp(form + at, tag, 4) == 0) return {form + body, have};
    if (n > form_size - body) break;
    at = body + n + (n & 1);
  }
  return {};
}

}  // namespace

bool LooksLikeWave(const uint8_t* data, size_t size) {
  return data && size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WAVE", 4) == 0;
}

HRESULT ReadWaveData(const uint8_t* data, size_t size, WaveData* out) {
  *out = WaveData{};
  if (!LooksLikeWave(data, size)) return DMUS_E_INVALIDFILE;
  size_t extent = std::min<size_t>(size, size_t{Le32(data + 4)} + 8);
  Chunk fmt = FindChunk(data, extent, "fmt ");
  Chunk samples = FindChunk(data, extent, "data");
  if (!fmt.data || fmt.size < 16 || !samples.data) return DMUS_E_INVALIDFILE;

  uint32_t tag = Le16(fmt.data);
  uint32_t channels = Le16(fmt.data + 2);
  uint32_t rate = Le32(fmt.data + 4);
  uint32_t align = Le16(fmt.data + 12);
  uint32_t bits = Le16(fmt.data + 14);
  if (tag != 1) return DMUS_E_LOADER_FORMATNOTSUPPORTED;
  if (channels < 1 || channels > 2 || (bits != 8 && bits != 16)) return DMUS_E_LOADER_FORMATNOTSUPPORTED;
  if (align != channels * bits / 8 || rate < 100 || rate > 200000) return DMUS_E_INVALIDFILE;

  out->channels = static_cast<uint16_t>(channels);
  out->rate = rate;
  out->bits = static_cast<uint16_t>(bits);
  size_t whole = samples.size - samples.size % align;
  out->samples.assign(samples.data, samples.data + whole);
  return S_OK;
}

}  // namespace platform::dmusic
