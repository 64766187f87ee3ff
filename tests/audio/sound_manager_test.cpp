// SoundManager: the primary format it sets, the listener, the sounds it
// makes from files, resources and memory and how each creation fails, no
// sound device at all, and a sound really played on SDL's file driver.
#include "audio/sound_manager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "sound_fixture.h"
#include "temp_folder.h"
#include "trace_check.h"
#include "wave_builder.h"

namespace {

using namespace wave_test;
using sound_test::Boxed;
using sound_test::BoxCount;
using sound_test::Traced;

// The manual clock makes playback advance only when a test mixes frames. A test's managers and
// sounds are locals, gone before TearDown runs, so a buffer still alive there has leaked.
class SoundManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::testing::UseManualAudioClock();
    sound_test::WatchTraces();
  }
  void TearDown() override { EXPECT_EQ(0, platform::testing::LiveSoundBuffers()); }
  std::string Store(const char* name, const Bytes& bytes) { return folder_.Store(name, bytes); }
  // Reads the mix's format through a primary buffer of its own, whose description must give no
  // size and no format. The manager has to be initialised, since its DirectSound object is used
  // directly. The checks are EXPECT because ASSERT cannot be used in a function that returns a
  // value.
  static WAVEFORMATEX MixFormat(SoundManager& m) {
    DSBUFFERDESC desc{sizeof desc, DSBCAPS_PRIMARYBUFFER, 0, 0, nullptr, GUID_NULL};
    LPDIRECTSOUNDBUFFER primary = nullptr;
    EXPECT_EQ(DS_OK, m.m_pDirectSound->CreateSoundBuffer(&desc, &primary, nullptr));
    WAVEFORMATEX f{};
    EXPECT_EQ(DS_OK, primary->GetFormat(&f, sizeof f, nullptr));
    primary->Release();
    return f;
  }

  sound_test::TempFolder folder_{"manager"};
};

TEST_F(SoundManagerTest, SetsThePrimaryFormatAtThePriorityLevelOnly) {
  SoundManager m;
  EXPECT_EQ(CO_E_NOTINITIALIZED, m.SetPrimaryBufferFormat(2, 22050, 16));
  ASSERT_EQ(S_OK, m.Initialize(sound_test::TestWindow(), DSSCL_PRIORITY, 1, 11025, 16));
  WAVEFORMATEX f = MixFormat(m);
  // One channel of 16 bits and, further down, two of 8 both make 2-byte frames, so the bytes a
  // second tell the formats apart: 11,025 * 2 = 22,050 against 22,050 * 2 = 44,100.
  EXPECT_EQ(2, f.nBlockAlign);
  EXPECT_EQ(22050u, f.nAvgBytesPerSec);
  ASSERT_EQ(S_OK, m.SetPrimaryBufferFormat(2, 22050, 8));
  f = MixFormat(m);
  EXPECT_EQ(2, f.nBlockAlign);
  EXPECT_EQ(44100u, f.nAvgBytesPerSec);

  SoundManager normal;
  // Setting the primary format needs at least the priority level. The error passes from SetFormat
  // through SetPrimaryBufferFormat to the caller of Initialize, and is reported at both inner
  // steps.
  EXPECT_EQ(DSERR_PRIOLEVELNEEDED, normal.Initialize(sound_test::TestWindow(), DSSCL_NORMAL, 2, 22050, 16));
  EXPECT_TRUE(Traced("SetFormat", "DSERR_PRIOLEVELNEEDED"));
  EXPECT_TRUE(Traced("SetPrimaryBufferFormat", "DSERR_PRIOLEVELNEEDED"));
  EXPECT_TRUE(Boxed("SetFormat"));
  EXPECT_TRUE(Boxed("SetPrimaryBufferFormat"));
  EXPECT_EQ(0, platform::testing::LiveSoundBuffers());  // the primary buffer was let go
}

