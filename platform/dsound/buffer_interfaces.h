// The notification and 3D interfaces of a secondary buffer, and the 3D
// listener of the primary buffer. Each holds a reference to what it serves.
#pragma once

#include <memory>

#include "com/com_object.h"
#include "dsound/device.h"
#include "platform/dsound.h"

namespace platform::dsound {

// A forward declaration is enough because the classes here hold only a pointer; the calls through
// it are in the source file, which includes the full type.
class SoundBuffer;

// Has a reference count of its own, separate from the buffer's, and keeps no notification state:
// the positions go to the buffer.
class BufferNotify : public com::Object<IDirectSoundNotify, IID_IDirectSoundNotify> {
 public:
  // The buffer must not be null, since the constructor calls AddRef on it at once.
  explicit BufferNotify(SoundBuffer* buffer);
  ~BufferNotify() override;
  HRESULT SetNotificationPositions(DWORD count, LPCDSBPOSITIONNOTIFY positions) override;

 private:
  // A counted reference in a raw pointer: taken in the constructor, released in the destructor and
  // not reassigned between them.
  SoundBuffer* buffer_;
};

// Keeps no copy of the parameters. Two of these made for one buffer therefore read and change the
// same values.
class Buffer3D : public com::Object<IDirectSound3DBuffer, IID_IDirectSound3DBuffer> {
 public:
  // Needs a non-null buffer, on which it takes a reference.
  explicit Buffer3D(SoundBuffer* buffer);
  ~Buffer3D() override;

  HRESULT GetAllParameters(LPDS3DBUFFER params) override;
  // One of the two pointers may be null, but not both.
  HRESULT GetConeAngles(LPDWORD inside, LPDWORD outside) override;
  HRESULT GetConeOrientation(D3DVECTOR* orientation) override;
  HRESULT GetConeOutsideVolume(LPLONG volume) override;
  HRESULT GetMaxDistance(D3DVALUE* distance) override;
  HRESULT GetMinDistance(D3DVALUE* distance) override;
  HRESULT GetMode(LPDWORD mode) override;
  HRESULT GetPosition(D3DVECTOR* position) override;
  HRESULT GetVelocity(D3DVECTOR* velocity) override;
  HRESULT SetAllParameters(LPCDS3DBUFFER params, DWORD apply) override;
  HRESULT SetConeAngles(DWORD inside, DWORD outside, DWORD apply) override;
  HRESULT SetConeOrientation(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) override;
  HRESULT SetConeOutsideVolume(LONG volume, DWORD apply) override;
  HRESULT SetMaxDistance(D3DVALUE distance, DWORD apply) override;
  HRESULT SetMinDistance(D3DVALUE distance, DWORD apply) override;
  HRESULT SetMode(DWORD mode, DWORD apply) override;
  HRESULT SetPosition(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) override;
  HRESULT SetVelocity(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) override;

 private:
  // Reads or changes the parameters under the mixer's lock.
  template <class F>
  HRESULT With(F f);

  // Owned by count, as in BufferNotify. With reaches both the lock and the parameters through it.
  SoundBuffer* buffer_;
};

// Holds the device rather than a buffer, so the listener's values do not depend on the lifetime of
// the buffer it was obtained from.
class Listener3D : public com::Object<IDirectSound3DListener, IID_IDirectSound3DListener> {
 public:
  // The pointer must not be null: it is stored unchecked and dereferenced by the accessors.
  explicit Listener3D(std::shared_ptr<Device> device);

  HRESULT GetAllParameters(LPDS3DLISTENER params) override;
  HRESULT GetDistanceFactor(D3DVALUE* factor) override;
  HRESULT GetDopplerFactor(D3DVALUE* factor) override;
  HRESULT GetOrientation(D3DVECTOR* front, D3DVECTOR* top) override;
  HRESULT GetPosition(D3DVECTOR* position) override;
  HRESULT GetRolloffFactor(D3DVALUE* factor) override;
  HRESULT GetVelocity(D3DVECTOR* velocity) override;
  HRESULT SetAllParameters(LPCDS3DLISTENER params, DWORD apply) override;
  HRESULT SetDistanceFactor(D3DVALUE factor, DWORD apply) override;
  HRESULT SetDopplerFactor(D3DVALUE factor, DWORD apply) override;
  HRESULT SetOrientation(D3DVALUE xFront, D3DVALUE yFront, D3DVALUE zFront, D3DVALUE xTop,
                         D3DVALUE yTop, D3DVALUE zTop, DWORD apply) override;
  HRESULT SetPosition(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) override;
  HRESULT SetRolloffFactor(D3DVALUE factor, DWORD apply) override;
  HRESULT SetVelocity(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) override;
  HRESULT CommitDeferredSettings() override;

 private:
  // Runs f on the device's listener parameters with the mixer's lock held. The body is in the
  // source file, so only code there can use it.
  template <class F>
  HRESULT With(F f);

  // A share in the device, which stays open at least as long as this interface lives.
  std::shared_ptr<Device> device_;
};

}  // namespace platform::dsound
