// The DirectSound objects: what a buffer description may ask for, the
// primary buffer and its listener, the 3D interfaces, and the sound device
// behind DirectSoundCreate8 (none, and SDL's file driver).
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "scoped_env.h"
#include "sound_fixture.h"
#include "temp_folder.h"

namespace {

using sound_test::ManualSound;
using sound_test::Pcm;

// Checks the DirectSound objects in two settings. The ManualSound tests use the fixture's ds_ for
// descriptions, the primary buffer, 3D interfaces and planned failures. The SoundDevice tests go
// through SDL instead: they set its environment variables first, then call DirectSoundCreate8,
// because the choice of driver and output file has to be in place when the device is opened. Many
// failure checks start an output pointer at 1, so that finding null afterwards proves the call
// cleared it.
TEST_F(ManualSound, BufferDescriptionsAreCheckedAsTheyAre) {
  WAVEFORMATEX mono = Pcm(1, 22050, 16), stereo = Pcm(2, 44100, 16);
  // Each copy breaks one thing. 16-bit mono needs a block of 2 bytes, so 3 contradicts the other
  // fields, and the float format changes only the tag.
  WAVEFORMATEX odd_align = mono, float_format = mono, wide = Pcm(6, 44100, 16);
  odd_align.nBlockAlign = 3;
  float_format.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
  struct Case {
    const char* what;
    DWORD flags, bytes;
    WAVEFORMATEX* format;
    GUID algorithm;
    HRESULT expected;
  };
  // The effects rows turn on duration: 22050 Hz in 16-bit mono is 44100 bytes a second, so 4410
  // bytes last 100 ms and 6615 last 150 ms, the shortest accepted here. A 3D buffer must be mono
  // and cannot also have pan, and an algorithm is accepted only together with 3D.
  const Case cases[] = {
      {"plain", DSBCAPS_CTRLVOLUME | DSBCAPS_STATIC, 4096, &stereo, GUID_NULL, DS_OK},
      {"no format", 0, 4096, nullptr, GUID_NULL, DSERR_INVALIDPARAM},
      {"inconsistent format", 0, 4096, &odd_align, GUID_NULL, DSERR_BADFORMAT},
      {"float samples", 0, 4096, &float_format, GUID_NULL, DSERR_BADFORMAT},
      {"six channels", 0, 4096, &wide, GUID_NULL, DSERR_BADFORMAT},
      {"too small", 0, 3, &mono, GUID_NULL, DSERR_INVALIDPARAM},
      {"too large", 0, DSBSIZE_MAX + 1, &mono, GUID_NULL, DSERR_INVALIDPARAM},
      {"3D mono", DSBCAPS_CTRL3D, 4096, &mono, DS3DALG_NO_VIRTUALIZATION, DS_OK},
      {"3D virtualised", DSBCAPS_CTRL3D, 4096, &mono, DS3DALG_HRTF_FULL, DS_NO_VIRTUALIZATION},
      {"3D stereo", DSBCAPS_CTRL3D, 4096, &stereo, GUID_NULL, DSERR_INVALIDPARAM},
      {"3D with pan", DSBCAPS_CTRL3D | DSBCAPS_CTRLPAN, 4096, &mono, GUID_NULL, DSERR_INVALIDPARAM},
      {"algorithm without 3D", 0, 4096, &mono, DS3DALG_HRTF_LIGHT, DSERR_INVALIDPARAM},
      {"effects, 100 ms", DSBCAPS_CTRLFX, 4410, &mono, GUID_NULL, DSERR_BUFFERTOOSMALL},
      {"effects, 150 ms", DSBCAPS_CTRLFX, 6615, &mono, GUID_NULL, DS_OK},
      {"hardware and software", DSBCAPS_LOCHARDWARE | DSBCAPS_LOCSOFTWARE, 4096, &mono, GUID_NULL,
       DSERR_INVALIDPARAM},
      {"primary with a size", DSBCAPS_PRIMARYBUFFER, 4096, nullptr, GUID_NULL, DSERR_INVALIDPARAM},
      {"primary with a format", DSBCAPS_PRIMARYBUFFER, 0, &mono, GUID_NULL, DSERR_INVALIDPARAM},
  };
  for (const Case& c : cases) {
    DSBUFFERDESC desc{sizeof desc, c.flags, c.bytes, 0, c.format, c.algorithm};
    IDirectSoundBuffer* b = reinterpret_cast<IDirectSoundBuffer*>(1);
    EXPECT_EQ(c.expected, ds_->CreateSoundBuffer(&desc, &b, nullptr)) << c.what;
    // Tests for success rather than for DS_OK, because DS_NO_VIRTUALIZATION is a success code that
    // still comes with a buffer.
    EXPECT_EQ(SUCCEEDED(c.expected), b != nullptr) << c.what;
    if (b) b->Release();
  }
  EXPECT_EQ(0, platform::testing::LiveSoundBuffers());
}

// The same primary buffer is refused at the normal level and accepted after the level is raised,
// so the level that counts is the one at the time of SetFormat, not the one the buffer was created
// under.
TEST_F(ManualSound, PrimaryFormatNeedsThePriorityLevelAndSetsTheMix) {
  DSBUFFERDESC desc{sizeof desc, DSBCAPS_PRIMARYBUFFER, 0, 0, nullptr, GUID_NULL};
  IDirectSoundBuffer* primary = nullptr;
  ASSERT_EQ(DS_OK, ds_->SetCooperativeLevel(sound_test::TestWindow(), DSSCL_NORMAL));
  ASSERT_EQ(DS_OK, ds_->CreateSoundBuffer(&desc, &primary, nullptr));
  WAVEFORMATEX f = Pcm(2, 22050, 16);
  EXPECT_EQ(DSERR_PRIOLEVELNEEDED, primary->SetFormat(&f));
  ASSERT_EQ(DS_OK, ds_->SetCooperativeLevel(sound_test::TestWindow(), DSSCL_PRIORITY));
  EXPECT_EQ(DS_OK, primary->SetFormat(&f));
  EXPECT_EQ(22050, platform::testing::AudioMixRate());
  WAVEFORMATEX read{};
  EXPECT_EQ(DS_OK, primary->GetFormat(&read, sizeof read, nullptr));
  EXPECT_EQ(0, std::memcmp(&f, &read, sizeof f));
  // Two channels of 16 bits need a block of 4 bytes, so 1 is inconsistent.
  f.nBlockAlign = 1;
  EXPECT_EQ(DSERR_BADFORMAT, primary->SetFormat(&f));
  // Without DSBCAPS_CTRL3D the primary buffer has no listener.
  IDirectSound3DListener* listener = nullptr;
  EXPECT_EQ(E_NOINTERFACE,
            primary->QueryInterface(IID_IDirectSound3DListener, reinterpret_cast<void**>(&listener)));
  primary->Release();

  EXPECT_EQ(DSERR_INVALIDPARAM, ds_->SetCooperativeLevel(nullptr, DSSCL_NORMAL));
  // 5 is beyond the four cooperative levels DirectSound defines.
  EXPECT_EQ(DSERR_INVALIDPARAM, ds_->SetCooperativeLevel(sound_test::TestWindow(), 5));
}

TEST_F(ManualSound, ThreeDimensionalParametersAreKept) {
  DSBUFFERDESC desc{sizeof desc, DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D, 0, 0, nullptr, GUID_NULL};
  IDirectSoundBuffer* primary = nullptr;
  ASSERT_EQ(DS_OK, ds_->CreateSoundBuffer(&desc, &primary, nullptr));
  IDirectSound3DListener* listener = nullptr;
  ASSERT_EQ(S_OK, primary->QueryInterface(IID_IDirectSound3DListener, reinterpret_cast<void**>(&listener)));
  // The listener holds its own reference, so it goes on working after the primary buffer's pointer
  // is released.
  primary->Release();
  EXPECT_EQ(DS_OK, listener->SetPosition(1, 2, 3, DS3D_IMMEDIATE));
  // DirectSound's rolloff factor goes from 0 to 10.
  EXPECT_EQ(DSERR_INVALIDPARAM, listener->SetRolloffFactor(11.0f, DS3D_IMMEDIATE));
  DS3DLISTENER l{};
  // The caller must fill in the size before the structure is passed.
  l.dwSize = sizeof l;
  ASSERT_EQ(DS_OK, listener->GetAllParameters(&l));
  EXPECT_EQ(3.0f, l.vPosition.z);
  EXPECT_EQ(DS3D_DEFAULTDOPPLERFACTOR, l.flDopplerFactor);
  listener->Release();

  WAVEFORMATEX mono = Pcm(1, 22050, 16);
  IDirectSoundBuffer* b = MakeBuffer(mono, std::vector<uint8_t>(64, 0), DSBCAPS_CTRL3D);
  IDirectSound3DBuffer* b3d = nullptr;
  ASSERT_EQ(S_OK, b->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&b3d)));
  // The mode is set as deferred, yet GetMode below reads it back with no commit in between.
  EXPECT_EQ(DS_OK, b3d->SetMode(DS3DMODE_HEADRELATIVE, DS3D_DEFERRED));
  // The inside cone angle may not be larger than the outside one, so 90 within 45 is refused.
  EXPECT_EQ(DSERR_INVALIDPARAM, b3d->SetConeAngles(90, 45, DS3D_IMMEDIATE));
  DWORD mode = 0;
  EXPECT_EQ(DS_OK, b3d->GetMode(&mode));
  EXPECT_EQ(static_cast<DWORD>(DS3DMODE_HEADRELATIVE), mode);
  b3d->Release();
  IDirectSoundNotify* notify = nullptr;
  // The buffer was made without DSBCAPS_CTRLPOSITIONNOTIFY, so it offers no notification
  // interface.
  EXPECT_EQ(E_NOINTERFACE, b->QueryInterface(IID_IDirectSoundNotify, reinterpret_cast<void**>(&notify)));
  IDirectSoundBuffer8* b8 = nullptr;
  ASSERT_EQ(S_OK, b->QueryInterface(IID_IDirectSoundBuffer8, reinterpret_cast<void**>(&b8)));
  b8->Release();
}

