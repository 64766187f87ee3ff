// The performance over the sound layer: wave segments are secondary buffers
// of the one mixer, and the rendered MIDI is one pull voice of it, so both
// run on the mixer's clock (the sound device's, or the manual clock of
// tests).
#include "dmusic/sound_port.h"

#include <algorithm>
#include <cstring>

#include "dmusic/midi_renderer.h"
#include "dsound/pull_voice.h"
#include "platform/dsound.h"

namespace platform::dmusic {
namespace {

// The mixer pulls the renderer's frames. Called with the mixer locked: the
// renderer takes only its own lock and never calls the sound layer.
class RendererSource final : public dsound::PullSource {
 public:
  explicit RendererSource(std::shared_ptr<MidiRenderer> renderer) : renderer_(std::move(renderer)) {}
  uint32_t Pull(void* out, uint32_t frames) override {
    float* samples = static_cast<float*>(out);
    std::fill(samples, samples + 2 * size_t{frames}, 0.0f);
    renderer_->Render(samples, static_cast<int>(frames));
    return frames;
  }

 private:
  std::shared_ptr<MidiRenderer> renderer_;
};

class DirectSoundPort final : public SoundPort {
 public:
  explicit DirectSoundPort(IDirectSound8* sound) : sound_(sound) {}
  ~DirectSoundPort() override {
    Detach();
    sound_->Release();
  }

  void HandOutSound(IDirectSound** out) override {
    sound_->AddRef();
    *out = sound_;
  }

  int rate() const override {
    int rate = dsound::PullVoice::MixRate(sound_);
    return rate > 0 ? rate : 44100;
  }

  HRESULT MakeWaveBuffer(const WaveData& wave, DWORD copies, IDirectSoundBuffer** out) override {
    *out = nullptr;
    uint64_t bytes = uint64_t{wave.samples.size()} * copies;
    if (wave.samples.empty() || copies == 0 || bytes > DSBSIZE_MAX) return E_INVALIDARG;
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = wave.channels;
    format.nSamplesPerSec = wave.rate;
    format.wBitsPerSample = wave.bits;
    format.nBlockAlign = wave.BlockAlign();
    format.nAvgBytesPerSec = wave.rate * wave.BlockAlign();
    DSBUFFERDESC desc = {};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DSBCAPS_CTRLVOLUME | DSBCAPS_GLOBALFOCUS | DSBCAPS_GETCURRENTPOSITION2;
    desc.dwBufferBytes = static_cast<DWORD>(bytes);
    desc.lpwfxFormat = &format;
    IDirectSoundBuffer* buffer = nullptr;
    HRESULT hr = sound_->CreateSoundBuffer(&desc, &buffer, nullptr);
    if (FAILED(hr)) return hr;
    void* p1 = nullptr;
    void* p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    hr = buffer->Lock(0, desc.dwBufferBytes, &p1, &n1, &p2, &n2, 0);
    if (FAILED(hr)) {
      buffer->Release();
      return hr;
    }
    uint8_t* dst = static_cast<uint8_t*>(p1);
    for (DWORD i = 0; i < copies; ++i, dst += wave.samples.size())
      std::memcpy(dst, wave.samples.data(), wave.samples.size());
    buffer->Unlock(p1, n1, p2, n2);
    *out = buffer;
    return S_OK;
  }

  HRESULT Duplicate(IDirectSoundBuffer* original, IDirectSoundBuffer** out) override {
    return sound_->DuplicateSoundBuffer(original, out);
  }

  HRESULT PlayVoice(IDirectSoundBuffer* voice, bool looping, LONG volume) override {
    voice->SetVolume(volume);
    HRESULT hr = voice->SetCurrentPosition(0);
    if (FAILED(hr)) return hr;
    return voice->Play(0, 0, looping ? DSBPLAY_LOOPING : 0);
  }

  void SetVoiceVolume(IDirectSoundBuffer* voice, LONG volume) override { voice->SetVolume(volume); }

  bool VoicePlaying(IDirectSoundBuffer* voice) override {
    DWORD status = 0;
    return SUCCEEDED(voice->GetStatus(&status)) && (status & DSBSTATUS_PLAYING);
  }

  void StopVoice(IDirectSoundBuffer* voice) override { voice->Stop(); }
  void ReleaseBuffer(IDirectSoundBuffer* buffer) override { buffer->Release(); }

  HRESULT Attach(std::shared_ptr<MidiRenderer> renderer) override {
    Detach();
    dsound::PcmFormat format{dsound::PcmType::kF32, 2, renderer->rate()};
    return dsound::PullVoice::Attach(sound_, format, std::make_shared<RendererSource>(std::move(renderer)), &voice_);
  }

  void Detach() override { voice_.reset(); }

 private:
  IDirectSound8* sound_;
  std::unique_ptr<dsound::PullVoice> voice_;
};

}  // namespace

HRESULT SoundPort::Open(IDirectSound* given, HWND window, std::unique_ptr<SoundPort>* out) {
  IDirectSound8* sound = nullptr;
  HRESULT hr = given ? given->QueryInterface(IID_IDirectSound8, reinterpret_cast<void**>(&sound))
                     : DirectSoundCreate8(nullptr, &sound, nullptr);
  if (FAILED(hr)) return hr;
  // Without a window the performance shares the device at the normal level.
  if (window) {
    hr = sound->SetCooperativeLevel(window, DSSCL_PRIORITY);
    if (FAILED(hr)) {
      sound->Release();
      return hr;
    }
  }
  // The port owns the device from here; without a port it is given back.
  try {
    *out = std::make_unique<DirectSoundPort>(sound);
  } catch (...) {
    sound->Release();
    throw;
  }
  return S_OK;
}

}  // namespace platform::dmusic
