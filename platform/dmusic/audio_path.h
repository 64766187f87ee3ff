// Audio paths: where a performance plays a segment. A path belongs to one
// performance (and holds it) until the performance closes down. The
// configuration object is what a segment of the authoring format hands out
// for CreateAudioPath.
#pragma once

#include <atomic>

#include "com/com_object.h"
#include "dmusic/hooks.h"

namespace platform::dmusic {

class Performance;

class AudioPathConfig final : public com::Object<IUnknown>, Counted<&LiveCounts::path_configs> {
 public:
  AudioPathConfig(DWORD type, DWORD pchannels) : type_(type), pchannels_(pchannels) {}
  DWORD type() const { return type_; }
  DWORD pchannels() const { return pchannels_; }

 private:
  DWORD type_;
  DWORD pchannels_;
};

class AudioPath final : public com::Object<IDirectMusicAudioPath, IID_IDirectMusicAudioPath>,
                        Counted<&LiveCounts::audio_paths> {
 public:
  AudioPath(Performance* performance, DWORD type, DWORD pchannels, bool active);
  ~AudioPath() override;

  Performance* performance() const { return performance_; }
  DWORD type() const { return type_; }
  DWORD pchannels() const { return pchannels_; }
  bool active() const { return active_; }
  // Hundredths of a decibel, as DirectSound's volumes.
  LONG volume() const { return volume_; }

  HRESULT Activate(BOOL fActivate) override;
  HRESULT SetVolume(LONG lVolume, DWORD dwDuration) override;

 private:
  Performance* performance_;  // a reference
  DWORD type_;
  DWORD pchannels_;
  std::atomic<bool> active_;
  std::atomic<LONG> volume_{0};
};

// The performance a Download or Unload target stands for: a performance, or
// an audio path of one. E_INVALIDARG for anything else, E_POINTER for null.
HRESULT PerformanceOfTarget(IUnknown* target, Performance** performance);

// Ours behind an interface pointer, or null.
AudioPath* AsAudioPath(IUnknown* object);
AudioPathConfig* AsAudioPathConfig(IUnknown* object);

bool IsStandardPathType(DWORD type);

}  // namespace platform::dmusic
