// Sound and StreamingSound on the manual audio clock: how buffers are
// filled, which buffer a start takes, lost buffers, and streaming a wave
// longer than its buffer, played once, looped, reset and damaged.
#include "audio/sound.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "audio/sound_manager.h"
#include "sound_fixture.h"
#include "temp_folder.h"
#include "trace_check.h"
#include "wave_builder.h"

namespace {

using namespace wave_test;
using sound_test::Boxed;
using sound_test::Traced;

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::testing::UseManualAudioClock();
    sound_test::WatchTraces();
    manager_ = std::make_unique<SoundManager>();
    ASSERT_EQ(S_OK, manager_->Initialize(sound_test::TestWindow(), DSSCL_PRIORITY, 2, 22050, 16));
  }
  // The manager is a member and would outlive the body of TearDown, so it is destroyed first; the
  // counts then show only what leaked.
  void TearDown() override {
    manager_.reset();
    EXPECT_EQ(0, platform::testing::LiveSoundBuffers());
    EXPECT_EQ(0, platform::testing::HeldSoundBufferLocks());
  }

  // Makes a mono buffer at 22,050 Hz with a single reference, which passes to the Sound it is
  // given to; the tests do not release it.
  LPDIRECTSOUNDBUFFER MakeBuffer(WORD bits, DWORD bytes) {
    WAVEFORMATEX f = sound_test::Pcm(1, 22050, bits);
    DSBUFFERDESC desc{sizeof desc, 0, bytes, 0, &f, GUID_NULL};
    LPDIRECTSOUNDBUFFER b = nullptr;
    EXPECT_EQ(DS_OK, manager_->m_pDirectSound->CreateSoundBuffer(&desc, &b, nullptr));
    return b;
  }
  static Bytes Contents(LPDIRECTSOUNDBUFFER b) {
    void* p;
    DWORD n;
    // DSBLOCK_ENTIREBUFFER makes the byte count irrelevant, and a lock of the whole buffer from
    // offset 0 comes back in one piece, so no second pointer is taken.
    EXPECT_EQ(DS_OK, b->Lock(0, 0, &p, &n, nullptr, nullptr, DSBLOCK_ENTIREBUFFER));
    Bytes out(static_cast<uint8_t*>(p), static_cast<uint8_t*>(p) + n);
    b->Unlock(p, n, nullptr, 0);
    return out;
  }
  std::string Store(const char* name, const Bytes& bytes) { return folder_.Store(name, bytes); }
  // The left channel of what was mixed, as 16-bit samples.
  static std::vector<int16_t> Left(const std::vector<float>& mix) {
    std::vector<int16_t> out;
    // Multiplying by 32,768, a power of two, undoes the scaling to float exactly. The mix must
    // stay below 1.0 to fit in 16 bits: three buffers at 1099 or a stream at 30,999 do.
    for (size_t i = 0; i < mix.size(); i += 2) out.push_back(static_cast<int16_t>(mix[i] * 32768.0f));
    return out;
  }

  std::unique_ptr<SoundManager> manager_;
  sound_test::TempFolder folder_{"sound"};
};

// 100 16-bit samples 1000, 1001, ...
Bytes Ramp() {
  Bytes b;
  for (int i = 0; i < 100; ++i) Put16(b, static_cast<uint16_t>(1000 + i));
  return b;
}

TEST_F(SoundTest, BuffersAreFilledWithTheWaveThenSilenceOrTheWaveAgain) {
  for (WORD bits : {8, 16}) {
    SCOPED_TRACE(bits);
    Bytes wave = Pattern(1000, bits);
    WAVEFORMATEX f = sound_test::Pcm(1, 22050, bits);
    // The Sound takes over both the wave file and the buffer, so neither is freed here.
    auto* file = new WaveFile;
    ASSERT_EQ(S_OK, file->OpenFromMemory(wave.data(), 1000, &f, WAVEFILE_READ));
    LPDIRECTSOUNDBUFFER b = MakeBuffer(bits, 2500);
    Sound sound(&b, 2500, 1, file);
    Bytes expected = wave;
    // Silence is the middle of the range: 0x80 in unsigned 8-bit samples, 0 in signed 16-bit ones.
    // The constructor has already filled the buffer by now: 1000 bytes of wave, 1500 of silence.
    expected.resize(2500, bits == 8 ? 0x80 : 0);
    EXPECT_EQ(expected, Contents(b));
    // With TRUE the wave is read again from its start until the buffer is full: 1000 + 1000 + 500
    // bytes.
    ASSERT_EQ(S_OK, sound.FillBufferWithSound(b, TRUE));
    expected = wave;
    expected.insert(expected.end(), wave.begin(), wave.end());
    expected.insert(expected.end(), wave.begin(), wave.begin() + 500);
    EXPECT_EQ(expected, Contents(b));
  }
  // An empty wave is silence, repeated or not: the repeat ends.
  WAVEFORMATEX f = sound_test::Pcm(1, 22050, 8);
  uint8_t nothing = 0;
  auto* empty = new WaveFile;
  empty->OpenFromMemory(&nothing, 0, &f, WAVEFILE_READ);
  LPDIRECTSOUNDBUFFER b = MakeBuffer(8, 64);
  Sound sound(&b, 64, 1, empty);
  EXPECT_EQ(Bytes(64, 0x80), Contents(b));
  EXPECT_EQ(S_OK, sound.FillBufferWithSound(b, TRUE));
  EXPECT_EQ(Bytes(64, 0x80), Contents(b));
  EXPECT_EQ(CO_E_NOTINITIALIZED, sound.FillBufferWithSound(nullptr, FALSE));
}

