// Music segments: downloads and unloads and their targets, the segment's own
// audio path, playing sounds and MIDI files to the end on the manual clock
// and through SDL's disk driver, and the answers of a segment without a
// performance.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "audio/music_manager.h"
#include "music_fixture.h"
#include "scoped_env.h"
#include "testing/midi_file_builder.h"

namespace pt = platform::testing;

namespace {

using MusicSegmentTest = MusicFixture;

// One track sets the tempo, the other holds two notes together from tick 0 to tick 480. At 480
// ticks and 500,000 microseconds a quarter note that is half a second, the same length as
// knock.wav, so one set of bounds serves both.
std::vector<uint8_t> HalfSecondTune() {
  pt::MidiFileBuilder b(1, 480);
  b.Track().Tempo(0, 500000).EndOfTrack();
  // The first argument of each message is the ticks since the one before: note 60 ends 480 ticks
  // in, and the 0 after it ends note 64 at that same tick.
  b.Track().Message(0, 0xC0, 0).Message(0, 0x90, 60, 110).Message(0, 0x90, 64, 110).Message(480, 0x80, 60, 0)
      .Message(0, 0x80, 64, 0).EndOfTrack();
  return b.Build();
}

// Frames of the mix that are not silent.
size_t LoudFrames(const std::vector<float>& mixed) {
  size_t n = 0;
  // The samples are interleaved stereo, and one loud channel is enough for the frame. Testing i +
  // 1 keeps an empty vector or an odd last sample from being read past the end: {0, 0.02, 0.005,
  // -0.005, 1} counts one frame.
  for (size_t i = 0; i + 1 < mixed.size(); i += 2)
    if (std::fabs(mixed[i]) > 0.01f || std::fabs(mixed[i + 1]) > 0.01f) ++n;
  return n;
}

TEST_F(MusicSegmentTest, TheBounceSoundDownloadsToThePerformanceAndUnloadsInOrder) {
  MusicManager manager;
  ASSERT_EQ(S_OK, manager.Initialize(nullptr, 128, DMUS_APATH_DYNAMIC_STEREO));
  MusicSegment* bounce = nullptr;
  ASSERT_EQ(S_OK, manager.CreateSegmentFromResource(&bounce, "BOUNCE", "WAVE", TRUE, FALSE));
  ASSERT_NE(nullptr, bounce);
  EXPECT_TRUE(bounce->m_bDownloaded);
  EXPECT_EQ(nullptr, bounce->m_pSegmentAudioPath);
  MUSIC_TIME length = 0;
  bounce->m_pSegment->GetLength(&length);
  // Music time has 768 ticks a beat, so two beats a second make 1536 a second: 6712 samples at
  // 11,025 Hz give 935 ticks, the integer division dropping the fraction.
  EXPECT_EQ(6712 * 1536 / 11025, length);  // 0.61 s at two beats a second
  ASSERT_EQ(1u, pt::MusicCallLog().size());
  EXPECT_EQ("IDirectMusicSegment8::Download", pt::MusicCallLog()[0].call);
  EXPECT_EQ(manager.m_pPerformance, pt::MusicCallLog()[0].target);
  EXPECT_FALSE(bounce->IsPlaying());  // loaded, never played
  // The delete comes while the manager is still alive, because the unload goes to the manager's
  // performance.
  delete bounce;
  // The loader forgot the segment first, so the unload was its last use.
  ASSERT_EQ(2u, pt::MusicCallLog().size());
  EXPECT_EQ("IDirectMusicSegment8::Unload", pt::MusicCallLog()[1].call);
  EXPECT_EQ(manager.m_pPerformance, pt::MusicCallLog()[1].target);
  EXPECT_EQ(S_OK, pt::MusicCallLog()[1].result);
  EXPECT_EQ(0, pt::LiveMusicObjects().segments);
}

TEST_F(MusicSegmentTest, ASegmentWithItsOwnPathDownloadsThereAndUnloadsThere) {
  // The byte on disk is no real segment; what is loaded under this name is the authored segment
  // registered below.
  folder.Write("level.sgt", {'x'});
  pt::FakeAuthoredSegment level;
  level.has_path_config = true;
  pt::ProgramSegmentFile("level.sgt", level);
  MusicManager manager;
  ASSERT_EQ(S_OK, manager.Initialize(nullptr, 128, DMUS_APATH_DYNAMIC_STEREO));
  ASSERT_EQ(S_OK, manager.SetSearchDirectory(folder.path().c_str()));
  MusicSegment* segment = nullptr;
  ASSERT_EQ(S_OK, manager.CreateSegmentFromFile(&segment, "level.sgt", FALSE, FALSE));
  ASSERT_NE(nullptr, segment->m_pSegmentAudioPath);
  EXPECT_EQ(0, pt::LiveMusicObjects().path_configs);  // released after the path was made
  IDirectMusicAudioPath8* shared = manager.GetDefaultAudioPath();
  ASSERT_NE(nullptr, shared);

  // A null target falls back to the segment's own path, while an explicit one is used as given;
  // the log tells the two apart.
  EXPECT_EQ(S_OK, segment->Download(nullptr));
  EXPECT_EQ(S_OK, segment->Download(shared));
  EXPECT_EQ(S_OK, segment->Play(DMUS_SEGF_SECONDARY));
  EXPECT_TRUE(segment->IsPlaying());
  EXPECT_EQ(S_OK, segment->Stop(0));
  EXPECT_FALSE(segment->IsPlaying());
  delete segment;
  // GetDefaultAudioPath handed out a reference of its own, which the test gives back. After this
  // the pointer is only compared, not called through.
  shared->Release();
  const auto& log = pt::MusicCallLog();
  // Two downloads and one unload: Play and Stop leave no entries.
  ASSERT_EQ(3u, log.size());
  EXPECT_EQ("IDirectMusicSegment8::Download", log[0].call);
  EXPECT_NE(static_cast<IUnknown*>(manager.m_pPerformance), log[0].target);  // its own path
  EXPECT_EQ(static_cast<IUnknown*>(shared), log[1].target);
  // The destructor unloads from its own path, whatever the download took.
  EXPECT_EQ("IDirectMusicSegment8::Unload", log[2].call);
  EXPECT_EQ(log[0].target, log[2].target);
}

TEST_F(MusicSegmentTest, SoundsAndMidiFilesPlayToTheirEnd) {
  folder.Write("knock.wav", music_files::Wave(22050, 1, 22050 / 2));  // half a second
  folder.Write("tune.mid", HalfSecondTune());
  MusicManager manager;
  ASSERT_EQ(S_OK, manager.Initialize(nullptr, 128, DMUS_APATH_DYNAMIC_STEREO));
  ASSERT_EQ(S_OK, manager.SetSearchDirectory(folder.path().c_str()));
  const int rate = pt::AudioMixRate();
  ASSERT_GT(rate, 0);

  struct Case {
    const char* file;
    BOOL midi;
  } cases[] = {{"knock.wav", FALSE}, {"tune.mid", TRUE}};
  for (const Case& c : cases) {
    MusicSegment* segment = nullptr;
    ASSERT_EQ(S_OK, manager.CreateSegmentFromFile(&segment, c.file, FALSE, c.midi)) << c.file;
    EXPECT_EQ(E_FAIL, segment->Play(0));  // not downloaded: nothing plays
    EXPECT_FALSE(segment->IsPlaying());
    ASSERT_EQ(S_OK, segment->Download());
    // One repeat follows the first pass, so a half-second file sounds for a second, which is rate
    // frames.
    ASSERT_EQ(S_OK, segment->SetRepeats(1));
    pt::ClearMixedAudio();
    ASSERT_EQ(S_OK, segment->Play(0));
    int frames = 0;
    // The clock moves only when told to, so the loop drives it; the limit of four seconds ends the
    // loop if the segment keeps playing.
    while (segment->IsPlaying() && frames < 4 * rate) {
      pt::AdvanceAudio(480);
      frames += 480;
    }
    // The tolerance is a fiftieth of a second: 960 frames at 48 kHz, or two steps of the loop.
    EXPECT_NEAR(frames, rate, rate / 50) << c.file;  // two half-second passes
    // Half a second more goes into the mix after the end. With about a second and a half mixed in
    // all, the upper bound below requires part of it to be silent.
    pt::AdvanceAudio(rate / 2);
    size_t loud = LoudFrames(pt::MixedAudio());
    EXPECT_GT(loud, static_cast<size_t>(rate / 2)) << c.file;
    EXPECT_LT(loud, static_cast<size_t>(rate * 3 / 2)) << c.file;
    delete segment;
  }
}

TEST_F(MusicSegmentTest, AMidiSegmentReachesTheSoundDevice) {
  std::string out_file = folder.path() + "/out.raw";
  ScopedEnv driver("SDL_AUDIODRIVER", "disk");
  ScopedEnv file("SDL_DISKAUDIOFILE", out_file.c_str());
  ScopedEnv delay("SDL_DISKAUDIODELAY", "0");
  pt::UseAudioDevice();
  folder.Write("tune.mid", HalfSecondTune());
  {
    // The manager lives in its own block so that the device and the output file are closed before
    // the file is read back.
    MusicManager manager;
    ASSERT_EQ(S_OK, manager.Initialize(nullptr, 128, DMUS_APATH_DYNAMIC_STEREO));
    ASSERT_EQ(S_OK, manager.SetSearchDirectory(folder.path().c_str()));
    MusicSegment* segment = nullptr;
    ASSERT_EQ(S_OK, manager.CreateSegmentFromFile(&segment, "tune.mid", TRUE, TRUE));
    ASSERT_EQ(S_OK, segment->Play(0));
    // This runs in real time: up to 400 sleeps of 10 ms, four seconds for a half-second tune.
    for (int i = 0; i < 400 && segment->IsPlaying(); ++i) Sleep(10);
    EXPECT_FALSE(segment->IsPlaying());
    delete segment;
  }
  std::ifstream in(out_file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Whole floats only: the division drops up to three trailing bytes, and the copy avoids reading
  // chars through a float pointer.
  std::vector<float> written(bytes.size() / sizeof(float));
  std::memcpy(written.data(), bytes.data(), written.size() * sizeof(float));
  // Most of the half second is heard (stereo float at the mix's 48 kHz),
  // however much silence the driver wrote before the device closed: without
  // a delay it writes as fast as it can.
  EXPECT_GT(LoudFrames(written), 48000u / 4);
}

// With all three constructor arguments null there is nothing to pass a call on to, so each method
// has to answer for itself.
TEST_F(MusicSegmentTest, ASegmentWithoutAPerformanceAnswersWithoutCalls) {
  MusicSegment empty(nullptr, nullptr, nullptr);
  EXPECT_FALSE(empty.IsPlaying());
  EXPECT_EQ(CO_E_NOTINITIALIZED, empty.Play(0));
  EXPECT_EQ(CO_E_NOTINITIALIZED, empty.Download());
  EXPECT_EQ(CO_E_NOTINITIALIZED, empty.Unload());
  EXPECT_EQ(CO_E_NOTINITIALIZED, empty.Stop());
  EXPECT_EQ(CO_E_NOTINITIALIZED, empty.SetRepeats(2));
  IDirectMusicStyle8* style = nullptr;
  EXPECT_EQ(CO_E_NOTINITIALIZED, empty.GetStyle(&style));
}

TEST_F(MusicSegmentTest, TheStyleOfASegmentThatNamesOne) {
  folder.Write("level.sgt", {'x'});
  folder.Write("theme.sty", {'x'});
  folder.Write("knock.wav", music_files::Wave(22050, 1, 100));
  // The tempo is the mark by which the test knows this style again. A double holds 96 exactly, so
  // it is compared without a tolerance.
  pt::ProgramStyleFile("theme.sty", pt::FakeStyle{{}, 96.0});
  pt::FakeAuthoredSegment level;
  level.style = "theme.sty";
  pt::ProgramSegmentFile("level.sgt", level);
  MusicManager manager;
  ASSERT_EQ(S_OK, manager.Initialize(nullptr, 128, DMUS_APATH_DYNAMIC_STEREO));
  ASSERT_EQ(S_OK, manager.SetSearchDirectory(folder.path().c_str()));
  MusicSegment* segment = nullptr;
  ASSERT_EQ(S_OK, manager.CreateSegmentFromFile(&segment, "level.sgt", FALSE, FALSE));
  IDirectMusicStyle8* style = nullptr;
  ASSERT_EQ(S_OK, segment->GetStyle(&style));
  double tempo = 0;
  EXPECT_EQ(S_OK, style->GetTempo(&tempo));
  EXPECT_EQ(96.0, tempo);
  style->Release();
  delete segment;
  // A segment made from a wave has no style track to look in.
  ASSERT_EQ(S_OK, manager.CreateSegmentFromFile(&segment, "knock.wav", FALSE, FALSE));
  EXPECT_EQ(DMUS_E_TRACK_NOT_FOUND, segment->GetStyle(&style));
  delete segment;
}

}  // namespace
