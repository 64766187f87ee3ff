// Wave data as the sound classes take it from outside, on the manual audio
// clock:
//   - the bytes as a file: WaveFile opens and reads it (every sample read
//     must be the file's own bytes, at the "data" chunk), a Sound is made of
//     it and played, and a StreamingSound streams it (both looped when the
//     input's length is odd);
//   - the bytes as a caller's block: its first bytes are taken as the
//     WAVEFORMATEX (with as many extra bytes as follow) and the rest as the
//     samples of a Sound made from memory and played.
// Afterwards no buffer and no buffer lock may be left.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "audio/sound_manager.h"
#include "fuzz_support.h"
#include "testing/install.h"
#include "testing/testing.h"

namespace {

SoundManager* g_manager = nullptr;
std::string g_path;

HWND Window() { return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1000)); }

void ReadTheFile(const uint8_t* data, size_t size) {
  WaveFile wave;
  if (FAILED(wave.Open(g_path.c_str(), nullptr, WAVEFILE_READ))) return;
  if (wave.GetSize() > size) std::abort();
  std::vector<uint8_t> samples(wave.GetSize() + 16);
  DWORD read = 0;
  if (FAILED(wave.Read(samples.data(), static_cast<DWORD>(samples.size()), &read))) return;
  size_t at = wave.m_ckData.dwDataOffset;
  if (read != wave.GetSize() || at + read > size || std::memcmp(data + at, samples.data(), read) != 0)
    std::abort();
}

void PlayTheFile(bool looped) {
  Sound* sound = nullptr;
  if (SUCCEEDED(g_manager->CreateFromFile(&sound, g_path.c_str(), DSBCAPS_CTRLFREQUENCY, GUID_NULL, 2))) {
    sound->Play(0, 0);
    sound->Play(0, looped ? DSBPLAY_LOOPING : 0);
    platform::testing::AdvanceAudio(300);
    delete sound;
  }
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  StreamingSound* stream = nullptr;
  if (SUCCEEDED(g_manager->CreateStreamingFromFile(&stream, g_path.c_str(), 0, GUID_NULL, 4, 512, event))) {
    stream->Play(0, DSBPLAY_LOOPING);
    for (int i = 0; i < 12; ++i) {
      platform::testing::AdvanceAudio(128);
      if (WaitForSingleObject(event, 0) == WAIT_OBJECT_0) stream->HandleStreamNotification(looped);
    }
    stream->Reset();
    delete stream;
  }
  CloseHandle(event);
}

void PlayTheBlock(const uint8_t* data, size_t size) {
  if (size < sizeof(WAVEFORMATEX)) return;
  WAVEFORMATEX head;
  std::memcpy(&head, data, sizeof head);
  size_t format_bytes = sizeof head + std::min<size_t>(head.cbSize, size - sizeof head);
  std::vector<uint8_t> format(data, data + format_bytes);
  reinterpret_cast<WAVEFORMATEX*>(format.data())->cbSize = static_cast<WORD>(format_bytes - sizeof head);
  std::vector<uint8_t> samples(data + format_bytes, data + size);
  Sound* sound = nullptr;
  if (SUCCEEDED(g_manager->CreateFromMemory(&sound, samples.empty() ? format.data() : samples.data(),
                                            static_cast<ULONG>(samples.size()),
                                            reinterpret_cast<WAVEFORMATEX*>(format.data()), 0, GUID_NULL, 1))) {
    sound->Play(0, DSBPLAY_LOOPING);
    platform::testing::AdvanceAudio(300);
    delete sound;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vantrell_fuzz::RunHeadless();
  platform::testing::InstallMessageBoxes();  // the traces' boxes are recorded, not shown
  platform::testing::UseManualAudioClock();
  platform::testing::CaptureDebugOutput();
  char dir[] = "/tmp/vantrell-wave-fuzz-XXXXXX";
  if (!mkdtemp(dir)) std::abort();
  g_path = std::string(dir) + "/in.wav";
  g_manager = new SoundManager;
  if (FAILED(g_manager->Initialize(Window(), DSSCL_PRIORITY, 2, 22050, 16))) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::ofstream(g_path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  ReadTheFile(data, size);
  PlayTheFile(size & 1);
  PlayTheBlock(data, size);
  if (platform::testing::LiveSoundBuffers() != 0 || platform::testing::HeldSoundBufferLocks() != 0)
    std::abort();
  platform::testing::ClearDebugOutput();
  platform::testing::ClearMessageBoxLog();
  platform::testing::ClearMixedAudio();
  return 0;
}
