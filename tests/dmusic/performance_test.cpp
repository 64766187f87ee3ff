// The performance on the sound layer's manual clock: sounds and MIDI heard
// for their length and repeats, what is playing by the mixer's clock,
// primary and secondary segments, audio paths, downloads, and the answers
// before InitAudio, after CloseDown and without a sound device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "music_files.h"
#include "platform/dmusic.h"
#include "platform/dsound.h"
#include "scoped_env.h"
#include "testing/midi_file_builder.h"
#include "testing/testing.h"

namespace pt = platform::testing;

namespace {

// Plays segments through a DirectMusic performance while the tests move the audio clock by hand,
// then checks both what the performance answers and what the mixer put out. SetUp makes a loader
// and a performance but leaves InitAudio to the test. FromMemory turns bytes into a segment, the
// test downloads it to the performance and then plays it, FramesPlaying advances the clock until
// it stops, and Heard finds the sounding part of the mixed output. References in held are released
// in TearDown, which then expects no music or sound object left alive.
class PerformanceTest : public ::testing::Test {
 protected:
  // The clock and the mixed output live outside the fixture, so they are put in a known state
  // before any object is created.
  void SetUp() override {
    pt::ResetMusicStandIns();
    pt::UseManualAudioClock();
    pt::ClearMixedAudio();
    ASSERT_EQ(S_OK, CoInitialize(nullptr));
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_DirectMusicLoader, nullptr, CLSCTX_INPROC, IID_IDirectMusicLoader8,
                                     reinterpret_cast<void**>(&loader)));
    // With its cache off the loader keeps no reference of its own to what it loads, so it does not
    // prolong a segment's life.
    loader->EnableCache(GUID_DirectMusicAllTypes, FALSE);
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_DirectMusicPerformance, nullptr, CLSCTX_INPROC,
                                     IID_IDirectMusicPerformance8, reinterpret_cast<void**>(&performance)));
  }
  // The counts are read last, since a reference still held at that point would show as a live
  // object. Failures a test planned but did not use up are cleared so that the next test does not
  // meet them.
  void TearDown() override {
    for (IUnknown* p : held) p->Release();
    performance->CloseDown();
    performance->Release();
    loader->Release();
    CoUninitialize();
    EXPECT_EQ(0, pt::LiveMusicObjects().Total());
    EXPECT_EQ(0, pt::LiveSoundBuffers());
    EXPECT_EQ(0, pt::LiveDirectSoundObjects());
    pt::ResetMusicStandIns();
    pt::ClearCallFailures();
  }

  // Asks for no DirectMusic or DirectSound pointer and gives no window; 64 is the number of
  // performance channels. Tests that need other arguments call InitAudio themselves.
  HRESULT Init(DWORD path_type = DMUS_APATH_DYNAMIC_STEREO) {
    return performance->InitAudio(nullptr, nullptr, nullptr, path_type, 64, DMUS_AUDIOF_ALL, nullptr);
  }

  IDirectMusicSegment8* FromMemory(std::vector<uint8_t> bytes) {
    // The description carries only a pointer and a length, so the bytes are kept here for the
    // fixture's life. When the outer vector grows it moves the inner ones, which leaves their data
    // in place, so pointers given out earlier stay valid.
    memory.push_back(std::move(bytes));
    DMUS_OBJECTDESC desc = {};
    desc.dwSize = sizeof desc;
    desc.dwValidData = DMUS_OBJ_CLASS | DMUS_OBJ_MEMORY;
    desc.guidClass = CLSID_DirectMusicSegment;
    desc.llMemLength = static_cast<LONGLONG>(memory.back().size());
    desc.pbMemData = memory.back().data();
    IDirectMusicSegment8* segment = nullptr;
    EXPECT_EQ(S_OK, loader->GetObject(&desc, IID_IDirectMusicSegment8, reinterpret_cast<void**>(&segment)));
    // The reference belongs to held, so the caller gets a borrowed pointer and must not release
    // it. A failed load returns null.
    if (segment) held.push_back(segment);
    return segment;
  }

  // Advances the clock in the mixer's blocks until the segment stops (or
  // `limit` frames), returning the frames it was playing for.
  uint32_t FramesPlaying(IDirectMusicSegment* segment, uint32_t limit) {
    uint32_t frames = 0;
    // An error answer ends the loop just as S_FALSE does. The count comes in whole blocks: a
    // segment that stops at frame 600 still plays at 512 and gives 768.
    while (performance->IsPlaying(segment, nullptr) == S_OK && frames < limit) {
      pt::AdvanceAudio(256);
      frames += 256;
    }
    return frames;
  }

  // Frames of the mixed output above a small level, first and last.
  static void Heard(const std::vector<float>& mixed, size_t* first, size_t* last) {
    *first = *last = 0;
    bool any = false;
    // The samples are left and right in turn, so i / 2 is the frame: samples 6 and 7 are frame 3.
    // With nothing above the level both results stay 0.
    for (size_t i = 0; i + 1 < mixed.size(); i += 2) {
      if (std::fabs(mixed[i]) > 0.02f || std::fabs(mixed[i + 1]) > 0.02f) {
        if (!any) *first = i / 2;
        *last = i / 2;
        any = true;
      }
    }
  }

  IDirectMusicLoader8* loader = nullptr;
  IDirectMusicPerformance8* performance = nullptr;
  std::vector<IUnknown*> held;
  std::vector<std::vector<uint8_t>> memory;
};

