// The DirectSound 8 object: cooperative level, buffer creation and
// duplication over the process's one device.
#pragma once

#include <atomic>
#include <memory>

#include "com/com_object.h"
#include "dsound/device.h"
#include "platform/dsound.h"

namespace platform::dsound {

// Several of these may exist at once. They share the device and its mixer, but each has its own
// cooperative level and speaker setting.
class DirectSound : public com::Object<IDirectSound8, IID_IDirectSound, IID_IDirectSound8> {
 public:
  explicit DirectSound(std::shared_ptr<Device> device);
  ~DirectSound() override;

  const std::shared_ptr<Device>& device() const { return device_; }
  DWORD level() const { return level_; }

  HRESULT CreateSoundBuffer(LPCDSBUFFERDESC desc, IDirectSoundBuffer** buffer,
                            LPUNKNOWN outer) override;
  HRESULT GetCaps(LPDSCAPS caps) override;
  HRESULT DuplicateSoundBuffer(IDirectSoundBuffer* original,
                               IDirectSoundBuffer** duplicate) override;
  HRESULT SetCooperativeLevel(HWND hwnd, DWORD level) override;
  HRESULT Compact() override;
  HRESULT GetSpeakerConfig(LPDWORD config) override;
  HRESULT SetSpeakerConfig(DWORD config) override;
  HRESULT Initialize(const GUID* device) override;
  HRESULT VerifyCertification(LPDWORD certified) override;

 private:
  // Expects CreateSoundBuffer to have checked dwSize and cleared *buffer. It may throw
  // std::bad_alloc, which that caller catches.
  HRESULT CreateSecondary(const DSBUFFERDESC& desc, IDirectSoundBuffer** buffer);

  // Keeps the device open while this object lives; secondary buffers are given it too.
  std::shared_ptr<Device> device_;
  // Atomic because it is read and set without a lock. 0 is below DSSCL_NORMAL and means that no
  // level has been set.
  std::atomic<DWORD> level_{0};
  std::atomic<DWORD> speakers_{DSSPEAKER_STEREO};
};

}  // namespace platform::dsound