TEST_F(ManualSound, PlannedFailuresReachTheCaller) {
  // Lets one Play through, fails the next, and is then used up, which gives the success, failure
  // and success below.
  platform::testing::FailCall("Play", DSERR_INVALIDCALL, 1, 1);
  IDirectSoundBuffer* b = MakeBuffer(Pcm(1, 22050, 16), std::vector<uint8_t>(64, 0));
  EXPECT_EQ(DS_OK, b->Play(0, 0, 0));
  EXPECT_EQ(DSERR_INVALIDCALL, b->Play(0, 0, 0));
  EXPECT_EQ(DS_OK, b->Play(0, 0, 0));
  platform::testing::FailCall("DirectSoundCreate8", DSERR_NODRIVER);
  IDirectSound8* other = reinterpret_cast<IDirectSound8*>(1);
  EXPECT_EQ(DSERR_NODRIVER, DirectSoundCreate8(nullptr, &other, nullptr));
  EXPECT_EQ(nullptr, other);
}

// The sound device itself, through SDL: SDL_AUDIODRIVER names the driver.
class SoundDevice : public ::testing::Test {
 protected:
  // Leaves the manual clock for the real device path. Nothing is opened yet, so a test can still
  // choose its driver.
  void SetUp() override { platform::testing::UseAudioDevice(); }
};

