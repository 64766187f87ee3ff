// What a segment plays, shared by the segment, the performance's downloads
// and the playing states: a sound, a MIDI sequence, or (for segments of the
// authoring format, which a reader outside this family makes) a length with
// an optional audio path configuration and style. Never changed once made.
#pragma once

#include <memory>

#include "dmusic/midi_file.h"
#include "dmusic/wave_data.h"
#include "platform/dmusic.h"

namespace platform::dmusic {

struct AuthoredSegment {
  MUSIC_TIME length = 0;
  bool has_path_config = false;
  DWORD path_type = DMUS_APATH_DYNAMIC_STEREO;
  DWORD pchannels = 16;
  IDirectMusicStyle8* style = nullptr;  // a reference of its own, or null
};

struct SegmentContent {
  enum class Kind { kWave, kMidi, kAuthored };

  SegmentContent() = default;
  SegmentContent(const SegmentContent&) = delete;
  SegmentContent& operator=(const SegmentContent&) = delete;
  ~SegmentContent();

  Kind kind = Kind::kAuthored;
  WaveData wave;
  MidiSequence midi;
  AuthoredSegment authored;
  MUSIC_TIME length = 0;  // music time at the content's own tempo (120 beats a minute without one)
  int64_t length_us = 0;
};

std::shared_ptr<const SegmentContent> MakeWaveContent(WaveData wave);
std::shared_ptr<const SegmentContent> MakeMidiContent(MidiSequence midi);
// Takes a reference of its own to the style.
std::shared_ptr<const SegmentContent> MakeAuthoredContent(const AuthoredSegment& authored);

// Music time and microseconds at 120 quarter notes a minute.
constexpr int64_t kDefaultUsPerQuarter = 500000;
MUSIC_TIME MusicTimeAtDefaultTempo(int64_t us);
int64_t UsAtDefaultTempo(MUSIC_TIME mt);

}  // namespace platform::dmusic
