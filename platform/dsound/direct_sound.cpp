/*
 * Creates DirectSound objects and, through them, primary and secondary buffers. DirectSoundCreate8
 * obtains the shared device and hands it to a new object, which passes it on to each secondary
 * buffer it creates. Arguments are checked before anything is allocated, and running out of memory
 * is turned into a result code, because exceptions must not cross a COM interface. The creating
 * calls, duplication and SetCooperativeLevel first ask a test hook whether a planned result should
 * be returned instead.
 */
#include "dsound/direct_sound.h"

#include <cstring>
#include <new>

#include "dsound/format.h"
#include "dsound/primary_buffer.h"
#include "dsound/sound_buffer.h"
#include "dsound/test_hooks.h"
#include "win32/debug_output.h"

namespace platform::dsound {
namespace {

// What a secondary buffer's flags and 3D algorithm ask for: DS_OK, or
// DS_NO_VIRTUALIZATION when a virtualising 3D algorithm was asked for (the
// buffer plays with the plain one), or the failure.
HRESULT CheckSecondary(const DSBUFFERDESC& desc, const PcmLayout& layout, bool has_algorithm) {
  DWORD flags = desc.dwFlags;
  if (desc.dwBufferBytes < DSBSIZE_MIN || desc.dwBufferBytes > DSBSIZE_MAX) return DSERR_INVALIDPARAM;
  // The location flags exclude one another: hardware or software may be fixed now, or the choice
  // deferred, but not two of these at once.
  if ((flags & DSBCAPS_LOCHARDWARE) && (flags & DSBCAPS_LOCSOFTWARE)) return DSERR_INVALIDPARAM;
  if ((flags & DSBCAPS_LOCDEFER) && (flags & (DSBCAPS_LOCHARDWARE | DSBCAPS_LOCSOFTWARE)))
    return DSERR_INVALIDPARAM;
  // The shorter DSBUFFERDESC1 has no algorithm field, so reading it there would go past the
  // caller's structure. It counts as GUID_NULL instead.
  GUID algorithm = has_algorithm ? desc.guid3DAlgorithm : GUID_NULL;
  HRESULT result = DS_OK;
  if (flags & DSBCAPS_CTRL3D) {
    // A 3D buffer must be mono and cannot have pan control as well.
    if (layout.channels != 1 || (flags & DSBCAPS_CTRLPAN)) return DSERR_INVALIDPARAM;
    if (algorithm == DS3DALG_HRTF_FULL || algorithm == DS3DALG_HRTF_LIGHT)
      result = DS_NO_VIRTUALIZATION;
    else if (algorithm != GUID_NULL && algorithm != DS3DALG_NO_VIRTUALIZATION)
      return DSERR_INVALIDPARAM;
  } else if (algorithm != GUID_NULL) {
    // An algorithm without DSBCAPS_CTRL3D is an error rather than being ignored.
    return DSERR_INVALIDPARAM;
  }
  // Effects need room for their own latency.
  if ((flags & DSBCAPS_CTRLFX) &&
      uint64_t(desc.dwBufferBytes) * 1000 < uint64_t(layout.rate) * layout.align * DSBSIZE_FX_MIN)
    return DSERR_BUFFERTOOSMALL;
  return result;
}

}  // namespace

DirectSound::DirectSound(std::shared_ptr<Device> device) : device_(std::move(device)) {
  // Counts living objects for the test hooks; the destructor takes this one off again.
  ++Live().direct_sounds;
}

DirectSound::~DirectSound() { --Live().direct_sounds; }

HRESULT DirectSound::CreateSoundBuffer(LPCDSBUFFERDESC desc, IDirectSoundBuffer** buffer,
                                       LPUNKNOWN outer) {
  HRESULT planned;
  // A planned result comes before the argument checks, so buffer may still be null here and is
  // tested before it is cleared.
  if (Planned("CreateSoundBuffer", &planned)) {
    if (buffer) *buffer = nullptr;
    return planned;
  }
  if (!desc || !buffer) return DSERR_INVALIDPARAM;
  *buffer = nullptr;
  if (outer) return DSERR_NOAGGREGATION;
  // Both the current and the shorter, older description are accepted; dwSize is what tells them
  // apart later.
  if (desc->dwSize != sizeof(DSBUFFERDESC) && desc->dwSize != sizeof(DSBUFFERDESC1))
    return DSERR_INVALIDPARAM;
  // *buffer is assigned only after construction succeeds, so it is still null when memory runs
  // out.
  try {
    if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) {
      const DWORD allowed = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D | DSBCAPS_CTRLVOLUME |
                            DSBCAPS_CTRLPAN | DSBCAPS_LOCHARDWARE | DSBCAPS_LOCSOFTWARE |
                            DSBCAPS_STICKYFOCUS | DSBCAPS_GLOBALFOCUS;
      // A primary buffer is described without size or format, and a flag outside the allowed set
      // is refused rather than dropped.
      if (desc->dwBufferBytes != 0 || desc->lpwfxFormat || (desc->dwFlags & ~allowed))
        return DSERR_INVALIDPARAM;
      *buffer = new PrimaryBuffer(this, desc->dwFlags);
      return DS_OK;
    }
    return CreateSecondary(*desc, buffer);
  } catch (const std::bad_alloc&) {
    return DSERR_OUTOFMEMORY;
  }
}

