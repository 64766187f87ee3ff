// Standard MIDI Files made by tests and benchmarks: tracks of timed events,
// written as the format says, and a General MIDI piece for all 16 channels.
#pragma once

#include <cstdint>
#include <vector>

namespace platform::testing {

class MidiFileBuilder {
 public:
  // format 0 or 1; ticks per quarter note (or an SMPTE division word).
  explicit MidiFileBuilder(uint16_t format = 1, uint16_t division = 480);

  // Starts the next track; events go to the last track started.
  MidiFileBuilder& Track();
  // A channel message `delta` ticks after the previous event. The status
  // byte is left out when it repeats (running status) unless `full` is set.
  MidiFileBuilder& Message(uint32_t delta, uint8_t status, uint8_t data1, uint8_t data2 = 0, bool full = false);
  MidiFileBuilder& Tempo(uint32_t delta, uint32_t us_per_quarter);
  MidiFileBuilder& SysEx(uint32_t delta, const std::vector<uint8_t>& body);  // body without F0, ending F7
  MidiFileBuilder& EndOfTrack(uint32_t delta = 0);
  // Bytes as they stand in the track, for damaged files.
  MidiFileBuilder& Raw(const std::vector<uint8_t>& bytes);

  // The declared track count is the number of tracks unless given.
  std::vector<uint8_t> Build(int declared_tracks = -1) const;

 private:
  void Delta(uint32_t ticks);
  uint16_t format_, division_;
  std::vector<std::vector<uint8_t>> tracks_;
  uint8_t running_ = 0;
};

// A piece for the General MIDI set: `seconds` long at 120 beats a minute,
// chords and runs on every channel 0..channels-1 (channel 9 plays drums),
// each channel with its own instrument. Made by arithmetic, the same every
// time.
std::vector<uint8_t> GeneralMidiPiece(int channels = 16, double seconds = 8.0);

}  // namespace platform::testing
