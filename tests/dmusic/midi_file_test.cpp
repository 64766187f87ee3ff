// Reading Standard MIDI Files: timing through tempo changes, running status,
// the merge of tracks, the RIFF form, and damaged files refused whole.
#include <gtest/gtest.h>

#include "dmusic/midi_file.h"
#include "testing/midi_file_builder.h"

using platform::dmusic::MidiSequence;
using platform::dmusic::ReadMidiFile;
using platform::testing::MidiFileBuilder;

namespace {

// Passes the vector as pointer and size; for an empty vector the size is 0 and the pointer may be
// null.
HRESULT Read(const std::vector<uint8_t>& bytes, MidiSequence* seq) {
  return ReadMidiFile(bytes.data(), bytes.size(), seq);
}

TEST(MidiFileTest, TracksMergeInTimeWithTempoChangesAndRunningStatus) {
  // 480 ticks a quarter: a quarter is 0.5 s until the tempo halves it at tick 960.
  MidiFileBuilder b(1, 480);
  // The builder takes deltas, not absolute ticks: 960 and then 480 put the end of this track at
  // tick 1440.
  b.Track().Tempo(0, 500000).Tempo(960, 250000).EndOfTrack(480);
  // The deltas 0, 480 and 960 place these events at ticks 0, 480 and 1440.
  b.Track().Message(0, 0x90, 60, 100).Message(480, 0x90, 60, 0).Message(960, 0x91, 64, 90).EndOfTrack(0);
  b.Track().Message(480, 0xC2, 5).SysEx(0, {0x7E, 0x7F, 0x09, 0x01, 0xF7}).EndOfTrack(0);
  MidiSequence seq;
  ASSERT_EQ(S_OK, Read(b.Build(), &seq));

  // Three events come from the second track and two from the third. Tempo changes and track ends
  // shape the timing but are not stored as events.
  ASSERT_EQ(5u, seq.events.size());
  // At tick 480 (0.5 s) the second track's note-off comes before the third
  // track's program change: equal times keep track order.
  EXPECT_EQ(0, seq.events[0].time_us);
  EXPECT_EQ(0x90, seq.events[1].status);  // running status: the note-off is a note-on at velocity 0
  EXPECT_EQ(0, seq.events[1].data2);
  EXPECT_EQ(500000, seq.events[1].time_us);
  EXPECT_EQ(0xC2, seq.events[2].status);
  EXPECT_EQ(5, seq.events[2].data1);
  EXPECT_EQ(0xF0, seq.events[3].status);
  // The stored message is the 0xF0 status followed by the five bytes given to the builder, 0xF7
  // included.
  ASSERT_EQ(6u, seq.events[3].sysex_size);
  EXPECT_EQ(0xF0, seq.sysex[seq.events[3].sysex_offset]);
  EXPECT_EQ(0xF7, seq.sysex[seq.events[3].sysex_offset + 5]);
  // Tick 1440: 1.0 s to tick 960, then 480 ticks at 0.25 s a quarter.
  EXPECT_EQ(0x91, seq.events[4].status);
  EXPECT_EQ(1250000, seq.events[4].time_us);
  // The first track ends last, at tick 1440 as well.
  EXPECT_EQ(1250000, seq.length_us);
  // Music time follows ticks and ignores tempo: 1440 * 768 / 480 = 2304.
  EXPECT_EQ(1440 * DMUS_PPQ / 480, seq.length);
  // One bit for each channel, taken from the low half of the status bytes 0x90, 0x91 and 0xC2: 1 +
  // 2 + 4 = 7.
  EXPECT_EQ(0x0007, seq.channels_used);
}

TEST(MidiFileTest, SmpteTimeAndTheRiffForm) {
  // 25 frames of 40 ticks: 1000 ticks a second.
  MidiFileBuilder b(0, static_cast<uint16_t>((0x100 - 25) << 8 | 40));
  // The note falls at tick 250, or 0.25 s, and the track ends 750 ticks later, at 1 s.
  b.Track().Message(250, 0x90, 60, 100).EndOfTrack(750);
  std::vector<uint8_t> smf = b.Build();
  MidiSequence seq;
  ASSERT_EQ(S_OK, Read(smf, &seq));
  ASSERT_EQ(1u, seq.events.size());
  EXPECT_EQ(250000, seq.events[0].time_us);
  EXPECT_EQ(1000000, seq.length_us);

  std::vector<uint8_t> rmid = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'R', 'M', 'I', 'D', 'd', 'a', 't', 'a'};
  uint32_t n = static_cast<uint32_t>(smf.size());
  // RIFF sizes are little-endian, unlike the big-endian sizes inside the MIDI data they wrap.
  for (int i = 0; i < 4; ++i) rmid.push_back(static_cast<uint8_t>(n >> (8 * i)));
  rmid.insert(rmid.end(), smf.begin(), smf.end());
  // The RIFF size leaves out its own tag and size field, eight bytes, and can be filled in only
  // once the whole file is assembled.
  uint32_t riff = static_cast<uint32_t>(rmid.size() - 8);
  for (int i = 0; i < 4; ++i) rmid[4 + i] = static_cast<uint8_t>(riff >> (8 * i));
  EXPECT_TRUE(platform::dmusic::LooksLikeMidi(rmid.data(), rmid.size()));
  ASSERT_EQ(S_OK, Read(rmid, &seq));
  EXPECT_EQ(1000000, seq.length_us);
}

