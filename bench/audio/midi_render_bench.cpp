// Rendering MIDI: the 16-channel General MIDI piece through the synthesizer
// as the performance renders it for the mixer (stereo float at 48 kHz, in
// the mixer's blocks). Reports CPU time per second of music; the goal is
// under 5 % of one core (50 ms per second). The reference in the same run
// is the synthesizer rendering silence.
#include <benchmark/benchmark.h>

#include <ctime>
#include <vector>

#include "dmusic/content.h"
#include "dmusic/midi_file.h"
#include "dmusic/midi_renderer.h"
#include "testing/midi_file_builder.h"

namespace {

constexpr int kRate = 48000;
constexpr int kBlock = 1024;  // frames the mixer asks for at a time
constexpr double kSeconds = 8.0;

double CpuSeconds() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

std::shared_ptr<const platform::dmusic::SegmentContent> Piece(int channels) {
  std::vector<uint8_t> bytes = platform::testing::GeneralMidiPiece(channels, kSeconds);
  platform::dmusic::MidiSequence seq;
  if (FAILED(platform::dmusic::ReadMidiFile(bytes.data(), bytes.size(), &seq))) return nullptr;
  return platform::dmusic::MakeMidiContent(std::move(seq));
}

// One pass of the piece per iteration; `channels` 0 renders the same time
// with nothing playing.
void RenderPiece(benchmark::State& state) {
  const int channels = static_cast<int>(state.range(0));
  auto content = Piece(channels > 0 ? channels : 1);
  platform::dmusic::MidiRenderer renderer(kRate);
  if (!content || FAILED(renderer.Prepare())) {
    state.SkipWithError("no sound font");
    return;
  }
  const int64_t frames = static_cast<int64_t>(kSeconds * kRate);
  std::vector<float> block(2 * kBlock);
  double cpu = 0;
  for (auto _ : state) {
    if (channels > 0) renderer.Start(content, frames, 0, true);
    double start = CpuSeconds();
    for (int64_t done = 0; done < frames; done += kBlock) {
      std::fill(block.begin(), block.end(), 0.0f);
      renderer.Render(block.data(), kBlock);
    }
    cpu += CpuSeconds() - start;
    benchmark::DoNotOptimize(block.data());
  }
  state.counters["cpu_ms_per_s_of_music"] = cpu * 1000.0 / (kSeconds * static_cast<double>(state.iterations()));
}

BENCHMARK(RenderPiece)->Arg(0)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
