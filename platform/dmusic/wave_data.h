// RIFF WAVE data read from memory for a wave segment: PCM, 8 or 16 bits, one
// or two channels. Sizes in the file are checked against the bytes there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/win32.h"

namespace platform::dmusic {

struct WaveData {
  uint16_t channels = 0;
  uint32_t rate = 0;
  uint16_t bits = 0;
  std::vector<uint8_t> samples;  // whole frames only
  uint16_t BlockAlign() const { return static_cast<uint16_t>(channels * bits / 8); }
  uint32_t Frames() const { return BlockAlign() ? static_cast<uint32_t>(samples.size() / BlockAlign()) : 0; }
};

// True when the bytes start with a RIFF form of type "WAVE".
bool LooksLikeWave(const uint8_t* data, size_t size);

// S_OK with the sound; DMUS_E_INVALIDFILE for a damaged file (no "fmt " or
// "data" chunk, a format chunk too short, inconsistent PCM fields);
// DMUS_E_LOADER_FORMATNOTSUPPORTED for a format other than 8- or 16-bit PCM
// in one or two channels. A "data" chunk that claims more bytes than the
// file holds is cut to what is there.
HRESULT ReadWaveData(const uint8_t* data, size_t size, WaveData* out);

}  // namespace platform::dmusic