TEST_F(SoundManagerTest, HandsOutTheListener) {
  SoundManager m;
  LPDIRECTSOUND3DLISTENER listener = reinterpret_cast<LPDIRECTSOUND3DLISTENER>(0x1);
  // Both the argument and the missing initialisation are wrong here, and the argument is the one
  // reported.
  EXPECT_EQ(E_INVALIDARG, m.Get3DListener(nullptr));
  EXPECT_EQ(CO_E_NOTINITIALIZED, m.Get3DListener(&listener));
  ASSERT_EQ(S_OK, m.Initialize(sound_test::TestWindow(), DSSCL_PRIORITY, 2, 22050, 16));
  ASSERT_EQ(S_OK, m.Get3DListener(&listener));
  ASSERT_NE(nullptr, listener);
  EXPECT_EQ(DS_OK, listener->SetPosition(0, 0, 1, DS3D_IMMEDIATE));
  listener->Release();
  platform::testing::FailCall("QueryInterface", E_NOINTERFACE);
  EXPECT_EQ(E_NOINTERFACE, m.Get3DListener(&listener));
  // The pointer still held the listener released above; the failed query clears it.
  EXPECT_EQ(nullptr, listener);
  EXPECT_TRUE(Boxed("QueryInterface"));
}

TEST_F(SoundManagerTest, SoundsFromFilesAndResourcesAndHowTheyFail) {
  SoundManager m;
  Sound* sound = reinterpret_cast<Sound*>(0x1);
  EXPECT_EQ(CO_E_NOTINITIALIZED, m.CreateFromFile(&sound, "BOUNCE", 0, GUID_NULL, 1));
  ASSERT_EQ(S_OK, m.Initialize(sound_test::TestWindow(), DSSCL_PRIORITY, 1, 11025, 16));
  EXPECT_EQ(E_INVALIDARG, m.CreateFromFile(&sound, nullptr, 0, GUID_NULL, 1));
  EXPECT_EQ(E_INVALIDARG, m.CreateFromFile(&sound, "BOUNCE", 0, GUID_NULL, 0));

  // The program's "BOUNCE", as a 3D sound whose virtualising algorithm the
  // mixer stands in for: made, with that code.
  ASSERT_EQ(DS_NO_VIRTUALIZATION,
            m.CreateFromFile(&sound, "BOUNCE", DSBCAPS_CTRL3D, DS3DALG_HRTF_FULL, 2));
  // DS_NO_VIRTUALIZATION is a success code, so there is a sound to own even though the result is
  // not S_OK, and no box appears for it.
  std::unique_ptr<Sound> bounce(sound);
  EXPECT_EQ(2, platform::testing::LiveSoundBuffers());
  LPDIRECTSOUND3DBUFFER b3d = nullptr;
  ASSERT_EQ(S_OK, bounce->Get3DBuffer(1, &b3d));
  b3d->Release();
  EXPECT_EQ(E_INVALIDARG, bounce->Get3DBuffer(2, &b3d));
  ASSERT_EQ(DS_OK, bounce->Play(0, 0));
  EXPECT_TRUE(bounce->IsPlaying());
  // Both buffers must be gone before the failing cases, which each expect a live count of 0.
  bounce.reset();
  EXPECT_EQ(0u, BoxCount());

  struct Case {
    const char* what;
    Bytes file;  // empty: no file at all
    DWORD flags;
    HRESULT result;
    const char* trace;
    bool box;
  };
  Bytes pcm24 = PcmFormat(1, 22050, 24);
  // The last case asks for effects on 400 bytes, 200 samples or about 9 ms at 22,050 Hz, far below
  // the 150 ms DirectSound wants of such a buffer.
  const Case cases[] = {
      {"no file, no resource", {}, 0, E_FAIL, "FindResource", false},
      {"no samples", Wave({Chunk("fmt ", PcmFormat(1, 22050, 16)), Chunk("data", {})}), 0, E_FAIL, nullptr, false},
      {"a format the mixer refuses", Wave({Chunk("fmt ", pcm24), Chunk("data", Pattern(300))}), 0,
       DSERR_BADFORMAT, "CreateSoundBuffer", true},
      {"too short for effects", Wave({Chunk("fmt ", PcmFormat(1, 22050, 16)), Chunk("data", Pattern(400))}),
       DSBCAPS_CTRLFX, DSERR_BUFFERTOOSMALL, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts the box count afresh, or the box of the refused format would still be counted in the
    // case after it.
    sound_test::WatchTraces();
    std::string name = c.file.empty() ? folder_.Path("missing.wav") : Store("case.wav", c.file);
    // A marker address that is not dereferenced: a failed creation must leave the caller's pointer
    // as it was.
    sound = reinterpret_cast<Sound*>(0x1);
    EXPECT_EQ(c.result, m.CreateFromFile(&sound, name.c_str(), c.flags, GUID_NULL, 2));
    EXPECT_EQ(reinterpret_cast<Sound*>(0x1), sound);
    if (c.trace) {
      EXPECT_TRUE(Traced(c.trace));
    }
    EXPECT_EQ(c.box ? 1u : 0u, BoxCount());
    EXPECT_EQ(0, platform::testing::LiveSoundBuffers());
  }
  WAVEFORMATEX f = sound_test::Pcm(1, 22050, 16);
  EXPECT_EQ(E_INVALIDARG, m.CreateFromMemory(&sound, nullptr, 10, &f, 0, GUID_NULL, 1));
  Bytes data = Pattern(10);
  EXPECT_EQ(E_INVALIDARG, m.CreateFromMemory(&sound, data.data(), 10, nullptr, 0, GUID_NULL, 1));
}

TEST_F(SoundManagerTest, StreamingSoundsAndHowTheirCreationFails) {
  SoundManager m;
  ASSERT_EQ(S_OK, m.Initialize(sound_test::TestWindow(), DSSCL_PRIORITY, 2, 22050, 16));
  // An auto-reset event: a wait that succeeds also clears it, so each signal is seen once.
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  std::string wave = Store("stream.wav", Wave({Chunk("fmt ", PcmFormat(1, 22050, 16)), Chunk("data", Pattern(40000))}));
  StreamingSound* stream = reinterpret_cast<StreamingSound*>(0x1);
  EXPECT_EQ(E_INVALIDARG, m.CreateStreamingFromFile(&stream, wave.c_str(), 0, GUID_NULL, 4, 4096, nullptr));
  // No blocks, empty blocks, more than a buffer holds (or 32 bits count), or
  // more blocks than a buffer takes notifications.
  for (auto [count, size] : {std::pair<DWORD, DWORD>{0, 4096}, {4, 0}, {65536, 65536}, {4096, 65536},
                             {DSBNOTIFICATIONS_MAX + 1, 4}}) {
    // 65,536 * 65,536 is 2^32, which wraps to 0 in 32 bits; 4096 * 65,536 is 268,435,456, one byte
    // over DSBSIZE_MAX. The last pair makes only some 400 KB, so there it is the count that is
    // refused.
    EXPECT_EQ(E_INVALIDARG, m.CreateStreamingFromFile(&stream, wave.c_str(), 0, GUID_NULL, count, size, event))
        << count << " x " << size;
  }
  EXPECT_EQ(reinterpret_cast<StreamingSound*>(0x1), stream);
  EXPECT_EQ(0u, BoxCount());

  // 4 blocks of 4096 bytes: one buffer of 16,384, told at each block's last
  // byte (the fourth block ends at 16,383: 8192 frames in).
  ASSERT_EQ(S_OK, m.CreateStreamingFromFile(&stream, wave.c_str(), 0, GUID_NULL, 4, 4096, event));
  std::unique_ptr<StreamingSound> owned(stream);
  DSBCAPS caps{};
  caps.dwSize = sizeof caps;
  ASSERT_EQ(DS_OK, stream->GetBuffer(0)->GetCaps(&caps));
  EXPECT_EQ(16384u, caps.dwBufferBytes);
  EXPECT_TRUE(caps.dwFlags & DSBCAPS_CTRLPOSITIONNOTIFY);
  EXPECT_TRUE(caps.dwFlags & DSBCAPS_GETCURRENTPOSITION2);
  ASSERT_EQ(DS_OK, stream->Play(0, DSBPLAY_LOOPING));
  for (DWORD block = 1; block <= 4; ++block) {
    // A 4096-byte block is 2048 mono 16-bit frames. After 2047 the event must still be quiet; the
    // one frame more reaches the block's last byte and signals it, and the wait clears it for the
    // next block.
    sound_test::MixFrames(2047);
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(event, 0)) << block;
    sound_test::MixFrames(1);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(event, 0)) << block;
  }
  owned.reset();

  struct Case {
    const char* what;
    std::string name;
    const char* fail;  // a call made to fail
    HRESULT result;
    const char* trace;
    bool box;
  };
  // Here a box goes with each call made to fail, while the missing file and the 24-bit wave are
  // only traced, although a 24-bit wave does bring up a box in CreateFromFile.
  const Case cases[] = {
      {"no such file", folder_.Path("none.wav"), nullptr, E_INVALIDARG, "CreateSoundBuffer", false},
      {"a format the mixer refuses",
       Store("bits24.wav", Wave({Chunk("fmt ", PcmFormat(1, 22050, 24)), Chunk("data", Pattern(300))})), nullptr,
       DSERR_BADFORMAT, "CreateSoundBuffer", false},
      {"no buffer", wave, "CreateSoundBuffer", E_OUTOFMEMORY, "CreateSoundBuffer", true},
      {"no notification interface", wave, "QueryInterface", E_NOINTERFACE, "QueryInterface", true},
      {"notifications refused", wave, "SetNotificationPositions", DSERR_INVALIDCALL, "SetNotificationPositions",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sound_test::WatchTraces();
    if (c.fail) platform::testing::FailCall(c.fail, c.result);
    stream = reinterpret_cast<StreamingSound*>(0x1);
    EXPECT_EQ(c.result, m.CreateStreamingFromFile(&stream, c.name.c_str(), 0, GUID_NULL, 4, 4096, event));
    EXPECT_EQ(reinterpret_cast<StreamingSound*>(0x1), stream);
    EXPECT_TRUE(Traced(c.trace));
    EXPECT_EQ(c.box, Boxed(c.trace));
    // The notification interface is asked of a buffer that already exists, so the last two cases
    // check that it is released on the way out.
    EXPECT_EQ(0, platform::testing::LiveSoundBuffers());
    // Without this a failure could carry over into the next case.
    platform::testing::ClearCallFailures();
  }
  CloseHandle(event);
}

