// The MIDI voices through the synthesizer: events sound at their own frame,
// passes repeat, a stop silences, a voice without its download keeps time in
// silence, and a missing sound font is a clear failure.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "dmusic/content.h"
#include "dmusic/midi_renderer.h"
#include "scoped_env.h"
#include "testing/midi_file_builder.h"
#include "testing/testing.h"

using platform::dmusic::MidiRenderer;

namespace {

constexpr int kRate = 48000;

// One note from 0.5 s to 1.0 s on a piano, in a piece of 1.0 s.
std::shared_ptr<const platform::dmusic::SegmentContent> OneNote() {
  platform::testing::MidiFileBuilder b(0, 480);
  b.Track().Message(0, 0xC0, 0).Message(480, 0x90, 60, 120).Message(480, 0x80, 60, 0).EndOfTrack();
  std::vector<uint8_t> bytes = b.Build();
  platform::dmusic::MidiSequence seq;
  EXPECT_EQ(S_OK, platform::dmusic::ReadMidiFile(bytes.data(), bytes.size(), &seq));
  return platform::dmusic::MakeMidiContent(std::move(seq));
}

std::vector<float> Render(MidiRenderer& r, int frames) {
  std::vector<float> out(2 * static_cast<size_t>(frames), 0.0f);
  for (int done = 0; done < frames; done += 1000)
    r.Render(out.data() + 2 * done, std::min(1000, frames - done));
  return out;
}

double Peak(const std::vector<float>& s, size_t from_frame, size_t to_frame) {
  double peak = 0;
  for (size_t i = 2 * from_frame; i < 2 * to_frame && i < s.size(); ++i) peak = std::max(peak, std::fabs(double{s[i]}));
  return peak;
}

TEST(MidiRendererTest, EventsSoundAtTheirFrameAndPassesRepeat) {
  MidiRenderer r(kRate);
  ASSERT_EQ(S_OK, r.Prepare());
  uint64_t voice = r.Start(OneNote(), kRate, 1, true);  // 1 s a pass, one repeat
  std::vector<float> out = Render(r, 2 * kRate + 100);
  // The note starts on its frame (the instrument's attack takes a few
  // milliseconds), not at a block's edge.
  size_t onset = 0;
  while (onset < out.size() / 2 && std::fabs(out[2 * onset]) < 0.01f) ++onset;
  EXPECT_GE(onset, size_t{kRate / 2});
  EXPECT_LT(onset, size_t{kRate / 2 + kRate / 100});
  EXPECT_LT(Peak(out, 0, kRate / 2), 1e-4);
  EXPECT_GT(Peak(out, kRate / 2, kRate / 2 + 4800), 0.05);
  EXPECT_EQ(2 * kRate + 100, r.Now());
  EXPECT_GT(Peak(out, kRate + kRate / 2, kRate + kRate / 2 + 4800), 0.05);  // and again in the repeat
  EXPECT_FALSE(r.Playing(voice));                                         // both passes are over
}

TEST(MidiRendererTest, AStopSilencesAndASilentVoiceKeepsTime) {
  MidiRenderer r(kRate);
  ASSERT_EQ(S_OK, r.Prepare());
  uint64_t loud = r.Start(OneNote(), kRate, DMUS_SEG_REPEAT_INFINITE, true);
  Render(r, kRate * 3 / 4);
  r.Stop(loud);
  EXPECT_FALSE(r.Playing(loud));
  std::vector<float> after = Render(r, kRate);
  EXPECT_LT(Peak(after, kRate / 2, kRate), 0.01);  // only the reverb's tail, and that dies

  uint64_t quiet = r.Start(OneNote(), kRate, 0, false);
  std::vector<float> out = Render(r, kRate - 10);
  EXPECT_TRUE(r.Playing(quiet));
  EXPECT_LT(Peak(out, 0, kRate - 10), 0.01);
  Render(r, 20);
  EXPECT_FALSE(r.Playing(quiet));
}

TEST(MidiRendererTest, AMissingSoundFontIsAClearFailure) {
  MidiRenderer r(kRate);
  {
    ScopedEnv font("VANTRELL_SOUNDFONT", "/nonexistent/font.sf2");
    platform::testing::CaptureDebugOutput();
    EXPECT_EQ(DMUS_E_SYNTHNOTCONFIGURED, r.Prepare());
    EXPECT_EQ(DMUS_E_SYNTHNOTCONFIGURED, r.Prepare());
    EXPECT_NE(std::string::npos,
              platform::testing::DebugOutput().find("no General MIDI sound font at /nonexistent/font.sf2"));
    platform::testing::StopCapturingDebugOutput();
  }
  // The voice still keeps its time, in silence.
  uint64_t voice = r.Start(OneNote(), kRate, 0, true);
  std::vector<float> out = Render(r, kRate / 2 + 4800);
  EXPECT_LT(Peak(out, 0, kRate / 2 + 4800), 1e-4);
  EXPECT_TRUE(r.Playing(voice));
}

}  // namespace
