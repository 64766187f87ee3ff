// The machine's sound device through SDL2: interleaved stereo float at
// 48 kHz, which SDL converts to whatever the device takes. The mix is
// converted to that rate when it is made at another.
#pragma once

#include <memory>
#include <vector>

#include "backend/audio_output.h"
#include "backend/pcm_converter.h"

namespace platform::backend {

class SdlAudio : public AudioOutput {
 public:
  ~SdlAudio() override;
  bool Start(AudioSource* source, std::string* error) override;
  void Stop() override;

 private:
  static void Callback(void* self, unsigned char* stream, int bytes);
  void Fill(float* out, int frames);

  AudioSource* source_ = nullptr;
  unsigned device_ = 0;
  bool started_ = false;
  int device_rate_ = 0;
  // The mix at its own rate on its way to the device's.
  std::unique_ptr<PcmConverter> converter_;
  int converter_rate_ = 0;
  std::vector<float> chunk_;
};

}  // namespace platform::backend
