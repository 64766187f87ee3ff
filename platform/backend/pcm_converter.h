// Sample format and rate conversion (SDL's own converter): from any of the
// PCM layouts the platform plays to interleaved stereo float at a given rate.
#pragma once

#include <memory>

namespace platform::backend {

class PcmConverter {
 public:
  enum Type { kU8, kS16, kF32 };

  // NULL when the conversion cannot be made (a rate or channel count SDL
  // refuses).
  static std::unique_ptr<PcmConverter> Create(Type type, int channels, int rate, int out_rate);
  ~PcmConverter();

  PcmConverter(const PcmConverter&) = delete;
  PcmConverter& operator=(const PcmConverter&) = delete;

  bool Put(const void* samples, int bytes);
  // Frames of stereo float ready to take.
  int Available() const;
  // Takes up to `frames` frames; returns how many it took.
  int Get(float* out, int frames);
  // No more input: what is held back for the filter comes out too.
  void Flush();

 private:
  explicit PcmConverter(void* stream) : stream_(stream) {}
  void* stream_;
};

}  // namespace platform::backend