TEST_F(SoundTest, EachStartTakesAFreeBufferOfTheSharedSamples) {
  Bytes wave = Ramp();
  WAVEFORMATEX f = sound_test::Pcm(1, 22050, 16);
  Sound* sound = nullptr;
  EXPECT_EQ(E_INVALIDARG, manager_->CreateFromMemory(&sound, wave.data(), static_cast<ULONG>(wave.size()),
                                                     &f, 0, GUID_NULL, 0));
  ASSERT_EQ(S_OK, manager_->CreateFromMemory(&sound, wave.data(), static_cast<ULONG>(wave.size()), &f, 0,
                                             GUID_NULL, 3));
  std::unique_ptr<Sound> owned(sound);
  EXPECT_EQ(3, platform::testing::LiveSoundBuffers());
  // Each start takes the first buffer not playing; all three sound the same
  // samples, filled into the first after the duplicates were made.
  for (DWORD i = 0; i < 3; ++i) {
    EXPECT_EQ(sound->GetBuffer(i), sound->GetFreeBuffer());
    ASSERT_EQ(DS_OK, sound->Play(0, 0));
  }
  EXPECT_EQ(nullptr, sound->GetBuffer(3));
  std::vector<int16_t> left = Left(sound_test::MixFrames(2));
  // No frame is mixed between the three starts, so the buffers run in step and their samples add
  // up: 3000, then 3003.
  EXPECT_EQ(3 * 1000, left[0]);
  EXPECT_EQ(3 * 1001, left[1]);
  // All busy: the one rand() picks.
  std::srand(11);
  int pick = std::rand() % 3;
  // Seeding again with the same number makes GetFreeBuffer draw the value just predicted. The
  // check depends on its first draw being rand() modulo the number of buffers.
  std::srand(11);
  EXPECT_EQ(sound->GetBuffer(static_cast<DWORD>(pick)), sound->GetFreeBuffer());

  // After the natural end each buffer is back at 0 and plays again.
  sound_test::MixFrames(200);
  EXPECT_FALSE(sound->IsPlaying());
  ASSERT_EQ(DS_OK, sound->Play(0, 0));
  EXPECT_EQ(1000, Left(sound_test::MixFrames(1))[0]);
  EXPECT_EQ(S_OK, sound->Stop());
  EXPECT_EQ(S_OK, sound->Reset());

  // A duplicate that cannot be made leaves nothing behind.
  platform::testing::FailCall("DuplicateSoundBuffer", E_OUTOFMEMORY, 1);
  Sound* failed = reinterpret_cast<Sound*>(0x1);
  EXPECT_EQ(E_OUTOFMEMORY, manager_->CreateFromMemory(&failed, wave.data(), static_cast<ULONG>(wave.size()),
                                                      &f, 0, GUID_NULL, 3));
  EXPECT_EQ(reinterpret_cast<Sound*>(0x1), failed);
  EXPECT_TRUE(Boxed("DuplicateSoundBuffer"));
  // These three belong to the sound made first; the buffers of the failed one have been released.
  EXPECT_EQ(3, platform::testing::LiveSoundBuffers());
}

