// Sound output as the platform sees it: something that plays what a source
// mixes. One interface; the machine's sound device through SDL2, and a manual
// clock for tests that mixes only when told.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::backend {

// What an output plays: the mixer.
class AudioSource {
 public:
  virtual ~AudioSource() = default;
  // Mixes `frames` frames of interleaved stereo float into `out` (which it
  // overwrites) and returns the rate it mixed them at.
  virtual int Render(float* out, int frames) = 0;
};

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // Opens the output and starts pulling from `source`; false, with the
  // reason, when there is nothing to play on.
  virtual bool Start(AudioSource* source, std::string* error) = 0;
  // Once this returns, `source` is not called again.
  virtual void Stop() = 0;
};

// The output for the next sound device opened: the manual clock when the
// testing layer chose it, SDL2 audio otherwise (SDL_AUDIODRIVER picks the
// driver).
std::unique_ptr<AudioOutput> CreateAudioOutput();

// ---- the manual clock (testing layer) ----------------------------------------
void UseManualAudio(bool manual);
// Mixes `frames` frames on the open manual output now and keeps them; false
// when no manual output is open.
bool AdvanceManualAudio(int frames);
// What the manual output mixed, interleaved stereo, and the rate of its last
// part.
std::vector<float> ManualAudioCapture();
int ManualAudioRate();
void ClearManualAudioCapture();

}  // namespace platform::backend
