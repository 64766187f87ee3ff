/*
 * Feeds samples through an SDL audio stream that yields stereo float at the output rate. Input is
 * counted in bytes and output in frames, so the two sides never share a unit.
 */
#include "backend/pcm_converter.h"

#include <SDL.h>

namespace platform::backend {
namespace {

SDL_AudioStream* Stream(void* s) { return static_cast<SDL_AudioStream*>(s); }

// With 4-byte floats this is 8, so 4096 bytes ready are 512 frames.
constexpr int kFrameBytes = 2 * sizeof(float);

}  // namespace

std::unique_ptr<PcmConverter> PcmConverter::Create(Type type, int channels, int rate,
                                                   int out_rate) {
  SDL_AudioFormat format = type == kU8 ? AUDIO_U8 : type == kS16 ? AUDIO_S16LSB : AUDIO_F32SYS;
  SDL_AudioStream* stream =
      SDL_NewAudioStream(format, static_cast<Uint8>(channels), rate, AUDIO_F32SYS, 2, out_rate);
  if (!stream) return nullptr;
  return std::unique_ptr<PcmConverter>(new PcmConverter(stream));
}

PcmConverter::~PcmConverter() { SDL_FreeAudioStream(Stream(stream_)); }

bool PcmConverter::Put(const void* samples, int bytes) {
  // A size of zero or less succeeds without reaching SDL.
  return bytes <= 0 || SDL_AudioStreamPut(Stream(stream_), samples, bytes) == 0;
}

int PcmConverter::Available() const { return SDL_AudioStreamAvailable(Stream(stream_)) / kFrameBytes; }

int PcmConverter::Get(float* out, int frames) {
  int got = SDL_AudioStreamGet(Stream(stream_), out, frames * kFrameBytes);
  // SDL's -1 for failure becomes 0, the same as an empty stream.
  return got > 0 ? got / kFrameBytes : 0;
}

void PcmConverter::Flush() { SDL_AudioStreamFlush(Stream(stream_)); }

}  // namespace platform::backend
