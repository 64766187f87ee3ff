/*
 * Connects a PullSource to the mixer and disconnects it again. The voice owns the entry while the
 * mixer is handed a plain pointer to it, so the entry must be removed under the mixer's lock
 * before it is freed.
 */
#include "dsound/pull_voice.h"

#include <new>

#include "dsound/direct_sound.h"

namespace platform::dsound {

HRESULT PullVoice::Attach(IDirectSound8* ds, const PcmFormat& format,
                          std::shared_ptr<PullSource> source, std::unique_ptr<PullVoice>* voice) {
  if (!voice) return E_INVALIDARG;
  // Resetting first detaches any voice the caller still held, so a failed call leaves null. It
  // must come before the lock below, because detaching takes the lock of that voice's mixer.
  voice->reset();
  auto* owner = dynamic_cast<DirectSound*>(ds);
  if (!owner || !source || format.channels < 1 || format.channels > 2 || format.rate < 1000 ||
      format.rate > 384000)
    return E_INVALIDARG;
  try {
    auto entry = std::make_unique<PullEntry>();
    entry->source = std::move(source);
    entry->format = format;
    std::shared_ptr<Device> device = owner->device();
    {
      std::lock_guard<std::mutex> hold(device->mixer().lock());
      device->mixer().AddPull(entry.get());
    }
    voice->reset(new PullVoice(std::move(device), std::move(entry)));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

int PullVoice::MixRate(IDirectSound8* ds) {
  auto* owner = dynamic_cast<DirectSound*>(ds);
  if (!owner) return 0;
  Mixer& mixer = owner->device()->mixer();
  std::lock_guard<std::mutex> hold(mixer.lock());
  return static_cast<int>(mixer.format().nSamplesPerSec);
}

PullVoice::PullVoice(std::shared_ptr<Device> device, std::unique_ptr<PullEntry> entry)
    : device_(std::move(device)), entry_(std::move(entry)) {}

PullVoice::~PullVoice() { Detach(); }

void PullVoice::SetVolume(LONG volume) {
  if (!entry_) return;
  std::lock_guard<std::mutex> hold(device_->mixer().lock());
  entry_->gain = GainOf(volume);
}

// A detached voice counts as ended.
bool PullVoice::Ended() const {
  if (!entry_) return true;
  std::lock_guard<std::mutex> hold(device_->mixer().lock());
  return entry_->ended;
}

void PullVoice::Detach() {
  if (!entry_) return;
  {
    std::lock_guard<std::mutex> hold(device_->mixer().lock());
    device_->mixer().RemovePull(entry_.get());
  }
  // Freed after the lock is released, so a source destroyed here does not run its destructor with
  // the mixer locked. The device goes last because the lock was reached through it.
  entry_.reset();
  device_.reset();
}

}  // namespace platform::dsound
