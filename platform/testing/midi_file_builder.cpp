/*
 * Assembles Standard MIDI File bytes in memory. Each event call appends a variable-length delta
 * time and then the event's bytes to the last track's buffer, and Build later puts the file header
 * and a length-prefixed chunk header around those buffers. The event calls share the running
 * status: channel messages set it, while a new track, a tempo, a SysEx or an end-of-track event
 * clears it. GeneralMidiPiece drives the builder to make its piece, with the tempo in a track of
 * its own.
 */
#include "testing/midi_file_builder.h"

namespace platform::testing {
namespace {

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// Takes 7-bit groups from the low end, then writes them high group first with bit 7 set on all but
// the last byte. 480 (0x1E0) splits into 0x60 and 0x03 and is written 83 60. Zero still gives one
// byte, and the stop at four groups drops bits above the 28 that the format allows.
void PutVlq(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t bytes[4];
  int n = 0;
  do {
    bytes[n++] = static_cast<uint8_t>(v & 0x7F);
    v >>= 7;
  } while (v && n < 4);
  while (n > 1) out.push_back(bytes[--n] | 0x80);
  out.push_back(bytes[0]);
}

}  // namespace

MidiFileBuilder::MidiFileBuilder(uint16_t format, uint16_t division) : format_(format), division_(division) {}

MidiFileBuilder& MidiFileBuilder::Track() {
  tracks_.emplace_back();
  // Zero equals no channel status, so the first message of the new track carries its status byte.
  running_ = 0;
  return *this;
}

void MidiFileBuilder::Delta(uint32_t ticks) {
  if (tracks_.empty()) Track();
  PutVlq(tracks_.back(), ticks);
}

MidiFileBuilder& MidiFileBuilder::Message(uint32_t delta, uint8_t status, uint8_t data1, uint8_t data2, bool full) {
  Delta(delta);
  std::vector<uint8_t>& t = tracks_.back();
  if (full || status != running_) t.push_back(status);
  running_ = status;
  t.push_back(data1);
  uint8_t kind = status & 0xF0;
  // Program change (0xC0) and channel pressure (0xD0) have a single data byte, so data2 is ignored
  // for them.
  if (kind != 0xC0 && kind != 0xD0) t.push_back(data2);
  return *this;
}

MidiFileBuilder& MidiFileBuilder::Tempo(uint32_t delta, uint32_t us) {
  Delta(delta);
  // A meta event ends running status, so the next channel message must write its status again.
  running_ = 0;
  // The tempo is three bytes, high byte first: 500000 is 0x07A120 and is written 07 A1 20.
  tracks_.back().insert(tracks_.back().end(), {0xFF, 0x51, 0x03, static_cast<uint8_t>(us >> 16),
                                                static_cast<uint8_t>(us >> 8), static_cast<uint8_t>(us)});
  return *this;
}

MidiFileBuilder& MidiFileBuilder::SysEx(uint32_t delta, const std::vector<uint8_t>& body) {
  Delta(delta);
  running_ = 0;
  tracks_.back().push_back(0xF0);
  // The length counts the body alone, without the F0 before it.
  PutVlq(tracks_.back(), static_cast<uint32_t>(body.size()));
  tracks_.back().insert(tracks_.back().end(), body.begin(), body.end());
  return *this;
}

MidiFileBuilder& MidiFileBuilder::EndOfTrack(uint32_t delta) {
  Delta(delta);
  running_ = 0;
  tracks_.back().insert(tracks_.back().end(), {0xFF, 0x2F, 0x00});
  return *this;
}

// Adds no delta time and leaves the running status alone, so the bytes must bring their own delta
// and a later Message may still omit its status.
MidiFileBuilder& MidiFileBuilder::Raw(const std::vector<uint8_t>& bytes) {
  if (tracks_.empty()) Track();
  tracks_.back().insert(tracks_.back().end(), bytes.begin(), bytes.end());
  return *this;
}

std::vector<uint8_t> MidiFileBuilder::Build(int declared_tracks) const {
  std::vector<uint8_t> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
  // A given count, even 0, changes only the header; the chunks written stay the same, so the two
  // can disagree on purpose.
  uint32_t count = declared_tracks >= 0 ? static_cast<uint32_t>(declared_tracks) : static_cast<uint32_t>(tracks_.size());
  for (uint32_t v : {uint32_t{format_}, count, uint32_t{division_}}) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
  }
  for (const std::vector<uint8_t>& t : tracks_) {
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    Put32(out, static_cast<uint32_t>(t.size()));
    out.insert(out.end(), t.begin(), t.end());
  }
  return out;
}

std::vector<uint8_t> GeneralMidiPiece(int channels, double seconds) {
  constexpr uint16_t kTicks = 480;  // a quarter note; 120 beats a minute makes it half a second
  MidiFileBuilder b(1, kTicks);
  b.Track().Tempo(0, 500000).EndOfTrack(0);
  // Two quarter notes a second: 8 seconds give 8 * 2 * 480 = 7680 ticks.
  const uint32_t total = static_cast<uint32_t>(seconds * 2.0 * kTicks);
  for (int ch = 0; ch < channels; ++ch) {
    b.Track();
    uint8_t on = static_cast<uint8_t>(0x90 | ch), off = static_cast<uint8_t>(0x80 | ch);
    bool drums = ch == 9;
    if (!drums) b.Message(0, static_cast<uint8_t>(0xC0 | ch), static_cast<uint8_t>((ch * 8 + 1) % 128));
    b.Message(0, static_cast<uint8_t>(0xB0 | ch), 7, 90);   // volume
    b.Message(0, static_cast<uint8_t>(0xB0 | ch), 10, static_cast<uint8_t>(ch * 8 % 128));  // pan
    // Each channel steps through its own pattern: eighth notes for even
    // channels, quarter-note chords for odd ones, in a scale a few octaves apart.
    static const uint8_t kScale[] = {0, 2, 4, 5, 7, 9, 11, 12};
    uint32_t step = (ch % 2 == 0) ? kTicks / 2 : kTicks;
    uint8_t base = drums ? 35 : static_cast<uint8_t>(36 + (ch % 5) * 12);
    uint32_t gap = 0;
    // A step is played only if it fits whole, so 7680 ticks hold 32 eighth notes or 16
    // quarter-note chords.
    for (uint32_t t = 0, i = 0; t + step <= total; t += step, ++i) {
      uint8_t note = drums ? static_cast<uint8_t>(base + (i * 7) % 12)
                           : static_cast<uint8_t>(base + kScale[(i * (ch + 3)) % 8]);
      uint8_t velocity = static_cast<uint8_t>(70 + (i * 13 + ch * 5) % 50);
      b.Message(gap, on, note, velocity);
      if (ch % 2 == 1 && !drums) {
        b.Message(0, on, static_cast<uint8_t>(note + 4), velocity);
        b.Message(0, on, static_cast<uint8_t>(note + 7), velocity);
      }
      // Notes sound for three quarters of the step. With a step of 240 the release comes after 180
      // ticks, and the remaining 60 become the delta of the next note or of the track's end.
      b.Message(step * 3 / 4, off, note, 64);
      if (ch % 2 == 1 && !drums) {
        b.Message(0, off, static_cast<uint8_t>(note + 4), 64);
        b.Message(0, off, static_cast<uint8_t>(note + 7), 64);
      }
      gap = step - step * 3 / 4;
    }
    b.EndOfTrack(gap);
  }
  return b.Build();
}

}  // namespace platform::testing
