// The mixer on the manual clock: samples, controls, positions, ends, loops
// and notifications, duplicates sharing memory, and pull voices.
#include <cmath>
#include <memory>

#include "dsound/pull_voice.h"
#include "sound_fixture.h"

namespace {

using sound_test::ManualSound;
using sound_test::Pcm;
using sound_test::Samples16;

TEST_F(ManualSound, PlaysEachLayoutSampleForSampleAndStopsAtItsEnd) {
  SetMixFormat(2, 22050);
  struct Case {
    WORD channels, bits;
    std::vector<uint8_t> bytes;
    std::vector<float> left, right;
  };
  const Case cases[] = {
      {1, 16, Samples16({1000, -2000, 32767}), {1000 / 32768.f, -2000 / 32768.f, 32767 / 32768.f}, {}},
      {2, 16, Samples16({100, -100, 200, -200}), {100 / 32768.f, 200 / 32768.f}, {-100 / 32768.f, -200 / 32768.f}},
      {1, 8, {0x80, 0xC0, 0x00, 0xFF, 0x90, 0x70, 0x81, 0x7F},
       {0.0f, 0.5f, -1.0f, 127 / 128.f, 16 / 128.f, -16 / 128.f, 1 / 128.f, -1 / 128.f}, {}},
      {2, 8, {0x40, 0xC0, 0x80, 0x80}, {-0.5f, 0.0f}, {0.5f, 0.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.channels << " channels, " << c.bits << " bits");
    IDirectSoundBuffer* b = MakeBuffer(Pcm(c.channels, 22050, c.bits), c.bytes);
    ASSERT_NE(nullptr, b);
    ASSERT_EQ(DS_OK, b->Play(0, 0, 0));
    EXPECT_EQ(DSBSTATUS_PLAYING, Status(b) & (DSBSTATUS_PLAYING | DSBSTATUS_LOOPING));
    size_t n = c.left.size();
    std::vector<float> out = Mix(static_cast<uint32_t>(n + 2));
    const std::vector<float>& right = c.right.empty() ? c.left : c.right;
    for (size_t i = 0; i < n; ++i) {
      EXPECT_FLOAT_EQ(c.left[i], out[2 * i]) << i;
      EXPECT_FLOAT_EQ(right[i], out[2 * i + 1]) << i;
    }
    // Then silence: the buffer stopped at its end, back at position 0.
    EXPECT_EQ(0.0f, out[2 * n]);
    EXPECT_EQ(0u, Status(b) & DSBSTATUS_PLAYING);
    EXPECT_EQ(0u, Position(b));
  }
}

TEST_F(ManualSound, VolumePanFrequencyAndAMonoMix) {
  SetMixFormat(2, 22050);
  const DWORD controls = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY;
  IDirectSoundBuffer* b = MakeBuffer(Pcm(1, 22050, 16), Samples16({16384, 16384, 16384, 16384}), controls);
  ASSERT_NE(nullptr, b);
  ASSERT_EQ(DS_OK, b->SetVolume(-600));  // 6 dB down: a gain of 10^-0.3
  ASSERT_EQ(DS_OK, b->SetPan(2000));     // the left side 20 dB further down
  ASSERT_EQ(DS_OK, b->Play(0, 0, DSBPLAY_LOOPING));
  std::vector<float> out = Mix(2);
  EXPECT_NEAR(0.5f * std::pow(10.0f, -0.3f) * 0.1f, out[0], 1e-6);
  EXPECT_NEAR(0.5f * std::pow(10.0f, -0.3f), out[1], 1e-6);

  // Half the mix rate: every other output frame lies halfway between two
  // source frames.
  IDirectSoundBuffer* ramp = MakeBuffer(Pcm(1, 22050, 16), Samples16({0, 3276, 6552, 9828}), controls);
  ASSERT_NE(nullptr, ramp);
  ASSERT_EQ(DS_OK, b->Stop());
  ASSERT_EQ(DS_OK, ramp->SetFrequency(11025));
  ASSERT_EQ(DS_OK, ramp->Play(0, 0, 0));
  out = Mix(6);
  const float expected[] = {0, 1638, 3276, 4914, 6552, 8190};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(expected[i] / 32768.f, out[2 * i], 1e-6) << i;

  // The same for a stereo buffer, over enough frames for the mixer's runs of
  // four: left rising, right falling.
  std::vector<int16_t> pairs;
  for (int k = 0; k < 9; ++k) {
    pairs.push_back(static_cast<int16_t>(1000 * k));
    pairs.push_back(static_cast<int16_t>(-1000 * k));
  }
  ASSERT_EQ(DS_OK, ramp->Stop());
  IDirectSoundBuffer* stereo = MakeBuffer(Pcm(2, 22050, 16), Samples16(pairs), DSBCAPS_CTRLFREQUENCY);
  ASSERT_EQ(DS_OK, stereo->SetFrequency(11025));
  ASSERT_EQ(DS_OK, stereo->Play(0, 0, 0));
  out = Mix(16);
  for (int i = 0; i < 16; ++i) {
    EXPECT_NEAR(500.0f * i / 32768.f, out[2 * i], 1e-6) << i;
    EXPECT_NEAR(-500.0f * i / 32768.f, out[2 * i + 1], 1e-6) << i;
  }
  ASSERT_EQ(DS_OK, stereo->Stop());

  // A mono primary format plays the average of both sides on each.
  SetMixFormat(1, 22050);
  ASSERT_EQ(DS_OK, b->Play(0, 0, DSBPLAY_LOOPING));
  ASSERT_EQ(DS_OK, ramp->Stop());
  out = Mix(1);
  EXPECT_FLOAT_EQ(out[0], out[1]);
  EXPECT_NEAR(0.5f * std::pow(10.0f, -0.3f) * 0.55f, out[0], 1e-6);

  // Controls a buffer was not made with are unavailable.
  IDirectSoundBuffer* plain = MakeBuffer(Pcm(1, 22050, 16), Samples16({0, 0}));
  EXPECT_EQ(DSERR_CONTROLUNAVAIL, plain->SetVolume(-100));
  EXPECT_EQ(DSERR_CONTROLUNAVAIL, plain->SetPan(0));
  EXPECT_EQ(DSERR_CONTROLUNAVAIL, plain->SetFrequency(8000));
  EXPECT_EQ(DSERR_INVALIDPARAM, b->SetVolume(1));
  EXPECT_EQ(DSERR_INVALIDPARAM, b->SetFrequency(50));
}

TEST_F(ManualSound, NotificationsFollowThePlayCursorAroundTheBuffer) {
  SetMixFormat(2, 22050);
  // 4 blocks of 8 frames, 16-bit mono: the last byte of each block.
  IDirectSoundBuffer* b =
      MakeBuffer(Pcm(1, 22050, 16), std::vector<uint8_t>(64, 0), DSBCAPS_CTRLPOSITIONNOTIFY);
  ASSERT_NE(nullptr, b);
  IDirectSoundNotify* notify = nullptr;
  ASSERT_EQ(S_OK, b->QueryInterface(IID_IDirectSoundNotify, reinterpret_cast<void**>(&notify)));
  HANDLE events[5];
  DSBPOSITIONNOTIFY positions[5];
  for (int i = 0; i < 5; ++i) {
    events[i] = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    positions[i] = {i < 4 ? static_cast<DWORD>(16 * i + 15) : DSBPN_OFFSETSTOP, events[i]};
  }
  ASSERT_EQ(DS_OK, notify->SetNotificationPositions(5, positions));
  auto signalled = [&](int i) { return WaitForSingleObject(events[i], 0) == WAIT_OBJECT_0; };

  ASSERT_EQ(DS_OK, b->Play(0, 0, DSBPLAY_LOOPING));
  EXPECT_EQ(DSERR_INVALIDCALL, notify->SetNotificationPositions(0, nullptr));  // while playing
  Mix(7);
  EXPECT_FALSE(signalled(0));  // the cursor is on the block's last frame, not past it
  Mix(1);
  EXPECT_TRUE(signalled(0));
  EXPECT_EQ(16u, Position(b));
  Mix(20);  // to frame 28: past blocks 1 and 2
  EXPECT_TRUE(signalled(1));
  EXPECT_TRUE(signalled(2));
  EXPECT_FALSE(signalled(3));
  Mix(8);  // around the end, to frame 4
  EXPECT_TRUE(signalled(3));
  EXPECT_FALSE(signalled(0));
  EXPECT_EQ(8u, Position(b));
  EXPECT_EQ(DSBSTATUS_PLAYING | DSBSTATUS_LOOPING, Status(b) & (DSBSTATUS_PLAYING | DSBSTATUS_LOOPING));

  // Stopping keeps the position and signals the stop event; so does the end
  // of a buffer played once.
  ASSERT_EQ(DS_OK, b->Stop());
  EXPECT_TRUE(signalled(4));
  EXPECT_EQ(8u, Position(b));
  ASSERT_EQ(DS_OK, b->Play(0, 0, 0));
  Mix(40);
  EXPECT_TRUE(signalled(3));
  EXPECT_TRUE(signalled(4));
  EXPECT_EQ(0u, Position(b));

  DSBPOSITIONNOTIFY past_end{64, events[0]};
  EXPECT_EQ(DSERR_INVALIDPARAM, notify->SetNotificationPositions(1, &past_end));
  std::vector<DSBPOSITIONNOTIFY> too_many(DSBNOTIFICATIONS_MAX + 1, positions[0]);
  EXPECT_EQ(DSERR_INVALIDPARAM,
            notify->SetNotificationPositions(static_cast<DWORD>(too_many.size()), too_many.data()));
  notify->Release();
  for (HANDLE e : events) CloseHandle(e);
  EXPECT_EQ(0, platform::testing::LiveEvents());
}

TEST_F(ManualSound, DuplicatesShareTheSamplesButNotThePlayState) {
  SetMixFormat(2, 22050);
  IDirectSoundBuffer* original = MakeBuffer(Pcm(1, 22050, 16), Samples16({0, 0, 0, 0}));
  IDirectSoundBuffer* copy = nullptr;
  ASSERT_EQ(DS_OK, ds_->DuplicateSoundBuffer(original, &copy));
  buffers_.push_back(copy);
  // Written through the original after the duplicate exists.
  Fill(original, Samples16({8192, 8192, 8192, 8192}));
  ASSERT_EQ(DS_OK, copy->Play(0, 0, 0));
  EXPECT_EQ(0u, Status(original) & DSBSTATUS_PLAYING);
  std::vector<float> out = Mix(2);
  EXPECT_FLOAT_EQ(0.25f, out[0]);
  ASSERT_EQ(DS_OK, original->Play(0, 0, 0));
  out = Mix(1);
  EXPECT_FLOAT_EQ(0.5f, out[0]);  // both sound
  EXPECT_EQ(6u, Position(copy));
  EXPECT_EQ(2u, Position(original));

  IDirectSoundBuffer* primary = nullptr;
  DSBUFFERDESC desc{sizeof desc, DSBCAPS_PRIMARYBUFFER, 0, 0, nullptr, GUID_NULL};
  ASSERT_EQ(DS_OK, ds_->CreateSoundBuffer(&desc, &primary, nullptr));
  IDirectSoundBuffer* none = nullptr;
  EXPECT_EQ(DSERR_INVALIDCALL, ds_->DuplicateSoundBuffer(primary, &none));
  EXPECT_EQ(nullptr, none);
  primary->Release();
}

TEST_F(ManualSound, LockWrapsAroundTheEnd) {
  IDirectSoundBuffer* b = MakeBuffer(Pcm(1, 22050, 16), std::vector<uint8_t>(100, 0));
  void *p1, *p2;
  DWORD n1, n2;
  ASSERT_EQ(DS_OK, b->Lock(80, 40, &p1, &n1, &p2, &n2, 0));
  EXPECT_EQ(20u, n1);
  EXPECT_EQ(20u, n2);
  EXPECT_EQ(static_cast<uint8_t*>(p1) - 80, static_cast<uint8_t*>(p2));
  EXPECT_EQ(1, platform::testing::HeldSoundBufferLocks());
  ASSERT_EQ(DS_OK, b->Unlock(p1, n1, p2, n2));
  ASSERT_EQ(DS_OK, b->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER));
  EXPECT_EQ(100u, n1);
  EXPECT_EQ(nullptr, p2);
  ASSERT_EQ(DS_OK, b->Unlock(p1, n1, nullptr, 0));
  EXPECT_EQ(DSERR_INVALIDPARAM, b->Lock(100, 1, &p1, &n1, &p2, &n2, 0));
  EXPECT_EQ(DSERR_INVALIDPARAM, b->Lock(0, 101, &p1, &n1, &p2, &n2, 0));
  EXPECT_EQ(DSERR_INVALIDPARAM, b->Unlock(p1, 200, nullptr, 0));
}

TEST_F(ManualSound, ABufferEndingInPartOfAFramePlaysOnlyItsWholeFrames) {
  SetMixFormat(2, 22050);
  // 7 bytes of 16-bit stereo: one whole frame and three bytes of another.
  IDirectSoundBuffer* b = MakeBuffer(Pcm(2, 22050, 16), {0x00, 0x20, 0x00, 0xE0, 1, 2, 3});
  ASSERT_NE(nullptr, b);
  for (DWORD looping : {0u, static_cast<DWORD>(DSBPLAY_LOOPING)}) {
    SCOPED_TRACE(looping);
    // A position in the part frame is the buffer's end, which is its start.
    ASSERT_EQ(DS_OK, b->SetCurrentPosition(5));
    EXPECT_EQ(0u, Position(b));
    ASSERT_EQ(DS_OK, b->Play(0, 0, looping));
    std::vector<float> out = Mix(2);
    EXPECT_FLOAT_EQ(0.25f, out[0]);
    EXPECT_FLOAT_EQ(-0.25f, out[1]);
    ASSERT_EQ(DS_OK, b->Stop());
  }
}

TEST_F(ManualSound, LostBuffersStopUntilRestored) {
  SetMixFormat(2, 22050);
  IDirectSoundBuffer* b = MakeBuffer(Pcm(1, 22050, 16), Samples16({8192, 8192}));
  ASSERT_EQ(DS_OK, b->Play(0, 0, DSBPLAY_LOOPING));
  platform::testing::LoseSoundBuffers();
  EXPECT_EQ(DSBSTATUS_BUFFERLOST, Status(b) & (DSBSTATUS_BUFFERLOST | DSBSTATUS_PLAYING));
  EXPECT_EQ(0.0f, Mix(1)[0]);
  void* p;
  DWORD n;
  EXPECT_EQ(DSERR_BUFFERLOST, b->Lock(0, 4, &p, &n, nullptr, nullptr, 0));
  EXPECT_EQ(DSERR_BUFFERLOST, b->Play(0, 0, 0));
  platform::testing::AnswerRestoreLost(2);
  EXPECT_EQ(DSERR_BUFFERLOST, b->Restore());
  EXPECT_EQ(DSERR_BUFFERLOST, b->Restore());
  EXPECT_EQ(DS_OK, b->Restore());
  EXPECT_EQ(0u, Status(b) & DSBSTATUS_BUFFERLOST);
  // Its memory came back empty.
  ASSERT_EQ(DS_OK, b->Play(0, 0, 0));
  EXPECT_EQ(0.0f, Mix(1)[0]);
  EXPECT_EQ(DS_OK, b->Restore());  // not lost: nothing to do
}

// A source of a fixed number of frames of one value.
class Constant : public platform::dsound::PullSource {
 public:
  Constant(platform::dsound::PcmFormat format, uint32_t frames, float value)
      : format_(format), left_(frames), value_(value) {}
  uint32_t Pull(void* out, uint32_t frames) override {
    ++calls;
    uint32_t n = frames < left_ ? frames : left_;
    for (uint32_t i = 0; i < n * static_cast<uint32_t>(format_.channels); ++i) {
      if (format_.type == platform::dsound::PcmType::kF32)
        static_cast<float*>(out)[i] = value_;
      else
        static_cast<int16_t*>(out)[i] = static_cast<int16_t>(value_ * 32768);
    }
    left_ -= n;
    return n;
  }
  int calls = 0;

