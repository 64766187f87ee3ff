// The process's sound device: one mixer and the output that plays it. The
// first DirectSound object opens it and the last object (or buffer) that
// holds it closes it.
#pragma once

#include <memory>
#include <string>

#include "backend/audio_output.h"
#include "dsound/mixer.h"

namespace platform::dsound {

// The listener's 3D parameters, shared by every listener interface handed
// out; guarded by the mixer's lock.
struct ListenerState {
  DS3DLISTENER params{};
  ListenerState();
};

class Device {
 public:
  // The open device, opened now when there is none; NULL, with the reason,
  // when there is nothing to play on.
  static std::shared_ptr<Device> Open(std::string* error);
  // The open device, or NULL.
  static std::shared_ptr<Device> Current();

  ~Device();
  Mixer& mixer() { return mixer_; }
  ListenerState& listener() { return listener_; }

 private:
  Device() = default;

  Mixer mixer_;
  ListenerState listener_;
  std::unique_ptr<backend::AudioOutput> output_;
};

}  // namespace platform::dsound