TEST(MidiFileTest, DamagedFilesAreRefusedWhole) {
  auto good = [] {
    MidiFileBuilder b;
    b.Track().Message(0, 0x90, 60, 100).Message(10, 0x80, 60, 0).EndOfTrack(0);
    return b.Build();
  };
  std::vector<uint8_t> truncated = good();
  truncated.resize(truncated.size() - 3);
  std::vector<uint8_t> short_header = good();
  // Bytes 4 to 7 hold the header's length with the high byte first, so this turns 6 into 4.
  short_header[7] = 4;
  std::vector<uint8_t> huge_chunk = good();
  // The header takes 14 bytes and the track's tag four, so byte 18 is the high byte of the length,
  // which grows to about two billion.
  huge_chunk[18] = 0x7F;  // the track's length

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    HRESULT expected;
  } cases[] = {
      {"empty", {}, DMUS_E_INVALIDFILE},
      {"truncated in a track", truncated, DMUS_E_INVALIDFILE},
      {"header shorter than six bytes", short_header, DMUS_E_INVALIDFILE},
      {"track longer than the file", huge_chunk, DMUS_E_INVALIDFILE},
      {"fewer tracks than declared", [] {
         MidiFileBuilder b;
         // One track is written while the header declares two.
         b.Track().EndOfTrack();
         return b.Build(2);
       }(), DMUS_E_INVALIDFILE},
      {"data byte without a status", [] {
         MidiFileBuilder b;
         b.Track().Raw({0x00, 0x3C, 0x40});
         return b.Build();
       }(), DMUS_E_INVALIDFILE},
      {"data byte with the high bit", [] {
         MidiFileBuilder b;
         // 0xC0 stands where the note's velocity should be, and data bytes stop at 0x7F.
         b.Track().Raw({0x00, 0x90, 0x3C, 0xC0});
         return b.Build();
       }(), DMUS_E_INVALIDFILE},
      {"delta of five bytes", [] {
         MidiFileBuilder b;
         // A delta may take at most four bytes, but the high bit of the fourth still announces
         // another.
         b.Track().Raw({0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x90, 0x3C, 0x40});
         return b.Build();
       }(), DMUS_E_INVALIDFILE},
      {"meta event longer than its track", [] {
         MidiFileBuilder b;
         // The text event declares 127 bytes and the track holds one.
         b.Track().Raw({0x00, 0xFF, 0x01, 0x7F, 'a'});
         return b.Build();
       }(), DMUS_E_INVALIDFILE},
      {"system real-time byte", [] {
         MidiFileBuilder b;
         b.Track().Raw({0x00, 0xF8});
         return b.Build();
       }(), DMUS_E_INVALIDFILE},
      {"format 2", [] {
         MidiFileBuilder b(2);
         b.Track().EndOfTrack();
         return b.Build();
       }(), DMUS_E_LOADER_FORMATNOTSUPPORTED},
      {"longer than days", [] {
         MidiFileBuilder b(0, 1);
         // The largest four-byte delta, 268435455 ticks, at one tick a quarter and about 16.8 s a
         // quarter comes to more than 50000 days.
         b.Track().Tempo(0, 0xFFFFFF).Message(0x0FFFFFFF, 0x90, 60, 100).EndOfTrack();
         return b.Build();
       }(), DMUS_E_INVALIDFILE},
      {"more than a million events", [] {
         MidiFileBuilder b(0);
         b.Track();
         // The loop includes its bound, so it writes 1048577 events, one more than 2 to the power
         // 20.
         for (int i = 0; i <= (1 << 20); ++i) b.Message(0, 0x90, 60, 100);
         return b.EndOfTrack().Build();
       }(), DMUS_E_INVALIDFILE},
      {"zero division", [] {
         MidiFileBuilder b(0, 0);
         b.Track().EndOfTrack();
         return b.Build();
       }(), DMUS_E_INVALIDFILE},
  };
  for (const Case& c : cases) {
    MidiSequence seq;
    // A value other than zero shows that a refused file resets the sequence instead of leaving it
    // as it was.
    seq.length_us = 1;
    EXPECT_EQ(c.expected, Read(c.bytes, &seq)) << c.what;
    EXPECT_TRUE(seq.events.empty()) << c.what;
    EXPECT_EQ(0, seq.length_us) << c.what;
  }
}

TEST(MidiFileTest, ATrackMayEndWithItsChunkAndOtherChunksAreSkipped) {
  MidiFileBuilder b;
  b.Track().Message(0, 0x90, 60, 100).Message(240, 0x80, 60, 0);  // no end-of-track event
  std::vector<uint8_t> bytes = b.Build();
  std::vector<uint8_t> extra = {'X', 't', 'r', 'a', 0, 0, 0, 2, 1, 2};
  // Offset 14 is just past the header chunk, so the unknown chunk stands between the header and
  // the track, and the reader has to use its length of 2 to find the track.
  bytes.insert(bytes.begin() + 14, extra.begin(), extra.end());
  MidiSequence seq;
  ASSERT_EQ(S_OK, Read(bytes, &seq));
  EXPECT_EQ(2u, seq.events.size());
  // Without an end event the last message sets the length: 240 ticks are half a quarter, 0.25 s at
  // the default tempo of 0.5 s a quarter.
  EXPECT_EQ(250000, seq.length_us);
}

}  // namespace