// Uses SDL's audio device instead of the manual clock; each test names the SDL driver before it
// initialises a manager.
class NoSoundDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::testing::UseAudioDevice();
    sound_test::WatchTraces();
  }
};

TEST_F(NoSoundDevice, TheManagerSaysNoDriverAndMakesNothing) {
  setenv("SDL_AUDIODRIVER", "nosuch", 1);
  SoundManager m;
  EXPECT_EQ(DSERR_NODRIVER, m.Initialize(sound_test::TestWindow(), DSSCL_PRIORITY, 2, 22050, 16));
  EXPECT_TRUE(Traced("DirectSoundCreate8", "DSERR_NODRIVER"));
  Sound* sound = nullptr;
  EXPECT_EQ(CO_E_NOTINITIALIZED, m.CreateFromFile(&sound, "BOUNCE", 0, GUID_NULL, 1));
  EXPECT_EQ(nullptr, sound);
}

TEST_F(NoSoundDevice, ASoundPlayedIsWrittenBySdlsFileDriver) {
  sound_test::TempFolder folder("disk");
  std::string out = folder.Path("out.raw");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "1", 1);
  // A wave at the device's own rate reaches it sample for sample.
  Bytes data;
  std::vector<int16_t> samples;
  // 9600 samples are 4800 stereo frames, a tenth of a second. Left runs 500, 506, ... and right
  // -503, -509, ..., so swapped channels or a lost sample would show; the last, -29,297, still
  // fits in 16 bits.
  for (int i = 0; i < 2 * 4800; ++i) {
    samples.push_back(static_cast<int16_t>((i % 2 ? -1 : 1) * (500 + 3 * i)));
    Put16(data, static_cast<uint16_t>(samples.back()));
  }
  std::string wave = folder.Store("tone.wav", Wave({Chunk("fmt ", PcmFormat(2, 48000, 16)), Chunk("data", data)}));
  {
    SoundManager m;
    ASSERT_EQ(S_OK, m.Initialize(sound_test::TestWindow(), DSSCL_PRIORITY, 2, 48000, 16));
    Sound* sound = nullptr;
    ASSERT_EQ(S_OK, m.CreateFromFile(&sound, wave.c_str(), 0, GUID_NULL, 1));
    // Declared after the manager, so the sound is destroyed before it.
    std::unique_ptr<Sound> owned(sound);
    ASSERT_EQ(DS_OK, sound->Play(0, 0));
    // The real device sets the pace here, so a deadline keeps the test from hanging.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (sound->IsPlaying() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(sound->IsPlaying());
  }  // the device closes with the manager, and SDL its file
  sound_test::ExpectWrittenBySdl(sound_test::TempFolder::Load(out), samples);
}

}  // namespace
