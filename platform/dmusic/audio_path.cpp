/*
 * Ties an audio path's state to the performance that plays on it. The path keeps its own active
 * flag and volume, and calls the performance to stop sounds or apply a new volume. The helpers at
 * the end recover the concrete objects behind interface pointers.
 */
#include "dmusic/audio_path.h"

#include "dmusic/performance.h"

namespace platform::dmusic {

AudioPath::AudioPath(Performance* performance, DWORD type, DWORD pchannels, bool active)
    : performance_(performance), type_(type), pchannels_(pchannels), active_(active) {
  // The pointer is stored raw, so the reference is taken by hand and given back in the destructor.
  performance_->AddRef();
}

AudioPath::~AudioPath() {
  // Stopping comes before Release, which may drop the last reference to the performance.
  performance_->StopPath(this);
  performance_->Release();
}

HRESULT AudioPath::Activate(BOOL fActivate) {
  if (!performance_->open()) return DMUS_E_NOT_INIT;
  // The exchange reads and sets in one step, so of two threads deactivating the path only one
  // stops it.
  bool was = active_.exchange(fActivate != FALSE);
  // A path that goes inactive stops what plays on it.
  if (was && !fActivate) performance_->StopPath(this);
  return S_OK;
}

HRESULT AudioPath::SetVolume(LONG lVolume, DWORD) {
  // From -96 dB to 0: a path can only attenuate.
  if (lVolume < -9600 || lVolume > 0) return E_INVALIDARG;
  // Stored first, so the performance finds the new value when handed this path.
  volume_ = lVolume;
  performance_->ApplyPathVolume(this);
  return S_OK;
}

HRESULT PerformanceOfTarget(IUnknown* target, Performance** performance) {
  *performance = nullptr;
  if (!target) return E_POINTER;
  // The performance is returned without an added reference.
  if (AudioPath* path = AsAudioPath(target)) {
    *performance = path->performance();
    return S_OK;
  }
  if (Performance* p = AsPerformance(target)) {
    *performance = p;
    return S_OK;
  }
  return E_INVALIDARG;
}

AudioPath* AsAudioPath(IUnknown* object) { return dynamic_cast<AudioPath*>(object); }
AudioPathConfig* AsAudioPathConfig(IUnknown* object) { return dynamic_cast<AudioPathConfig*>(object); }

bool IsStandardPathType(DWORD type) {
  return type == DMUS_APATH_SHARED_STEREOPLUSREVERB || type == DMUS_APATH_DYNAMIC_3D ||
         type == DMUS_APATH_DYNAMIC_MONO || type == DMUS_APATH_DYNAMIC_STEREO;
}

}  // namespace platform::dmusic
