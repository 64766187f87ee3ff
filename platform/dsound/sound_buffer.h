// A secondary buffer: sample memory (shared with its duplicates), a voice of
// the mixer, and the controls its flags allow. Its notification and 3D
// interfaces are small objects of their own that hold it.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "com/com_object.h"
#include "dsound/device.h"
#include "platform/dsound.h"

namespace platform::dsound {

class SoundBuffer
    : public com::Object<IDirectSoundBuffer8, IID_IDirectSoundBuffer, IID_IDirectSoundBuffer8> {
 public:
  // `format` is copied with its extra bytes.
  SoundBuffer(std::shared_ptr<Device> device, DWORD flags, const WAVEFORMATEX& format,
              const PcmLayout& layout, DWORD bytes, std::shared_ptr<SampleMemory> memory);
  ~SoundBuffer() override;

  // A new buffer over the same memory with this one's format, flags, volume,
  // pan and frequency; stopped at position 0.
  SoundBuffer* Duplicate();
  DWORD flags() const { return flags_; }

  HRESULT QueryInterface(REFIID riid, void** out) override;
  HRESULT GetCaps(LPDSBCAPS caps) override;
  HRESULT GetCurrentPosition(LPDWORD play, LPDWORD write) override;
  HRESULT GetFormat(LPWAVEFORMATEX format, DWORD sizeAllocated, LPDWORD sizeWritten) override;
  HRESULT GetVolume(LPLONG volume) override;
  HRESULT GetPan(LPLONG pan) override;
  HRESULT GetFrequency(LPDWORD frequency) override;
  HRESULT GetStatus(LPDWORD status) override;
  HRESULT Initialize(LPDIRECTSOUND ds, LPCDSBUFFERDESC desc) override;
  HRESULT Lock(DWORD offset, DWORD bytes, LPVOID* audio1, LPDWORD bytes1, LPVOID* audio2,
               LPDWORD bytes2, DWORD flags) override;
  HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) override;
  HRESULT SetCurrentPosition(DWORD position) override;
  HRESULT SetFormat(LPCWAVEFORMATEX format) override;
  HRESULT SetVolume(LONG volume) override;
  HRESULT SetPan(LONG pan) override;
  HRESULT SetFrequency(DWORD frequency) override;
  HRESULT Stop() override;
  HRESULT Unlock(LPVOID audio1, DWORD bytes1, LPVOID audio2, DWORD bytes2) override;
  HRESULT Restore() override;
  HRESULT SetFX(DWORD count, LPDSEFFECTDESC effects, LPDWORD results) override;
  HRESULT AcquireResources(DWORD flags, DWORD count, LPDWORD results) override;
  HRESULT GetObjectInPath(REFGUID object, DWORD index, REFGUID iid, LPVOID* out) override;

  // For the notification and 3D interfaces.
  HRESULT SetNotificationPositions(DWORD count, LPCDSBPOSITIONNOTIFY positions);
  DS3DBUFFER& params3d() { return params3d_; }
  Mixer& mixer() { return device_->mixer(); }

 protected:
  HRESULT QueryOtherInterface(REFIID riid, void** out) override;

 private:
  using Base = com::Object<IDirectSoundBuffer8, IID_IDirectSoundBuffer, IID_IDirectSoundBuffer8>;

  // With the mixer's lock held.
  void UpdateGains();
  DWORD WriteCursor(DWORD play) const;

  std::shared_ptr<Device> device_;
  DWORD flags_;
  std::vector<uint8_t> format_;  // the WAVEFORMATEX and its extra bytes
  PcmLayout layout_;
  DWORD bytes_;
  Voice voice_;  // guarded by the mixer's lock, as are the controls below
  LONG volume_ = DSBVOLUME_MAX;
  LONG pan_ = DSBPAN_CENTER;
  DS3DBUFFER params3d_{};
  std::atomic<int> locks_{0};
};

}  // namespace platform::dsound