 private:
  platform::dsound::PcmFormat format_;
  uint32_t left_;
  float value_;
};

TEST_F(ManualSound, PullVoicesMixWithTheBuffersOnTheSameClock) {
  using platform::dsound::PcmFormat;
  using platform::dsound::PcmType;
  using platform::dsound::PullVoice;
  SetMixFormat(2, 22050);
  EXPECT_EQ(22050, PullVoice::MixRate(ds_));
  IDirectSoundBuffer* b = MakeBuffer(Pcm(1, 22050, 16), Samples16({8192, 8192, 8192, 8192}));
  ASSERT_EQ(DS_OK, b->Play(0, 0, DSBPLAY_LOOPING));

  // At the mix format: mixed as it comes, ended after its last frame.
  PcmFormat direct{PcmType::kF32, 2, 22050};
  auto source = std::make_shared<Constant>(direct, 3, 0.125f);
  std::unique_ptr<PullVoice> voice;
  ASSERT_EQ(S_OK, PullVoice::Attach(ds_, direct, source, &voice));
  voice->SetVolume(-600);
  std::vector<float> out = Mix(4);
  EXPECT_NEAR(0.25f + 0.125f * std::pow(10.0f, -0.3f), out[0], 1e-6);
  EXPECT_NEAR(0.25f + 0.125f * std::pow(10.0f, -0.3f), out[5], 1e-6);
  EXPECT_FLOAT_EQ(0.25f, out[6]);
  EXPECT_TRUE(voice->Ended());
  int calls = source->calls;
  Mix(4);
  EXPECT_EQ(calls, source->calls);  // an ended source is not asked again
  voice.reset();

  // Another rate and layout goes through the converter: about the same
  // level, for about as long as the source lasts at the mix rate.
  ASSERT_EQ(DS_OK, b->Stop());
  PcmFormat other{PcmType::kS16, 1, 44100};
  auto converted = std::make_shared<Constant>(other, 4410, 0.5f);
  ASSERT_EQ(S_OK, PullVoice::Attach(ds_, other, converted, &voice));
  out = Mix(4000);
  EXPECT_NEAR(0.5f, out[2 * 1000], 0.01f);
  EXPECT_NEAR(0.5f, out[2 * 1000 + 1], 0.01f);
  EXPECT_NEAR(0.0f, out[2 * 3000], 0.01f);
  EXPECT_TRUE(voice->Ended());

  // Detached: never called again.
  auto endless = std::make_shared<Constant>(direct, 1u << 30, 0.1f);
  ASSERT_EQ(S_OK, PullVoice::Attach(ds_, direct, endless, &voice));
  Mix(10);
  voice->Detach();
  calls = endless->calls;
  EXPECT_EQ(0.0f, Mix(10)[0]);
  EXPECT_EQ(calls, endless->calls);
  EXPECT_EQ(1, endless.use_count());

  EXPECT_EQ(E_INVALIDARG, PullVoice::Attach(ds_, PcmFormat{PcmType::kF32, 0, 22050}, endless, &voice));
  EXPECT_EQ(E_INVALIDARG, PullVoice::Attach(nullptr, direct, endless, &voice));
}

}  // namespace