// A quarter second played once and repeated twice makes 3/4 s. The tolerance of 512 frames is two
// of the blocks FramesPlaying counts in.
TEST_F(PerformanceTest, ASoundIsHeardForItsLengthAndRepeats) {
  ASSERT_EQ(S_OK, Init());
  const int rate = pt::AudioMixRate();
  IDirectMusicSegment8* segment = FromMemory(music_files::Wave(11025, 1, 11025 / 4));  // a quarter second
  ASSERT_EQ(S_OK, segment->Download(performance));
  ASSERT_EQ(S_OK, segment->SetRepeats(2));
  ASSERT_EQ(S_OK, performance->PlaySegmentEx(segment, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr));
  uint32_t frames = FramesPlaying(segment, rate * 2);
  EXPECT_NEAR(frames, rate * 3 / 4, 512);  // three passes
  // Runs a tenth of a second past the reported stop, so that sound going on for too long would
  // show in last.
  pt::AdvanceAudio(rate / 10);
  size_t first = 0, last = 0;
  Heard(pt::MixedAudio(), &first, &last);
  EXPECT_LT(first, 64u);
  EXPECT_NEAR(static_cast<double>(last), rate * 3 / 4, rate / 100);
  EXPECT_EQ(S_FALSE, performance->IsPlaying(segment, nullptr));
  EXPECT_EQ(S_OK, segment->Unload(performance));
}

TEST_F(PerformanceTest, MidiIsRenderedIntoTheMixerForItsLength) {
  ASSERT_EQ(S_OK, Init());
  const int rate = pt::AudioMixRate();
  pt::MidiFileBuilder b(0, 480);
  // Without a tempo event MIDI runs at 120 beats a minute, so a beat of 480 ticks takes half a
  // second. The note is let go after 240 ticks, at 0.25 s, and the track ends 240 ticks later.
  b.Track().Message(0, 0xC0, 0).Message(0, 0x90, 64, 120).Message(240, 0x80, 64, 0).EndOfTrack(240);  // 0.5 s
  IDirectMusicSegment8* segment = FromMemory(b.Build());
  EXPECT_EQ(S_OK, segment->SetParam(GUID_StandardMIDIFile, 0xFFFFFFFF, 0, 0, nullptr));
  ASSERT_EQ(S_OK, segment->Download(performance));
  IDirectMusicSegmentState* state = nullptr;
  ASSERT_EQ(S_OK, performance->PlaySegmentEx(segment, nullptr, nullptr, 0, 0, &state, nullptr, nullptr));
  held.push_back(state);
  EXPECT_EQ(S_OK, performance->IsPlaying(nullptr, state));
  uint32_t frames = FramesPlaying(segment, rate * 2);
  EXPECT_NEAR(frames, rate / 2, 512);
  size_t first = 0, last = 0;
  Heard(pt::MixedAudio(), &first, &last);
  EXPECT_LT(first, static_cast<size_t>(rate / 50));
  // The note is held until 0.25 s, so it must still be heard after 0.2 s.
  EXPECT_GT(last, static_cast<size_t>(rate / 5));
  IDirectMusicSegment* of_state = nullptr;
  ASSERT_EQ(S_OK, state->GetSegment(&of_state));
  EXPECT_EQ(static_cast<IDirectMusicSegment*>(segment), of_state);
  // GetSegment hands out a reference of its own, apart from the one in held.
  of_state->Release();
}

