#include "backend/sdl_audio.h"

#include <SDL.h>

#include <cstring>

namespace platform::backend {
namespace {

constexpr int kDeviceRate = 48000;
constexpr int kDeviceFrames = 1024;
// The mix is made in parts of this many frames while it is converted.
constexpr int kChunkFrames = 512;

}  // namespace

SdlAudio::~SdlAudio() { Stop(); }

bool SdlAudio::Start(AudioSource* source, std::string* error) {
  // Ctrl+C and SIGTERM are the platform's own (video.h), also when sound
  // starts before any window: starting audio starts SDL's events, whose
  // signal handlers would turn them into a quit event that nothing reads.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    *error = SDL_GetError();
    return false;
  }
  SDL_AudioSpec want, have;
  SDL_zero(want);
  want.freq = kDeviceRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = kDeviceFrames;
  want.callback = &SdlAudio::Callback;
  want.userdata = this;
  source_ = source;
  // No changes allowed: SDL converts our format to the device's itself.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    *error = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  device_rate_ = have.freq;
  chunk_.resize(kChunkFrames * 2);
  started_ = true;
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlAudio::Stop() {
  if (!started_) return;
  started_ = false;
  SDL_CloseAudioDevice(device_);  // waits for a running callback
  device_ = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::Callback(void* self, unsigned char* stream, int bytes) {
  static_cast<SdlAudio*>(self)->Fill(reinterpret_cast<float*>(stream),
                                     bytes / static_cast<int>(2 * sizeof(float)));
}

void SdlAudio::Fill(float* out, int frames) {
  // The mix goes through the converter, which at the device's own rate is a
  // plain queue: what does not fit now is played at the next call.
  int done = 0;
  while (done < frames) {
    if (converter_) done += converter_->Get(out + 2 * done, frames - done);
    if (done == frames) break;
    int rate = source_->Render(chunk_.data(), kChunkFrames);
    if (!converter_ || converter_rate_ != rate) {
      converter_ = PcmConverter::Create(PcmConverter::kF32, 2, rate, device_rate_);
      converter_rate_ = rate;
      if (!converter_) break;
    }
    converter_->Put(chunk_.data(), static_cast<int>(sizeof(float)) * 2 * kChunkFrames);
  }
  if (done < frames) std::memset(out + 2 * done, 0, sizeof(float) * 2 * (frames - done));
}

}  // namespace platform::backend
