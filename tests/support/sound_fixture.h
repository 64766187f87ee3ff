// DirectSound on the manual audio clock: a device at a chosen mix format and
// small helpers to make and fill buffers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/dsound.h"
#include "testing/testing.h"

namespace sound_test {

// Any non-null window will do for the cooperative level.
inline HWND TestWindow() { return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1234)); }

// The last two fields follow from the others: 2 channels of 16 bits give a 4-byte frame, which at
// 44100 Hz makes 176400 bytes a second.
inline WAVEFORMATEX Pcm(WORD channels, DWORD rate, WORD bits) {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = channels;
  f.nSamplesPerSec = rate;
  f.wBitsPerSample = bits;
  f.nBlockAlign = static_cast<WORD>(channels * bits / 8);
  f.nAvgBytesPerSec = rate * f.nBlockAlign;
  return f;
}

inline std::vector<uint8_t> Samples16(const std::vector<int16_t>& s) {
  std::vector<uint8_t> bytes(s.size() * 2);
  std::memcpy(bytes.data(), s.data(), bytes.size());
  return bytes;
}

// Writes from offset 0, so the buffer must hold at least as many bytes as are given. A lock that
// starts at 0 and stays within the buffer does not wrap, which is why no second region is asked
// for. A failed ASSERT returns from this helper alone; the caller runs on with the failure
// recorded.
inline void FillBuffer(IDirectSoundBuffer* b, const std::vector<uint8_t>& bytes) {
  void* p1 = nullptr;
  DWORD n1 = 0;
  ASSERT_EQ(DS_OK, b->Lock(0, static_cast<DWORD>(bytes.size()), &p1, &n1, nullptr, nullptr, 0));
  std::memcpy(p1, bytes.data(), n1);
  ASSERT_EQ(DS_OK, b->Unlock(p1, n1, nullptr, 0));
}

// Mixes `frames` frames on the manual clock and returns them (interleaved
// stereo).
inline std::vector<float> MixFrames(uint32_t frames) {
  // Drops what earlier calls mixed, so the result starts with the first frame of this advance.
  platform::testing::ClearMixedAudio();
  EXPECT_TRUE(platform::testing::AdvanceAudio(frames));
  return platform::testing::MixedAudio();
}

// What SDL's file driver wrote (interleaved stereo float) holds `samples`
// (16-bit, interleaved stereo) unchanged after the silence before them.
inline void ExpectWrittenBySdl(const std::vector<uint8_t>& written_bytes, const std::vector<int16_t>& samples) {
  std::vector<float> written(written_bytes.size() / sizeof(float));
  std::memcpy(written.data(), written_bytes.data(), written.size() * sizeof(float));
  // The skip ends at the first non-zero value, so the expected samples must start with a non-zero
  // one; a leading zero would be skipped as silence and shift the comparison.
  size_t first = 0;
  while (first < written.size() && written[first] == 0.0f) ++first;
  ASSERT_GE(written.size(), first + samples.size());
  // 16-bit values map to floats by 1/32768: 16384 is expected as 0.5 and -32768 as -1.0.
  for (size_t i = 0; i < samples.size(); ++i) ASSERT_FLOAT_EQ(samples[i] / 32768.0f, written[first + i]) << i;
}

class ManualSound : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::testing::UseManualAudioClock();
    ASSERT_EQ(DS_OK, DirectSoundCreate8(nullptr, &ds_, nullptr));
    // DirectSound wants at least the priority level before the primary buffer's format may be
    // changed, as SetMixFormat does.
    ASSERT_EQ(DS_OK, ds_->SetCooperativeLevel(TestWindow(), DSSCL_PRIORITY));
  }
  void TearDown() override {
    // Buffers go before the device that made them, and the counts are read after both, so a
    // reference or lock a test still holds shows up as a failure here.
    for (IDirectSoundBuffer* b : buffers_) b->Release();
    if (ds_) ds_->Release();
    EXPECT_EQ(0, platform::testing::LiveSoundBuffers());
    EXPECT_EQ(0, platform::testing::HeldSoundBufferLocks());
  }

  // The primary buffer is described with no size and no format, as DirectSound requires; the
  // format is then set on the buffer itself. This reference is released here and does not enter
  // buffers_.
  void SetMixFormat(WORD channels, DWORD rate) {
    DSBUFFERDESC desc{sizeof desc, DSBCAPS_PRIMARYBUFFER, 0, 0, nullptr, GUID_NULL};
    IDirectSoundBuffer* primary = nullptr;
    ASSERT_EQ(DS_OK, ds_->CreateSoundBuffer(&desc, &primary, nullptr));
    WAVEFORMATEX f = Pcm(channels, rate, 16);
    ASSERT_EQ(DS_OK, primary->SetFormat(&f));
    primary->Release();
  }

  // A buffer holding `bytes` (released by the fixture).
  IDirectSoundBuffer* MakeBuffer(const WAVEFORMATEX& format, const std::vector<uint8_t>& bytes,
                                 DWORD flags = 0) {
    // The descriptor takes a non-const format pointer, hence the cast. The buffer is exactly as
    // long as the data, so Fill covers it whole.
    DSBUFFERDESC desc{sizeof desc, flags, static_cast<DWORD>(bytes.size()), 0,
                      const_cast<WAVEFORMATEX*>(&format), GUID_NULL};
    IDirectSoundBuffer* b = nullptr;
    EXPECT_EQ(DS_OK, ds_->CreateSoundBuffer(&desc, &b, nullptr));
    if (!b) return nullptr;
    Fill(b, bytes);
    // Listed for release in TearDown, so a test must not release the buffer itself unless it took
    // a reference of its own.
    buffers_.push_back(b);
    return b;
  }

  static void Fill(IDirectSoundBuffer* b, const std::vector<uint8_t>& bytes) { FillBuffer(b, bytes); }

  static std::vector<float> Mix(uint32_t frames) { return MixFrames(frames); }

  static DWORD Status(IDirectSoundBuffer* b) {
    DWORD s = 0;
    EXPECT_EQ(DS_OK, b->GetStatus(&s));
    return s;
  }

  static DWORD Position(IDirectSoundBuffer* b) {
    DWORD play = 0;
    EXPECT_EQ(DS_OK, b->GetCurrentPosition(&play, nullptr));
    return play;
  }

  IDirectSound8* ds_ = nullptr;
  std::vector<IDirectSoundBuffer*> buffers_;
};

}  // namespace sound_test
