// The primary buffer: the mix itself. Its format is the mix format, its
// volume and pan the master ones; its samples cannot be written.
#pragma once

#include "com/com_object.h"
#include "dsound/direct_sound.h"
#include "platform/dsound.h"

namespace platform::dsound {

class PrimaryBuffer : public com::Object<IDirectSoundBuffer, IID_IDirectSoundBuffer> {
 public:
  // Holds a reference to `owner`, whose cooperative level it obeys.
  PrimaryBuffer(DirectSound* owner, DWORD flags);
  ~PrimaryBuffer() override;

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

 protected:
  HRESULT QueryOtherInterface(REFIID riid, void** out) override;

 private:
  using Base = com::Object<IDirectSoundBuffer, IID_IDirectSoundBuffer>;
  Mixer& mixer() { return owner_->device()->mixer(); }

  DirectSound* owner_;
  DWORD flags_;
  bool playing_ = false;
  LONG volume_ = DSBVOLUME_MAX;
  LONG pan_ = DSBPAN_CENTER;
};

}  // namespace platform::dsound