// Each wave lasts a whole second, so none of them can reach its end within the 256 frames advanced
// here: a stops because b, also primary, replaces it, while c was started as secondary and goes
// on.
TEST_F(PerformanceTest, PrimarySegmentsTakeOverAndSecondaryOnesPlayAlong) {
  ASSERT_EQ(S_OK, Init());
  IDirectMusicSegment8* a = FromMemory(music_files::Wave(22050, 2, 22050));
  IDirectMusicSegment8* b = FromMemory(music_files::Wave(22050, 2, 22050));
  IDirectMusicSegment8* c = FromMemory(music_files::Wave(22050, 2, 22050));
  for (IDirectMusicSegment8* s : {a, b, c}) ASSERT_EQ(S_OK, s->Download(performance));
  ASSERT_EQ(S_OK, performance->PlaySegmentEx(a, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr));
  ASSERT_EQ(S_OK, performance->PlaySegmentEx(c, nullptr, nullptr, DMUS_SEGF_SECONDARY, 0, nullptr, nullptr, nullptr));
  ASSERT_EQ(S_OK, performance->PlaySegmentEx(b, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr));
  pt::AdvanceAudio(256);
  EXPECT_EQ(S_FALSE, performance->IsPlaying(a, nullptr));
  EXPECT_EQ(S_OK, performance->IsPlaying(b, nullptr));
  EXPECT_EQ(S_OK, performance->IsPlaying(c, nullptr));
  EXPECT_EQ(S_OK, performance->Stop(c, nullptr, 0, 0));
  EXPECT_EQ(S_FALSE, performance->IsPlaying(c, nullptr));
  // A null segment stops whatever is still playing, here b.
  EXPECT_EQ(S_OK, performance->StopEx(nullptr, 0, 0));
  EXPECT_EQ(S_FALSE, performance->IsPlaying(b, nullptr));
  EXPECT_EQ(E_POINTER, performance->IsPlaying(nullptr, nullptr));
}

TEST_F(PerformanceTest, AudioPathsAndDownloads) {
  ASSERT_EQ(S_OK, Init());
  IDirectMusicAudioPath* path = nullptr;
  ASSERT_EQ(S_OK, performance->CreateStandardAudioPath(DMUS_APATH_DYNAMIC_MONO, 16, FALSE, &path));
  held.push_back(path);
  IDirectMusicSegment8* segment = FromMemory(music_files::Wave(22050, 1, 2205));
  // A download through a path is a download to its performance, counted.
  ASSERT_EQ(S_OK, segment->Download(path));
  ASSERT_EQ(S_OK, segment->Download(performance));
  // The path was created with FALSE for its active flag, so playing on it is refused until
  // Activate.
  EXPECT_EQ(DMUS_E_AUDIOPATH_INACTIVE,
            performance->PlaySegmentEx(segment, nullptr, nullptr, 0, 0, nullptr, nullptr, path));
  ASSERT_EQ(S_OK, path->Activate(TRUE));
  EXPECT_EQ(S_OK, performance->PlaySegmentEx(segment, nullptr, nullptr, 0, 0, nullptr, nullptr, path));
  EXPECT_EQ(E_INVALIDARG, performance->PlaySegmentEx(segment, nullptr, nullptr, 0, 0, nullptr, nullptr, loader));
  // Two downloads need two unloads, and either the path or the performance may be named for each.
  // The third finds nothing left to unload.
  EXPECT_EQ(S_OK, segment->Unload(performance));
  EXPECT_EQ(S_OK, segment->Unload(path));
  EXPECT_EQ(DMUS_E_NOT_FOUND, segment->Unload(performance));
  // A configuration comes only from what has one.
  IDirectMusicAudioPath* other = reinterpret_cast<IDirectMusicAudioPath*>(1);
  // The pointer starts as 1 so that the check for null proves the failed call wrote to it.
  EXPECT_EQ(E_INVALIDARG, performance->CreateAudioPath(segment, TRUE, &other));
  EXPECT_EQ(nullptr, other);
  EXPECT_EQ(S_OK, performance->GetDefaultAudioPath(&other));
  other->Release();
}

