// The parameters are kept as given (deferred or not) and handed back; the
// mixer does not place sounds in space.
#include "dsound/buffer_interfaces.h"

#include "dsound/sound_buffer.h"

namespace platform::dsound {
namespace {

// Only these two exact values pass. The setters test this before they take the lock, so a bad flag
// changes nothing.
bool ApplyOk(DWORD apply) { return apply == DS3D_IMMEDIATE || apply == DS3D_DEFERRED; }

// Both limits are allowed. They are -10000 and 0 hundredths of a decibel, so a cone volume can
// attenuate but not amplify.
bool VolumeOk(LONG v) { return v >= DSBVOLUME_MIN && v <= DSBVOLUME_MAX; }

// Equal angles pass, as does the full circle of 360 degrees for both. An inside angle of 90 with
// an outside angle of 60 is refused, since the inner cone must fit in the outer one. The angles
// are unsigned, so no lower limit is tested.
bool ConesOk(DWORD inside, DWORD outside) {
  return inside <= DS3D_MAXCONEANGLE && outside <= DS3D_MAXCONEANGLE && inside <= outside;
}

// Checks a whole block before SetAllParameters copies it. The two distances arrive together here,
// so they are also compared with each other: 1 and 1 pass, 2 and 1 do not. A NaN distance makes
// its comparison false and is refused. Position, velocity and cone orientation are not examined,
// so those vectors are stored as they come.
bool Buffer3DOk(const DS3DBUFFER& p) {
  return p.dwSize == sizeof(DS3DBUFFER) && ConesOk(p.dwInsideConeAngle, p.dwOutsideConeAngle) &&
         VolumeOk(p.lConeOutsideVolume) && p.flMinDistance > 0.0f &&
         p.flMaxDistance >= p.flMinDistance && p.dwMode <= DS3DMODE_DISABLE;
}

// Each limit is written as a comparison that must hold, so a NaN factor fails it. The distance
// factor has no upper limit here. Position, velocity and the orientation vectors are not looked
// at.
bool ListenerOk(const DS3DLISTENER& p) {
  return p.dwSize == sizeof(DS3DLISTENER) && p.flDistanceFactor > 0.0f &&
         p.flRolloffFactor >= DS3D_MINROLLOFFFACTOR && p.flRolloffFactor <= DS3D_MAXROLLOFFFACTOR &&
         p.flDopplerFactor >= DS3D_MINDOPPLERFACTOR && p.flDopplerFactor <= DS3D_MAXDOPPLERFACTOR;
}

}  // namespace

// ---- notification -----------------------------------------------------------
BufferNotify::BufferNotify(SoundBuffer* buffer) : buffer_(buffer) { buffer_->AddRef(); }
// Gives back the reference the constructor took. It may be the last one, so buffer_ must not be
// used after this call.
BufferNotify::~BufferNotify() { buffer_->Release(); }

// Nothing is checked here; the buffer's own result, success or failure, goes straight to the
// caller.
HRESULT BufferNotify::SetNotificationPositions(DWORD count, LPCDSBPOSITIONNOTIFY positions) {
  return buffer_->SetNotificationPositions(count, positions);
}

// ---- 3D buffer --------------------------------------------------------------
Buffer3D::Buffer3D(SoundBuffer* buffer) : buffer_(buffer) { buffer_->AddRef(); }
// Pairs with the AddRef in the constructor, which keeps the buffer and its parameters in place
// while this interface exists.
Buffer3D::~Buffer3D() { buffer_->Release(); }

// The accessors below pass a lambda that gets the buffer's own parameter block by reference, so
// writes land in the buffer itself. The lock is still held while the lambda runs and its result is
// formed. It is a plain std::mutex, so a lambda must not take it again or call anything that does.
template <class F>
HRESULT Buffer3D::With(F f) {
  std::lock_guard<std::mutex> hold(buffer_->mixer().lock());
  return f(buffer_->params3d());
}

// The caller must set dwSize beforehand. It is tested first because the copy writes the full
// structure and would overrun a smaller one.
HRESULT Buffer3D::GetAllParameters(LPDS3DBUFFER params) {
  if (!params || params->dwSize != sizeof(DS3DBUFFER)) return DSERR_INVALIDPARAM;
  return With([&](DS3DBUFFER& p) { *params = p; return DS_OK; });
}
// Either pointer may be null to skip that angle, but asking for neither is an error. Both are read
// under one hold of the lock, so they belong to the same setting.
HRESULT Buffer3D::GetConeAngles(LPDWORD inside, LPDWORD outside) {
  if (!inside && !outside) return DSERR_INVALIDPARAM;
  return With([&](DS3DBUFFER& p) {
    if (inside) *inside = p.dwInsideConeAngle;
    if (outside) *outside = p.dwOutsideConeAngle;
    return DS_OK;
  });
}
HRESULT Buffer3D::GetConeOrientation(D3DVECTOR* v) {
  if (!v) return DSERR_INVALIDPARAM;
  return With([&](DS3DBUFFER& p) { *v = p.vConeOrientation; return DS_OK; });
}
HRESULT Buffer3D::GetConeOutsideVolume(LPLONG volume) {
  if (!volume) return DSERR_INVALIDPARAM;
  return With([&](DS3DBUFFER& p) { *volume = p.lConeOutsideVolume; return DS_OK; });
}
HRESULT Buffer3D::GetMaxDistance(D3DVALUE* d) {
  if (!d) return DSERR_INVALIDPARAM;
  return With([&](DS3DBUFFER& p) { *d = p.flMaxDistance; return DS_OK; });
}
HRESULT Buffer3D::GetMinDistance(D3DVALUE* d) {
  if (!d) return DSERR_INVALIDPARAM;
  return With([&](DS3DBUFFER& p) { *d = p.flMinDistance; return DS_OK; });
}
HRESULT Buffer3D::GetMode(LPDWORD mode) {
  if (!mode) return DSERR_INVALIDPARAM;
  return With([&](DS3DBUFFER& p) { *mode = p.dwMode; return DS_OK; });
}
HRESULT Buffer3D::GetPosition(D3DVECTOR* v) {
  if (!v) return DSERR_INVALIDPARAM;
  return With([&](DS3DBUFFER& p) { *v = p.vPosition; return DS_OK; });
}
HRESULT Buffer3D::GetVelocity(D3DVECTOR* v) {
  if (!v) return DSERR_INVALIDPARAM;
  return With([&](DS3DBUFFER& p) { *v = p.vVelocity; return DS_OK; });
}
// The null test must come first, since Buffer3DOk dereferences the pointer. The copy also replaces
// dwSize, which has just been found equal to the structure's size, so the stored block keeps a
// valid size for GetAllParameters to return.
HRESULT Buffer3D::SetAllParameters(LPCDS3DBUFFER params, DWORD apply) {
  if (!params || !ApplyOk(apply) || !Buffer3DOk(*params)) return DSERR_INVALIDPARAM;
  return With([&](DS3DBUFFER& p) { p = *params; return DS_OK; });
}
// Both angles change under one hold of the lock, so a reader cannot see the new inside angle with
// the old outside one.
HRESULT Buffer3D::SetConeAngles(DWORD inside, DWORD outside, DWORD apply) {
  if (!ApplyOk(apply) || !ConesOk(inside, outside)) return DSERR_INVALIDPARAM;
  return With([&](DS3DBUFFER& p) {
    p.dwInsideConeAngle = inside;
    p.dwOutsideConeAngle = outside;
    return DS_OK;
  });
}
// The vector is stored as given: it is not normalised, and a zero vector is accepted.
HRESULT Buffer3D::SetConeOrientation(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) {
  if (!ApplyOk(apply)) return DSERR_INVALIDPARAM;
  return With([&](DS3DBUFFER& p) { p.vConeOrientation = {x, y, z}; return DS_OK; });
}
HRESULT Buffer3D::SetConeOutsideVolume(LONG volume, DWORD apply) {
  if (!ApplyOk(apply) || !VolumeOk(volume)) return DSERR_INVALIDPARAM;
  return With([&](DS3DBUFFER& p) { p.lConeOutsideVolume = volume; return DS_OK; });
}
// The test is !(d > 0) rather than d <= 0 so that NaN, for which both comparisons are false, is
// refused too.
HRESULT Buffer3D::SetMaxDistance(D3DVALUE d, DWORD apply) {
  if (!ApplyOk(apply) || !(d > 0.0f)) return DSERR_INVALIDPARAM;
  return With([&](DS3DBUFFER& p) { p.flMaxDistance = d; return DS_OK; });
}
HRESULT Buffer3D::SetMinDistance(D3DVALUE d, DWORD apply) {
  if (!ApplyOk(apply) || !(d > 0.0f)) return DSERR_INVALIDPARAM;
  return With([&](DS3DBUFFER& p) { p.flMinDistance = d; return DS_OK; });
}
// The modes run from 0 up to DS3DMODE_DISABLE and the type is unsigned, so one upper limit covers
// the range.
HRESULT Buffer3D::SetMode(DWORD mode, DWORD apply) {
  if (!ApplyOk(apply) || mode > DS3DMODE_DISABLE) return DSERR_INVALIDPARAM;
  return With([&](DS3DBUFFER& p) { p.dwMode = mode; return DS_OK; });
}
HRESULT Buffer3D::SetPosition(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) {
  if (!ApplyOk(apply)) return DSERR_INVALIDPARAM;
  return With([&](DS3DBUFFER& p) { p.vPosition = {x, y, z}; return DS_OK; });
}
HRESULT Buffer3D::SetVelocity(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) {
  if (!ApplyOk(apply)) return DSERR_INVALIDPARAM;
  return With([&](DS3DBUFFER& p) { p.vVelocity = {x, y, z}; return DS_OK; });
}

// ---- listener ---------------------------------------------------------------
Listener3D::Listener3D(std::shared_ptr<Device> device) : device_(std::move(device)) {}

// Works as Buffer3D::With does, but on the device's single listener block: a value set through one
// listener interface is read back through another on the same device. The same lock rule holds for
// the lambdas.
template <class F>
HRESULT Listener3D::With(F f) {
  std::lock_guard<std::mutex> hold(device_->mixer().lock());
  return f(device_->listener().params);
}

// As with the buffer's block, dwSize must be filled in by the caller before the full structure is
// written.
HRESULT Listener3D::GetAllParameters(LPDS3DLISTENER params) {
  if (!params || params->dwSize != sizeof(DS3DLISTENER)) return DSERR_INVALIDPARAM;
  return With([&](DS3DLISTENER& p) { *params = p; return DS_OK; });
}
HRESULT Listener3D::GetDistanceFactor(D3DVALUE* f) {
  if (!f) return DSERR_INVALIDPARAM;
  return With([&](DS3DLISTENER& p) { *f = p.flDistanceFactor; return DS_OK; });
}
HRESULT Listener3D::GetDopplerFactor(D3DVALUE* f) {
  if (!f) return DSERR_INVALIDPARAM;
  return With([&](DS3DLISTENER& p) { *f = p.flDopplerFactor; return DS_OK; });
}
// Unlike GetConeAngles, both pointers are required here.
HRESULT Listener3D::GetOrientation(D3DVECTOR* front, D3DVECTOR* top) {
  if (!front || !top) return DSERR_INVALIDPARAM;
  return With([&](DS3DLISTENER& p) {
    *front = p.vOrientFront;
    *top = p.vOrientTop;
    return DS_OK;
  });
}
HRESULT Listener3D::GetPosition(D3DVECTOR* v) {
  if (!v) return DSERR_INVALIDPARAM;
  return With([&](DS3DLISTENER& p) { *v = p.vPosition; return DS_OK; });
}
HRESULT Listener3D::GetRolloffFactor(D3DVALUE* f) {
  if (!f) return DSERR_INVALIDPARAM;
  return With([&](DS3DLISTENER& p) { *f = p.flRolloffFactor; return DS_OK; });
}
HRESULT Listener3D::GetVelocity(D3DVECTOR* v) {
  if (!v) return DSERR_INVALIDPARAM;
  return With([&](DS3DLISTENER& p) { *v = p.vVelocity; return DS_OK; });
}
// The block is replaced as a whole or not at all, because the checks finish before the lock is
// taken.
HRESULT Listener3D::SetAllParameters(LPCDS3DLISTENER params, DWORD apply) {
  if (!params || !ApplyOk(apply) || !ListenerOk(*params)) return DSERR_INVALIDPARAM;
  return With([&](DS3DLISTENER& p) { p = *params; return DS_OK; });
}
HRESULT Listener3D::SetDistanceFactor(D3DVALUE f, DWORD apply) {
  if (!ApplyOk(apply) || !(f > 0.0f)) return DSERR_INVALIDPARAM;
  return With([&](DS3DLISTENER& p) { p.flDistanceFactor = f; return DS_OK; });
}
// The range test is negated as a whole so that NaN is refused along with values outside the
// limits. Both limits themselves are accepted, so a factor of 0, the minimum, is valid.
HRESULT Listener3D::SetDopplerFactor(D3DVALUE f, DWORD apply) {
  if (!ApplyOk(apply) || !(f >= DS3D_MINDOPPLERFACTOR && f <= DS3D_MAXDOPPLERFACTOR))
    return DSERR_INVALIDPARAM;
  return With([&](DS3DLISTENER& p) { p.flDopplerFactor = f; return DS_OK; });
}
// Front and top are replaced together so that a reader never gets a mixed pair. They are not
// checked for length or for being at right angles.
HRESULT Listener3D::SetOrientation(D3DVALUE xf, D3DVALUE yf, D3DVALUE zf, D3DVALUE xt, D3DVALUE yt,
                                   D3DVALUE zt, DWORD apply) {
  if (!ApplyOk(apply)) return DSERR_INVALIDPARAM;
  return With([&](DS3DLISTENER& p) {
    p.vOrientFront = {xf, yf, zf};
    p.vOrientTop = {xt, yt, zt};
    return DS_OK;
  });
}
HRESULT Listener3D::SetPosition(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) {
  if (!ApplyOk(apply)) return DSERR_INVALIDPARAM;
  return With([&](DS3DLISTENER& p) { p.vPosition = {x, y, z}; return DS_OK; });
}
HRESULT Listener3D::SetRolloffFactor(D3DVALUE f, DWORD apply) {
  if (!ApplyOk(apply) || !(f >= DS3D_MINROLLOFFFACTOR && f <= DS3D_MAXROLLOFFFACTOR))
    return DSERR_INVALIDPARAM;
  return With([&](DS3DLISTENER& p) { p.flRolloffFactor = f; return DS_OK; });
}
HRESULT Listener3D::SetVelocity(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) {
  if (!ApplyOk(apply)) return DSERR_INVALIDPARAM;
  return With([&](DS3DLISTENER& p) { p.vVelocity = {x, y, z}; return DS_OK; });
}
// The setters store their values at once even with DS3D_DEFERRED, so nothing is waiting to be
// applied here.
HRESULT Listener3D::CommitDeferredSettings() { return DS_OK; }

}  // namespace platform::dsound
