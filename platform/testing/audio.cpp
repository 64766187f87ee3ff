/*
 * Passes a test's sound requests straight to the audio backend, the dsound layer and the win32
 * failure table, and keeps no state of its own.
 */
#include "testing/audio.h"

#include "backend/audio_output.h"
#include "dsound/device.h"
#include "dsound/test_hooks.h"
#include "win32/call_failures.h"
#include "win32/events.h"

namespace platform::testing {

void UseManualAudioClock() { platform::backend::UseManualAudio(true); }

void UseAudioDevice() { platform::backend::UseManualAudio(false); }

bool AdvanceAudio(uint32_t frames) {
  // In parts, so that a long advance still mixes in pieces of the size a
  // device would ask for.
  constexpr uint32_t kPart = 1024;
  // With 2500 frames the parts are 1024, 1024 and 452. Zero frames makes no backend call and
  // answers true, even with no device open.
  while (frames > 0) {
    uint32_t n = frames < kPart ? frames : kPart;
    // A refused part ends the advance at once with the rest unmixed; parts already accepted are
    // not taken back.
    if (!platform::backend::AdvanceManualAudio(static_cast<int>(n))) return false;
    frames -= n;
  }
  return true;
}

int AudioMixRate() {
  auto device = platform::dsound::Device::Current();
  if (!device) return 0;
  // The format is read under the mixer's own lock, so a change made under that lock cannot be seen
  // halfway.
  std::lock_guard<std::mutex> hold(device->mixer().lock());
  return static_cast<int>(device->mixer().format().nSamplesPerSec);
}

std::vector<float> MixedAudio() { return platform::backend::ManualAudioCapture(); }

void ClearMixedAudio() { platform::backend::ClearManualAudioCapture(); }

void LoseSoundBuffers() { platform::dsound::LoseAllBuffers(); }

void AnswerRestoreLost(int times) { platform::dsound::AnswerRestoreLost(times); }

int LiveDirectSoundObjects() { return platform::dsound::Live().direct_sounds; }
int LiveSoundBuffers() { return platform::dsound::Live().buffers; }
int HeldSoundBufferLocks() { return platform::dsound::Live().held_locks; }
int LiveEvents() { return platform::win32::LiveEventCount(); }

void FailCall(const std::string& call, HRESULT code, int skip, int count) {
  platform::win32::FailCall(call, code, skip, count);
}

void ClearCallFailures() { platform::win32::ClearCallFailures(); }

}  // namespace platform::testing