TEST_F(SoundTest, ALostBufferIsRestoredAndRefilledBeforeItPlays) {
  Bytes wave = Ramp();
  WAVEFORMATEX f = sound_test::Pcm(1, 22050, 16);
  Sound* sound = nullptr;
  ASSERT_EQ(S_OK, manager_->CreateFromMemory(&sound, wave.data(), static_cast<ULONG>(wave.size()), &f, 0,
                                             GUID_NULL, 2));
  std::unique_ptr<Sound> owned(sound);
  BOOL restored = TRUE;
  EXPECT_EQ(S_FALSE, sound->RestoreBuffer(sound->GetBuffer(0), &restored));
  EXPECT_FALSE(restored);

  // Buffer 1 is started directly and moved on 10 samples, so that at the loss there is a position
  // off zero to bring back.
  ASSERT_EQ(DS_OK, sound->GetBuffer(1)->Play(0, 0, DSBPLAY_LOOPING));
  sound_test::MixFrames(10);
  platform::testing::LoseSoundBuffers();
  platform::testing::AnswerRestoreLost(2);
  // Restore is set to answer twice that the buffer is still lost, so the start has to keep trying.
  ASSERT_EQ(DS_OK, sound->Play(0, 0));
  // Refilled from the wave, and every position back at the start.
  EXPECT_EQ(1000, Left(sound_test::MixFrames(1))[0]);
  EXPECT_EQ(Ramp(), Contents(sound->GetBuffer(0)));

  // A restore that fails otherwise is reported by the start.
  sound_test::WatchTraces();
  platform::testing::LoseSoundBuffers();
  platform::testing::FailCall("Restore", E_FAIL);
  EXPECT_EQ(E_FAIL, sound->Play(0, 0));
  EXPECT_TRUE(Traced("RestoreBuffer", "E_FAIL"));
  EXPECT_TRUE(Boxed("RestoreBuffer"));

  // A buffer that never comes back is given up after five seconds of tries
  // (the manual clock counts the sleeps).
  platform::testing::UseManualClock(1'000'000'000);
  platform::testing::AnswerRestoreLost(1 << 30);
  // The lost answers set above outnumber the tries that fit into five seconds, so the restore
  // cannot succeed before the time is over.
  DWORD before = timeGetTime();
  EXPECT_EQ(DSERR_BUFFERLOST, sound->RestoreBuffer(sound->GetBuffer(0), &restored));
  EXPECT_EQ(before + 4990, timeGetTime());
  platform::testing::AnswerRestoreLost(0);
  platform::testing::UseRealClock();
}

// A test creates a stream over a stored wave, plays it and lets Run act as its owner. The samples
// count up, so what Run returns can be compared with Expected, which uses the same formula as
// StoreWave.
class StreamingTest : public SoundTest {
 protected:
  // A 16-bit mono wave of `samples` samples 1000, 1001, ... (wrapping).
  std::string StoreWave(const char* name, size_t samples) {
    Bytes data;
    // Wrapping after 30,000 keeps the values between 1000 and 30,999, inside 16 bits and apart
    // from the 0 of silence.
    for (size_t i = 0; i < samples; ++i) Put16(data, static_cast<uint16_t>(1000 + i % 30000));
    return Store(name, Wave({Chunk("fmt ", PcmFormat(1, 22050, 16)), Chunk("data", data)}));
  }
  // The defaults give a buffer of 4 * 4096 = 16,384 bytes, or 8192 samples.
  void Create(const std::string& path, DWORD blocks = 4, DWORD block_bytes = 4096) {
    event_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    StreamingSound* s = nullptr;
    ASSERT_EQ(S_OK, manager_->CreateStreamingFromFile(&s, path.c_str(), 0, GUID_NULL, blocks, block_bytes,
                                                       event_));
    stream_.reset(s);
  }
  void TearDown() override {
    // The stream goes before the event it signals, and both before the base class destroys the
    // manager and counts what is left.
    stream_.reset();
    if (event_) CloseHandle(event_);
    SoundTest::TearDown();
  }
  // Runs the clock in small steps, refilling a block whenever the event is
  // signalled, as an owner waiting on it would; returns the left channel.
  std::vector<int16_t> Run(size_t frames, BOOL looped) {
    std::vector<int16_t> out;
    // Frames are rounded up to whole steps: 5000 becomes 20 steps, 5120 frames. A step of 256 is
    // well under the 2048 frames of a default block, so two signals cannot merge into one on the
    // auto-reset event.
    for (size_t done = 0; done < frames; done += 256) {
      std::vector<int16_t> part = Left(sound_test::MixFrames(256));
      out.insert(out.end(), part.begin(), part.end());
      if (WaitForSingleObject(event_, 0) == WAIT_OBJECT_0) {
        EXPECT_EQ(S_OK, stream_->HandleStreamNotification(looped));
        ++notifications_;
      }
    }
    return out;
  }
  static std::vector<int16_t> Expected(size_t from, size_t count) {
    std::vector<int16_t> v;
    for (size_t i = from; i < from + count; ++i) v.push_back(static_cast<int16_t>(1000 + i % 30000));
    return v;
  }

  HANDLE event_ = nullptr;
  std::unique_ptr<StreamingSound> stream_;
  int notifications_ = 0;
};

TEST_F(StreamingTest, PlayedOnceTheWaveIsHeardWholeThenItStops) {
  Create(StoreWave("long.wav", 20000));  // 40,000 bytes through a buffer of 16,384
  // Even a wave played once needs DSBPLAY_LOOPING, because playback goes round the buffer more
  // than twice; the stop comes from HandleStreamNotification.
  ASSERT_EQ(DS_OK, stream_->Play(0, DSBPLAY_LOOPING));
  std::vector<int16_t> out = Run(20000 + 2048 + 512, FALSE);
  EXPECT_EQ(Expected(0, 20000), std::vector<int16_t>(out.begin(), out.begin() + 20000));
  EXPECT_EQ(std::vector<int16_t>(out.size() - 20000, 0), std::vector<int16_t>(out.begin() + 20000, out.end()));
  // It stopped at the first notification after the whole wave had played.
  EXPECT_FALSE(stream_->IsPlaying());
  // After nine blocks 9 * 4096 = 36,864 bytes have played, short of 40,000; the tenth brings
  // 40,960 and the stop.
  EXPECT_EQ(10, notifications_);
  EXPECT_GE(stream_->m_dwBytesPlayed, 40000u);
  EXPECT_LT(stream_->m_dwBytesPlayed, 40000u + 4096u);
}

TEST_F(StreamingTest, LoopedTheWaveStartsAgainAndNeverStops) {
  Create(StoreWave("loop.wav", 10000));
  ASSERT_EQ(DS_OK, stream_->Play(0, DSBPLAY_LOOPING));
  // 10,000 samples are no multiple of a 2048-sample block, so the wave ends inside a block and the
  // rest must be filled from its start without a gap. Three whole passes are checked.
  std::vector<int16_t> out = Run(30000, TRUE);
  for (size_t at = 0; at + 10000 <= 30000; at += 10000)
    EXPECT_EQ(Expected(0, 10000), std::vector<int16_t>(out.begin() + at, out.begin() + at + 10000)) << at;
  EXPECT_TRUE(stream_->IsPlaying());
}

TEST_F(StreamingTest, AResetPlaysTheWaveFromItsStartToItsEnd) {
  Create(StoreWave("reset.wav", 20000));
  ASSERT_EQ(DS_OK, stream_->Play(0, DSBPLAY_LOOPING));
  // 5120 frames cross two block ends, so playback and the wave file are both past their start when
  // the stream is reset.
  Run(5000, FALSE);
  ASSERT_EQ(DS_OK, stream_->Stop());
  ASSERT_EQ(S_OK, stream_->Reset());
  // A signal left from the first run would make Run refill a block that has not been played yet.
  ResetEvent(event_);
  notifications_ = 0;
  ASSERT_EQ(DS_OK, stream_->Play(0, DSBPLAY_LOOPING));
  std::vector<int16_t> out = Run(20000 + 2048 + 512, FALSE);
  EXPECT_EQ(Expected(0, 20000), std::vector<int16_t>(out.begin(), out.begin() + 20000));
  EXPECT_FALSE(stream_->IsPlaying());
}

TEST_F(StreamingTest, AnEmptyLoopedWaveIsSilenceAndALostBufferStartsAgain) {
  Create(Store("empty.wav", Wave({Chunk("fmt ", PcmFormat(1, 22050, 16)), Chunk("data", {})})));
  ASSERT_EQ(DS_OK, stream_->Play(0, DSBPLAY_LOOPING));
  std::vector<int16_t> out = Run(10000, TRUE);  // each refill returns
  EXPECT_EQ(std::vector<int16_t>(out.size(), 0), out);
  EXPECT_GE(notifications_, 3);
  stream_.reset();

  Create(StoreWave("lost.wav", 20000));
  ASSERT_EQ(DS_OK, stream_->Play(0, DSBPLAY_LOOPING));
  // By now two blocks have been refilled with later samples, so the check at the end can only pass
  // if the buffer is filled anew from the start of the wave.
  Run(5000, FALSE);
  DWORD played = stream_->m_dwBytesPlayed;
  platform::testing::LoseSoundBuffers();
  ASSERT_EQ(S_OK, stream_->HandleStreamNotification(FALSE));
  EXPECT_EQ(played, stream_->m_dwBytesPlayed);  // the counters stay
  Bytes start;
  for (int16_t s : Expected(0, 8192)) Put16(start, static_cast<uint16_t>(s));
  EXPECT_EQ(start, Contents(stream_->GetBuffer(0)));
}

TEST_F(StreamingTest, AFailedReadGivesTheLockBack) {
  Create(StoreWave("fail.wav", 20000));
  ASSERT_EQ(DS_OK, stream_->Play(0, DSBPLAY_LOOPING));
  sound_test::MixFrames(2048);
  platform::testing::FailCall("mmioGetInfo", MMIOERR_CANNOTREAD);
  // One full block has played and is due. The read fails while the buffer is locked for the
  // refill, so the error path has to unlock it.
  EXPECT_EQ(E_FAIL, stream_->HandleStreamNotification(FALSE));
  EXPECT_TRUE(Traced("Read", "E_FAIL"));
  EXPECT_EQ(0, platform::testing::HeldSoundBufferLocks());
}

}  // namespace