HRESULT DirectSound::CreateSecondary(const DSBUFFERDESC& desc, IDirectSoundBuffer** buffer) {
  if (!desc.lpwfxFormat) return DSERR_INVALIDPARAM;
  PcmLayout layout;
  HRESULT hr = CheckPcmFormat(desc.lpwfxFormat, &layout);
  if (FAILED(hr)) return hr;
  // DS_NO_VIRTUALIZATION is a success code, so it passes the FAILED test and is what the caller
  // gets at the end, along with a working buffer.
  hr = CheckSecondary(desc, layout, desc.dwSize == sizeof(DSBUFFERDESC));
  if (FAILED(hr)) return hr;
  // Owned by a shared pointer before the buffer is made, so the memory is freed if creating the
  // buffer throws.
  auto memory = std::make_shared<SampleMemory>(desc.dwBufferBytes);
  // A request for hardware is accepted, but the buffer is created without that flag.
  DWORD flags = desc.dwFlags & ~DSBCAPS_LOCHARDWARE;
  *buffer = new SoundBuffer(device_, flags, *desc.lpwfxFormat, layout, desc.dwBufferBytes,
                            std::move(memory));
  return hr;
}

HRESULT DirectSound::GetCaps(LPDSCAPS caps) {
  if (!caps || caps->dwSize != sizeof(DSCAPS)) return DSERR_INVALIDPARAM;
  // Clearing everything first makes the fields not set below, such as the hardware buffer counts,
  // read as zero. It also wipes dwSize, which is then restored.
  std::memset(caps, 0, sizeof *caps);
  caps->dwSize = sizeof *caps;
  caps->dwFlags = DSCAPS_PRIMARYMONO | DSCAPS_PRIMARYSTEREO | DSCAPS_PRIMARY8BIT |
                  DSCAPS_PRIMARY16BIT | DSCAPS_CONTINUOUSRATE | DSCAPS_SECONDARYMONO |
                  DSCAPS_SECONDARYSTEREO | DSCAPS_SECONDARY8BIT | DSCAPS_SECONDARY16BIT;
  caps->dwMinSecondarySampleRate = DSBFREQUENCY_MIN;
  caps->dwMaxSecondarySampleRate = DSBFREQUENCY_MAX;
  caps->dwPrimaryBuffers = 1;
  return DS_OK;
}

HRESULT DirectSound::DuplicateSoundBuffer(IDirectSoundBuffer* original,
                                          IDirectSoundBuffer** duplicate) {
  HRESULT planned;
  if (Planned("DuplicateSoundBuffer", &planned)) {
    if (duplicate) *duplicate = nullptr;
    return planned;
  }
  if (!original || !duplicate) return DSERR_INVALIDPARAM;
  *duplicate = nullptr;
  // Tested first so that a primary buffer gives DSERR_INVALIDCALL, while an object that is neither
  // of our buffer classes gives DSERR_INVALIDPARAM.
  if (dynamic_cast<PrimaryBuffer*>(original)) return DSERR_INVALIDCALL;
  auto* source = dynamic_cast<SoundBuffer*>(original);
  if (!source) return DSERR_INVALIDPARAM;
  if (source->flags() & DSBCAPS_CTRLFX) return DSERR_INVALIDCALL;
  try {
    *duplicate = source->Duplicate();
  } catch (const std::bad_alloc&) {
    return DSERR_OUTOFMEMORY;
  }
  return DS_OK;
}

HRESULT DirectSound::SetCooperativeLevel(HWND hwnd, DWORD level) {
  HRESULT planned;
  if (Planned("SetCooperativeLevel", &planned)) return planned;
  // The levels are consecutive from DSSCL_NORMAL (1) to DSSCL_WRITEPRIMARY (4). A refused call
  // leaves the earlier level in force.
  if (!hwnd || level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY) return DSERR_INVALIDPARAM;
  level_ = level;
  return DS_OK;
}

// The level is 0 until SetCooperativeLevel succeeds, so this also fails on a new object.
HRESULT DirectSound::Compact() { return level_ >= DSSCL_PRIORITY ? DS_OK : DSERR_PRIOLEVELNEEDED; }

HRESULT DirectSound::GetSpeakerConfig(LPDWORD config) {
  if (!config) return DSERR_INVALIDPARAM;
  *config = speakers_;
  return DS_OK;
}

HRESULT DirectSound::SetSpeakerConfig(DWORD config) {
  // Any value is stored, for GetSpeakerConfig to return; the mixer is not told.
  speakers_ = config;
  return DS_OK;
}

// An object already has its device when it is constructed, so there is nothing left to initialise.
HRESULT DirectSound::Initialize(const GUID*) { return DSERR_ALREADYINITIALIZED; }

HRESULT DirectSound::VerifyCertification(LPDWORD certified) {
  if (!certified) return DSERR_INVALIDPARAM;
  *certified = 0;  // DS_UNCERTIFIED
  return DS_OK;
}

}  // namespace platform::dsound

HRESULT WINAPI DirectSoundCreate8(const GUID* device, LPDIRECTSOUND8* ds, LPUNKNOWN outer) {
  using namespace platform::dsound;
  if (!ds) return DSERR_INVALIDPARAM;
  *ds = nullptr;
  HRESULT planned;
  if (Planned("DirectSoundCreate8", &planned)) return planned;
  if (outer) return DSERR_NOAGGREGATION;
  // Null, GUID_NULL and the two default identifiers all lead to the same device. Others are
  // refused before anything is opened.
  if (device && *device != GUID_NULL && *device != DSDEVID_DefaultPlayback &&
      *device != DSDEVID_DefaultVoicePlayback)
    return DSERR_NODRIVER;
  try {
    std::string error;
    std::shared_ptr<Device> opened = Device::Open(&error);
    if (!opened) {
      platform::win32::DebugLine("DirectSoundCreate8: no sound device (%s)", error.c_str());
      return DSERR_NODRIVER;
    }
    *ds = new DirectSound(std::move(opened));
  } catch (const std::bad_alloc&) {
    return DSERR_OUTOFMEMORY;
  }
  return DS_OK;
}