TEST_F(SoundDevice, NoDriverWhenSdlCannotStartOrCannotOpen) {
  // Capturing starts before the failing calls so that the message looked for at the end is among
  // the output.
  platform::testing::CaptureDebugOutput();
  IDirectSound8* ds = reinterpret_cast<IDirectSound8*>(1);
  {
    ScopedEnv driver("SDL_AUDIODRIVER", "nosuch");
    EXPECT_EQ(DSERR_NODRIVER, DirectSoundCreate8(nullptr, &ds, nullptr));
    EXPECT_EQ(nullptr, ds);
  }
  // The file driver starts, but cannot open a file where there is no folder.
  ScopedEnv driver("SDL_AUDIODRIVER", "disk");
  // SDL itself starts this time, so the failure comes from the later step of opening the device.
  ScopedEnv file("SDL_DISKAUDIOFILE", "/nonexistent-folder/out.raw");
  EXPECT_EQ(DSERR_NODRIVER, DirectSoundCreate8(nullptr, &ds, nullptr));
  EXPECT_NE(std::string::npos, platform::testing::DebugOutput().find("DirectSoundCreate8: no sound device"));
  EXPECT_EQ(0, platform::testing::LiveDirectSoundObjects());
}

// Plays a buffer through SDL's disk driver and compares the file with the samples. Mix, buffer and
// device share one rate and layout, so nothing needs converting and the values can be compared
// exactly.
TEST_F(SoundDevice, WhatPlaysReachesTheDevice) {
  sound_test::TempFolder folder("dsound");
  std::string file = folder.Path("out.raw");
  ScopedEnv driver("SDL_AUDIODRIVER", "disk");
  ScopedEnv output("SDL_DISKAUDIOFILE", file.c_str());
  // Shortens the disk driver's wait between writes to 1 ms, instead of the time the audio would
  // take to play.
  ScopedEnv delay("SDL_DISKAUDIODELAY", "1");
  IDirectSound8* ds = nullptr;
  ASSERT_EQ(DS_OK, DirectSoundCreate8(nullptr, &ds, nullptr));
  // Setting the primary format below needs the priority level.
  ASSERT_EQ(DS_OK, ds->SetCooperativeLevel(sound_test::TestWindow(), DSSCL_PRIORITY));
  // The device's own rate: the samples reach it unchanged.
  DSBUFFERDESC primary_desc{sizeof primary_desc, DSBCAPS_PRIMARYBUFFER, 0, 0, nullptr, GUID_NULL};
  IDirectSoundBuffer* primary = nullptr;
  ASSERT_EQ(DS_OK, ds->CreateSoundBuffer(&primary_desc, &primary, nullptr));
  WAVEFORMATEX mix = Pcm(2, 48000, 16);
  ASSERT_EQ(DS_OK, primary->SetFormat(&mix));
  primary->Release();

  std::vector<int16_t> samples(2 * 2400);
  // 4800 values, 2400 stereo frames or 50 ms, all different and none of them 0, so lost, shifted
  // or swapped samples show and silence cannot pass for sound. From i = 4539 the sum passes 32767
  // and wraps: 32773 becomes -32763.
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(1000 + 7 * i);
  WAVEFORMATEX f = Pcm(2, 48000, 16);
  DSBUFFERDESC desc{sizeof desc, 0, static_cast<DWORD>(samples.size() * 2), 0, &f, GUID_NULL};
  IDirectSoundBuffer* b = nullptr;
  ASSERT_EQ(DS_OK, ds->CreateSoundBuffer(&desc, &b, nullptr));
  sound_test::FillBuffer(b, sound_test::Samples16(samples));
  ASSERT_EQ(DS_OK, b->Play(0, 0, 0));
  // SDL plays on its own time, so the test can only poll. The deadline keeps a stuck device from
  // hanging the run, and the check after the loop then fails.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  DWORD status = DSBSTATUS_PLAYING;
  while ((status & DSBSTATUS_PLAYING) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(DS_OK, b->GetStatus(&status));
  }
  EXPECT_EQ(0u, status & DSBSTATUS_PLAYING);
  b->Release();
  ds->Release();  // closes the device and its file

  // Read only after the release above, when the device has finished with the file.
  sound_test::ExpectWrittenBySdl(sound_test::TempFolder::Load(file), samples);
}

// An open sound device leaves Ctrl+C and SIGTERM to the program: nothing
// here reads the quit event that SDL's own handlers would turn them into,
// so a program with sound and no window could not be stopped.
TEST_F(SoundDevice, LeavesTheProgramsSignalsAlone) {
  // The dummy driver opens without sound hardware, so the device really is open when the handlers
  // are compared.
  ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  struct sigaction before_int {}, before_term {}, now {};
  // A null new action makes sigaction only read the current handler, so the test itself changes
  // nothing.
  ASSERT_EQ(0, sigaction(SIGINT, nullptr, &before_int));
  ASSERT_EQ(0, sigaction(SIGTERM, nullptr, &before_term));
  IDirectSound8* ds = nullptr;
  ASSERT_EQ(DS_OK, DirectSoundCreate8(nullptr, &ds, nullptr));
  ASSERT_EQ(0, sigaction(SIGINT, nullptr, &now));
  EXPECT_EQ(before_int.sa_handler, now.sa_handler);
  ASSERT_EQ(0, sigaction(SIGTERM, nullptr, &now));
  EXPECT_EQ(before_term.sa_handler, now.sa_handler);
  ds->Release();
}

}  // namespace
