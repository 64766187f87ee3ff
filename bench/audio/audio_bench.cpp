// The sound side's costs:
// - Mix/n: n playing 16-bit mono buffers at 22,050 Hz (with volume and pan)
//   mixed into the 48 kHz stereo mix on the manual clock. One iteration is
//   one second of sound, so the time per iteration is the CPU time per
//   second of audio.
// - WaveFileRead beside Fread: a 50 MB WAVE file read in 64 KiB pieces
//   through WaveFile, and the same file through plain fread. Run them with
//   --benchmark_repetitions and --benchmark_enable_random_interleaving to
//   compare the two in the same run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio/wave_file.h"
#include "platform/dsound.h"
#include "testing/testing.h"

namespace {

constexpr int kMixRate = 48000;
constexpr DWORD kSoundRate = 22050;

WAVEFORMATEX Pcm(WORD channels, DWORD rate) {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = channels;
  f.nSamplesPerSec = rate;
  f.wBitsPerSample = 16;
  f.nBlockAlign = static_cast<WORD>(2 * channels);
  f.nAvgBytesPerSec = rate * f.nBlockAlign;
  return f;
}

void Mix(benchmark::State& state) {
  platform::testing::UseManualAudioClock();
  IDirectSound8* ds = nullptr;
  if (FAILED(DirectSoundCreate8(nullptr, &ds, nullptr))) {
    state.SkipWithError("no DirectSound");
    return;
  }
  ds->SetCooperativeLevel(reinterpret_cast<HWND>(static_cast<uintptr_t>(1)), DSSCL_PRIORITY);
  DSBUFFERDESC primary_desc{sizeof primary_desc, DSBCAPS_PRIMARYBUFFER, 0, 0, nullptr, GUID_NULL};
  IDirectSoundBuffer* primary = nullptr;
  ds->CreateSoundBuffer(&primary_desc, &primary, nullptr);
  WAVEFORMATEX mix = Pcm(2, kMixRate);
  primary->SetFormat(&mix);
  primary->Release();

  // A second of noise in each buffer, each at its own volume and pan.
  std::vector<IDirectSoundBuffer*> buffers;
  WAVEFORMATEX f = Pcm(1, kSoundRate);
  uint32_t x = 1;
  for (int i = 0; i < state.range(0); ++i) {
    DSBUFFERDESC desc{sizeof desc, DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY,
                      kSoundRate * 2, 0, &f, GUID_NULL};
    IDirectSoundBuffer* b = nullptr;
    ds->CreateSoundBuffer(&desc, &b, nullptr);
    void* p;
    DWORD n;
    b->Lock(0, 0, &p, &n, nullptr, nullptr, DSBLOCK_ENTIREBUFFER);
    auto* s = static_cast<int16_t*>(p);
    for (DWORD k = 0; k < n / 2; ++k) s[k] = static_cast<int16_t>((x = x * 1664525u + 1013904223u) >> 20);
    b->Unlock(p, n, nullptr, 0);
    b->SetVolume(-100 * (i % 10));
    b->SetPan(-5000 + 1000 * (i % 11));
    b->SetCurrentPosition(static_cast<DWORD>(i * 974 % (kSoundRate * 2)) & ~1u);
    b->Play(0, 0, DSBPLAY_LOOPING);
    buffers.push_back(b);
  }
  for (auto _ : state) {
    platform::testing::AdvanceAudio(kMixRate);
    platform::testing::ClearMixedAudio();
  }
  for (IDirectSoundBuffer* b : buffers) b->Release();
  ds->Release();
  state.counters["buffers"] = static_cast<double>(state.range(0));
}
BENCHMARK(Mix)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

constexpr size_t kWaveBytes = 50'000'000;
constexpr size_t kPiece = 64 * 1024;

// The 50 MB file, written once per run.
const std::string& BigWave() {
  static std::string path;
  if (path.empty()) {
    path = (std::filesystem::temp_directory_path() / ("vantrell-bench-" + std::to_string(getpid()) + ".wav"))
               .string();
    std::vector<uint8_t> header(44);
    auto put = [&](size_t at, uint32_t v, int bytes) {
      for (int i = 0; i < bytes; ++i) header[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    std::memcpy(&header[0], "RIFF", 4);
    put(4, static_cast<uint32_t>(36 + kWaveBytes), 4);
    std::memcpy(&header[8], "WAVEfmt ", 8);
    put(16, 16, 4);
    put(20, 1, 2);
    put(22, 2, 2);
    put(24, 44100, 4);
    put(28, 44100 * 4, 4);
    put(32, 4, 2);
    put(34, 16, 2);
    std::memcpy(&header[36], "data", 4);
    put(40, static_cast<uint32_t>(kWaveBytes), 4);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(header.data()), 44);
    std::vector<char> block(1 << 20);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 31 + (i >> 9));
    for (size_t done = 0; done < kWaveBytes; done += block.size())
      out.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), kWaveBytes - done)));
    std::atexit([] { std::filesystem::remove(path); });
  }
  return path;
}

void WaveFileRead(benchmark::State& state) {
  const std::string& path = BigWave();
  std::vector<BYTE> piece(kPiece);
  size_t total = 0;
  for (auto _ : state) {
    WaveFile wave;
    if (FAILED(wave.Open(path.c_str(), nullptr, WAVEFILE_READ))) {
      state.SkipWithError("open failed");
      break;
    }
    DWORD n = 0;
    do {
      wave.Read(piece.data(), kPiece, &n);
      total += n;
    } while (n > 0);
    benchmark::DoNotOptimize(piece.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(total));
}
BENCHMARK(WaveFileRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void Fread(benchmark::State& state) {
  const std::string& path = BigWave();
  std::vector<char> piece(kPiece);
  size_t total = 0;
  for (auto _ : state) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
      state.SkipWithError("open failed");
      break;
    }
    size_t n;
    while ((n = std::fread(piece.data(), 1, kPiece, f)) > 0) total += n;
    std::fclose(f);
    benchmark::DoNotOptimize(piece.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(total));
}
BENCHMARK(Fread)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
