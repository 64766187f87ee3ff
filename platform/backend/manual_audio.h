// The testing layer's sound output: nothing is played; the mix advances only
// when a test asks, on the test's thread, and what it mixed is kept.
#pragma once

#include <vector>

#include "backend/audio_output.h"

namespace platform::backend {

class ManualAudio : public AudioOutput {
 public:
  ~ManualAudio() override;
  bool Start(AudioSource* source, std::string* error) override;
  void Stop() override;

  void Advance(int frames);
};

}  // namespace platform::backend
