/*
 * Presents the mixer's output as a DirectSound buffer that has no sample memory of its own.
 * Format, volume and pan requests are checked against the owner's cooperative level or the
 * creation flags, then handed to the shared mixer under its lock. Playing is a flag that the
 * status call reads back; setting or clearing it does not reach the mixer. Calls that would need
 * real samples or a moving cursor fail or answer with fixed values.
 */
#include "dsound/primary_buffer.h"

#include <cstring>

#include "dsound/buffer_interfaces.h"
#include "dsound/format.h"
#include "dsound/test_hooks.h"

namespace platform::dsound {
namespace {

using Hold = std::lock_guard<std::mutex>;

// The size the primary buffer reports: a second of the mix at 22,050 Hz
// would do; nothing reads it.
constexpr DWORD kPrimaryBytes = 32768;

}  // namespace

// The mixer is reached through the owner, so the reference taken here has to last as long as this
// object does.
PrimaryBuffer::PrimaryBuffer(DirectSound* owner, DWORD flags) : owner_(owner), flags_(flags) {
  owner_->AddRef();
  ++Live().buffers;
}

PrimaryBuffer::~PrimaryBuffer() {
  --Live().buffers;
  owner_->Release();
}

HRESULT PrimaryBuffer::QueryInterface(REFIID riid, void** out) {
  HRESULT planned;
  // A result planned by the test hooks replaces the real lookup altogether.
  if (PlannedQueryInterface(out, &planned)) return planned;
  return Base::QueryInterface(riid, out);
}

// The listener exists only for a buffer created with DSBCAPS_CTRL3D. It is built on the device and
// is not given this buffer.
HRESULT PrimaryBuffer::QueryOtherInterface(REFIID riid, void** out) {
  if (riid == IID_IDirectSound3DListener && (flags_ & DSBCAPS_CTRL3D)) {
    *out = static_cast<IDirectSound3DListener*>(new Listener3D(owner_->device()));
    return S_OK;
  }
  return E_NOINTERFACE;
}

HRESULT PrimaryBuffer::GetCaps(LPDSBCAPS caps) {
  if (!caps || caps->dwSize != sizeof(DSBCAPS)) return DSERR_INVALIDPARAM;
  caps->dwFlags = flags_ | DSBCAPS_LOCSOFTWARE;
  caps->dwBufferBytes = kPrimaryBytes;
  caps->dwUnlockTransferRate = 0;
  caps->dwPlayCpuOverhead = 0;
  return DS_OK;
}

HRESULT PrimaryBuffer::GetCurrentPosition(LPDWORD play, LPDWORD write) {
  if (!play && !write) return DSERR_INVALIDPARAM;
  if (play) *play = 0;
  if (write) *write = 0;
  return DS_OK;
}

HRESULT PrimaryBuffer::GetFormat(LPWAVEFORMATEX format, DWORD sizeAllocated, LPDWORD sizeWritten) {
  if (!format && !sizeWritten) return DSERR_INVALIDPARAM;
  if (format) {
    if (sizeAllocated < sizeof(WAVEFORMATEX)) return DSERR_INVALIDPARAM;
    Hold hold(mixer().lock());
    *format = mixer().format();
  }
  if (sizeWritten) *sizeWritten = sizeof(WAVEFORMATEX);
  return DS_OK;
}

HRESULT PrimaryBuffer::GetVolume(LPLONG volume) {
  if (!volume) return DSERR_INVALIDPARAM;
  if (!(flags_ & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
  *volume = volume_;
  return DS_OK;
}

HRESULT PrimaryBuffer::GetPan(LPLONG pan) {
  if (!pan) return DSERR_INVALIDPARAM;
  if (!(flags_ & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
  *pan = pan_;
  return DS_OK;
}

HRESULT PrimaryBuffer::GetFrequency(LPDWORD) { return DSERR_CONTROLUNAVAIL; }

// Looping is reported along with playing because Play accepts no other mode.
HRESULT PrimaryBuffer::GetStatus(LPDWORD status) {
  if (!status) return DSERR_INVALIDPARAM;
  *status = playing_ ? DSBSTATUS_PLAYING | DSBSTATUS_LOOPING : 0;
  return DS_OK;
}

HRESULT PrimaryBuffer::Initialize(LPDIRECTSOUND, LPCDSBUFFERDESC) { return DSERR_ALREADYINITIALIZED; }

// Fails at every cooperative level, with the first range cleared so that a caller who ignores the
// result finds a null pointer and zero bytes. The error separates the two cases: at
// DSSCL_WRITEPRIMARY the request is unsupported, at any other level the level itself is the
// obstacle.
HRESULT PrimaryBuffer::Lock(DWORD, DWORD, LPVOID* audio1, LPDWORD bytes1, LPVOID*, LPDWORD, DWORD) {
  if (audio1) *audio1 = nullptr;
  if (bytes1) *bytes1 = 0;
  // Writing the mix directly is not offered.
  return owner_->level() == DSSCL_WRITEPRIMARY ? DSERR_UNSUPPORTED : DSERR_PRIOLEVELNEEDED;
}

HRESULT PrimaryBuffer::Unlock(LPVOID, DWORD, LPVOID, DWORD) { return DSERR_INVALIDCALL; }

HRESULT PrimaryBuffer::Play(DWORD reserved, DWORD priority, DWORD flags) {
  if (reserved != 0 || priority != 0 || flags != DSBPLAY_LOOPING) return DSERR_INVALIDPARAM;
  playing_ = true;
  return DS_OK;
}

HRESULT PrimaryBuffer::Stop() {
  playing_ = false;
  return DS_OK;
}

HRESULT PrimaryBuffer::SetCurrentPosition(DWORD) { return DSERR_INVALIDCALL; }

HRESULT PrimaryBuffer::SetFormat(LPCWAVEFORMATEX format) {
  HRESULT planned;
  if (Planned("SetFormat", &planned)) return planned;
  if (!format) return DSERR_INVALIDPARAM;
  if (owner_->level() < DSSCL_PRIORITY) return DSERR_PRIOLEVELNEEDED;
  HRESULT hr = CheckPcmFormat(format, nullptr);
  if (FAILED(hr)) return hr;
  WAVEFORMATEX plain = *format;
  // The mixer receives a copy tagged as plain PCM, whatever tag the caller's format carried
  // through the check.
  plain.wFormatTag = WAVE_FORMAT_PCM;
  Hold hold(mixer().lock());
  mixer().SetFormat(plain);
  return DS_OK;
}

HRESULT PrimaryBuffer::SetVolume(LONG volume) {
  if (!(flags_ & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
  if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
  volume_ = volume;
  Hold hold(mixer().lock());
  // The mixer takes volume and pan in one call, so the stored pan goes along unchanged; SetPan
  // does the same with the stored volume.
  mixer().SetMasterVolume(volume_, pan_);
  return DS_OK;
}

HRESULT PrimaryBuffer::SetPan(LONG pan) {
  if (!(flags_ & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
  if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
  pan_ = pan;
  Hold hold(mixer().lock());
  mixer().SetMasterVolume(volume_, pan_);
  return DS_OK;
}

HRESULT PrimaryBuffer::SetFrequency(DWORD) { return DSERR_CONTROLUNAVAIL; }

HRESULT PrimaryBuffer::Restore() { return DS_OK; }

}  // namespace platform::dsound
