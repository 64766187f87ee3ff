// The one software mixer: every playing secondary buffer and every pull
// voice, mixed into interleaved stereo float at the primary buffer's rate.
// The output that plays it (the sound device or the manual clock) calls
// Render; everything else changes the mixer's state under its lock.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "backend/audio_output.h"
#include "backend/pcm_converter.h"
#include "dsound/pull_voice.h"
#include "platform/dsound.h"

namespace platform::dsound {

struct PcmLayout {
  WORD channels;
  WORD bits;
  WORD align;
  DWORD rate;
};

// The sample memory of a buffer, shared with its duplicates.
using SampleMemory = std::vector<uint8_t>;

// One secondary buffer as the mixer plays it. Owned by the buffer object;
// every field is guarded by the mixer's lock.
struct Voice {
  std::shared_ptr<SampleMemory> memory;
  PcmLayout layout{};
  uint32_t frames = 0;     // whole frames in the memory
  uint32_t frequency = 0;  // the rate it is played at
  float gain_left = 1.0f, gain_right = 1.0f;
  bool playing = false, looping = false, lost = false;
  uint32_t frame = 0;     // the play cursor, in frames
  uint32_t fraction = 0;  // how far past `frame`, in 1/2^32 of a frame
  std::vector<DSBPOSITIONNOTIFY> notifications;
};

struct PullEntry {
  std::shared_ptr<PullSource> source;
  PcmFormat format;
  float gain = 1.0f;
  bool source_ended = false;
  bool ended = false;  // ended and everything mixed
  std::unique_ptr<backend::PcmConverter> converter;
  int converter_rate = 0;
  std::vector<uint8_t> input;
  std::vector<float> output;
};

// Gain for hundredths of a decibel (DSBVOLUME_MIN and below are silence).
float GainOf(LONG hundredths_db);

class Mixer : public backend::AudioSource {
 public:
  Mixer();

  std::mutex& lock() { return lock_; }

  // The rest with the lock held.
  void Add(Voice* voice);
  void Remove(Voice* voice);
  const std::vector<Voice*>& voices() const { return voices_; }
  void AddPull(PullEntry* entry);
  void RemovePull(PullEntry* entry);

  // The primary buffer's format is the mix format; the mix itself is always
  // stereo (a mono format plays the same on both sides).
  const WAVEFORMATEX& format() const { return format_; }
  void SetFormat(const WAVEFORMATEX& format);
  void SetMasterVolume(LONG volume, LONG pan);

  // Stops a voice where it is and signals its stop events.
  void Stop(Voice* voice);

  int Render(float* out, int frames) override;

 private:
  void MixVoice(Voice& voice, float* out, int frames);
  void MixPull(PullEntry& entry, float* out, int frames);
  void Signal(HANDLE event);

  std::mutex lock_;
  std::vector<Voice*> voices_;
  std::vector<PullEntry*> pulls_;
  WAVEFORMATEX format_{};
  float master_left_ = 1.0f, master_right_ = 1.0f;
  // Events passed during one Render, signalled at its end.
  std::vector<HANDLE> passed_;
};

}  // namespace platform::dsound
