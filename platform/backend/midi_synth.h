// A General MIDI software synthesizer (FluidSynth) that renders MIDI
// messages into stereo float samples. Not thread-safe: its owner keeps calls
// in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform::backend {

class MidiSynth {
 public:
  // A synthesizer at `rate` frames a second, sounding at most `voices`
  // notes at once (the oldest give way), with the General MIDI sound font
  // named by VANTRELL_SOUNDFONT, else the distribution's. Null, with the
  // reason in *error, when the font cannot be loaded.
  static std::unique_ptr<MidiSynth> Open(int rate, int voices, std::string* error);
  ~MidiSynth();
  MidiSynth(const MidiSynth&) = delete;
  MidiSynth& operator=(const MidiSynth&) = delete;

  // A channel message (status 0x80..0xEF and its data bytes).
  void Send(uint8_t status, uint8_t data1, uint8_t data2);
  // A whole system exclusive message, F0 ... F7.
  void SysEx(const uint8_t* message, size_t size);
  // Silences a channel at once and resets its controllers.
  void Silence(int channel);
  // Adds `frames` stereo frames (left, right interleaved) to `out`.
  void MixInto(float* out, int frames);
  int rate() const { return rate_; }

 private:
  struct Impl;
  MidiSynth(std::unique_ptr<Impl> impl, int rate);
  std::unique_ptr<Impl> impl_;
  int rate_;
};

// The sound font Open loads.
std::string SoundFontPath();

}  // namespace platform::backend
