// The performance's MIDI voices rendered by one synthesizer: each playing
// MIDI segment is a voice that sends its events at their frames, pass after
// pass. The sound layer pulls the rendered frames, and the frames pulled are
// the performance's clock. Safe to call from the mixer's thread and the
// performance's thread at once.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "dmusic/content.h"

namespace platform::backend {
class MidiSynth;
}

namespace platform::dmusic {

class MidiRenderer {
 public:
  // The synthesizer's voices, unless InitAudio's parameters name a count.
  static constexpr int kDefaultVoices = 64;

  explicit MidiRenderer(int rate, int voices = kDefaultVoices);
  ~MidiRenderer();

  int rate() const { return rate_; }
  // Loads the synthesizer and its sound font, once. DMUS_E_SYNTHNOTCONFIGURED
  // (and the reason on the debug output) when there is no sound font.
  HRESULT Prepare();

  // Plays the sequence from the next frame rendered, `repeats` more times
  // after the first pass (DMUS_SEG_REPEAT_INFINITE: until stopped). A voice
  // that is not `audible` keeps its time without sound. Returns its id.
  uint64_t Start(std::shared_ptr<const SegmentContent> content, int64_t pass_frames, DWORD repeats, bool audible);
  void Stop(uint64_t voice);
  bool Playing(uint64_t voice) const;

  // Adds the next `frames` stereo frames (interleaved) to `out`.
  void Render(float* out, int frames);
  // Frames rendered so far.
  int64_t Now() const;

 private:
  struct Voice;
  void Apply(Voice& v);
  int64_t EventFrame(const Voice& v) const;
  int64_t NextFrame(const Voice& v) const;
  void EndVoice(const Voice& v, bool at_once);

  const int rate_;
  const int polyphony_;
  mutable std::mutex mutex_;
  std::unique_ptr<backend::MidiSynth> synth_;
  bool tried_ = false;
  int64_t now_ = 0;
  uint64_t next_id_ = 1;
  std::vector<Voice> voices_;
};

}  // namespace platform::dmusic