TEST_F(PerformanceTest, AnswersBeforeInitAudioAndAfterCloseDown) {
  IDirectMusicSegment8* segment = FromMemory(music_files::Wave(22050, 1, 2205));
  IDirectMusicAudioPath* path = nullptr;
  EXPECT_EQ(DMUS_E_NOT_INIT, segment->Download(performance));
  EXPECT_EQ(DMUS_E_NOT_INIT, performance->GetDefaultAudioPath(&path));
  IDirectMusic* music = nullptr;
  // Neither refused call leaves the performance initialised, or the successful InitAudio below
  // would answer that it already was.
  EXPECT_EQ(E_NOTIMPL, performance->InitAudio(&music, nullptr, nullptr, DMUS_APATH_DYNAMIC_STEREO, 64, 0, nullptr));
  EXPECT_EQ(E_INVALIDARG, performance->InitAudio(nullptr, nullptr, nullptr, 5, 64, 0, nullptr));

  IDirectSound* sound = nullptr;
  // Path type 0 initialises the performance without a default path. That is why the calls below
  // that rely on one answer DMUS_E_AUDIOPATHS_NOT_VALID rather than DMUS_E_NOT_INIT.
  ASSERT_EQ(S_OK, performance->InitAudio(nullptr, &sound, nullptr, 0, 0, DMUS_AUDIOF_ALL, nullptr));
  ASSERT_NE(nullptr, sound);
  sound->Release();
  EXPECT_EQ(DMUS_E_ALREADY_INITED, Init());
  EXPECT_EQ(DMUS_E_AUDIOPATHS_NOT_VALID, performance->GetDefaultAudioPath(&path));
  EXPECT_EQ(DMUS_E_AUDIOPATHS_NOT_VALID,
            performance->PlaySegmentEx(segment, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr));

  EXPECT_EQ(S_OK, performance->CloseDown());
  // Closing again is harmless, which TearDown relies on when it closes the performance once more.
  EXPECT_EQ(S_OK, performance->CloseDown());
  EXPECT_EQ(DMUS_E_NOT_INIT, segment->Download(performance));
  EXPECT_EQ(DMUS_E_NOT_INIT, performance->IsPlaying(segment, nullptr));
  EXPECT_EQ(DMUS_E_NOT_INIT, performance->PlaySegmentEx(segment, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr));
}

TEST_F(PerformanceTest, WithoutASoundDeviceInitAudioAnswersNoDriver) {
  // The sound layer's two ways of finding no device: no audio driver at all,
  // and a device that does not open.
  pt::UseAudioDevice();
  {
    ScopedEnv no_driver("SDL_AUDIODRIVER", "nosuch");
    EXPECT_EQ(DSERR_NODRIVER, Init());
  }
  pt::UseManualAudioClock();
  // The planned failure is used up by one call, so the Init after the failing one succeeds.
  pt::FailCall("DirectSoundCreate8", DSERR_NODRIVER);
  EXPECT_EQ(DSERR_NODRIVER, Init());
  // Nothing was opened, so it may try again.
  EXPECT_EQ(S_OK, Init());
}

}  // namespace
