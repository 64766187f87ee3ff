// Pull voices: PCM that another platform family produces on demand (a
// software synthesizer, say) played through the same mixer as the sound
// buffers, on the same clock (the sound device's, or the testing layer's
// manual one).
//
//   class Synth : public platform::dsound::PullSource {
//     uint32_t Pull(void* out, uint32_t frames) override { ...; return frames; }
//   };
//   std::unique_ptr<platform::dsound::PullVoice> voice;
//   PcmFormat format{PcmType::kF32, 2, PullVoice::MixRate(ds)};
//   if (SUCCEEDED(PullVoice::Attach(ds, format, std::make_shared<Synth>(), &voice))) ...
//   voice->SetVolume(-600);  // 6 dB down
//   if (voice->Ended()) voice.reset();  // detaches
#pragma once

#include <cstdint>
#include <memory>

#include "platform/dsound.h"

namespace platform::dsound {

class Device;
struct PullEntry;

enum class PcmType { kU8, kS16, kF32 };

// Interleaved samples: unsigned 8-bit, signed 16-bit little-endian or 32-bit
// float, one or two channels, at any rate from 1,000 to 384,000 Hz.
struct PcmFormat {
  PcmType type = PcmType::kF32;
  int channels = 2;
  int rate = 48000;
};

class PullSource {
 public:
  virtual ~PullSource() = default;
  // Writes up to `frames` frames in the attached format to `out` and returns
  // how many it wrote. Fewer than `frames` ends the source: it is not called
  // again. Called while the mixer mixes (on the sound device's thread, or on
  // the thread that advances the manual clock) with the mixer locked, so it
  // must not call into DirectSound or wait on anything that does.
  virtual uint32_t Pull(void* out, uint32_t frames) = 0;
};

class PullVoice {
 public:
  // Attaches `source` to the mixer that `ds` plays through; it plays from the
  // next mixed frame on, at full volume. E_INVALIDARG for a null argument, a
  // format out of range or an object that is not this platform's.
  static HRESULT Attach(IDirectSound8* ds, const PcmFormat& format,
                        std::shared_ptr<PullSource> source, std::unique_ptr<PullVoice>* voice);
  // The rate the mixer of `ds` mixes at (the primary buffer's): a source that
  // produces at it is mixed without conversion. 0 for an object that is not
  // this platform's.
  static int MixRate(IDirectSound8* ds);

  ~PullVoice();  // detaches
  PullVoice(const PullVoice&) = delete;
  PullVoice& operator=(const PullVoice&) = delete;

  // Hundredths of a decibel, DSBVOLUME_MIN (silence) to DSBVOLUME_MAX.
  void SetVolume(LONG volume);
  // True once the source has ended and everything it produced was mixed.
  bool Ended() const;
  // Once this returns the source is not called again and the mixer holds no
  // reference to it. Detaching twice is harmless.
  void Detach();

 private:
  PullVoice(std::shared_ptr<Device> device, std::unique_ptr<PullEntry> entry);

  std::shared_ptr<Device> device_;
  std::unique_ptr<PullEntry> entry_;
};

}  // namespace platform::dsound
