// Standard MIDI Files (format 0 and 1, also wrapped in a RIFF "RMID" form)
// read into one time-ordered list of events with their times in
// microseconds. Every length and count in the file is checked against the
// bytes that are there: a truncated or malformed file is refused whole, and
// so is one of more than a million events (2^20).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/dmusic.h"

namespace platform::dmusic {

struct MidiEvent {
  int64_t time_us;
  uint8_t status;  // a channel message 0x80..0xEF, or 0xF0 for a system exclusive message
  uint8_t data1;
  uint8_t data2;
  uint32_t sysex_offset;  // for 0xF0: the message (F0 ... F7) in MidiSequence::sysex
  uint32_t sysex_size;
};

struct MidiSequence {
  std::vector<MidiEvent> events;  // in time order; at one time, in file order
  std::vector<uint8_t> sysex;
  int64_t length_us = 0;  // to the last track's end
  MUSIC_TIME length = 0;  // the same in music time (DMUS_PPQ to the quarter note)
  uint16_t channels_used = 0;  // bit n: channel n has messages
};

// True when the bytes start like a Standard MIDI File (either form).
bool LooksLikeMidi(const uint8_t* data, size_t size);

// S_OK with the sequence, DMUS_E_INVALIDFILE for a damaged file, or
// DMUS_E_LOADER_FORMATNOTSUPPORTED for format 2 (independent sequences).
HRESULT ReadMidiFile(const uint8_t* data, size_t size, MidiSequence* out);

}  // namespace platform::dmusic
