/*
 * Implements a secondary buffer as a voice registered with the mixer from construction to
 * destruction. Methods check flags and arguments first, then change the voice under the mixer's
 * lock, and the mixer picks the changes up when it renders. That lock is not recursive, so helpers
 * such as UpdateGains and WriteCursor expect it to be held already and do not take it. Duplicates
 * share the sample memory but have their own cursor, gains and notifications. Many methods first
 * ask the test hooks for a planned result, which then replaces the whole call, argument checks
 * included.
 */
#include "dsound/sound_buffer.h"

#include <algorithm>
#include <cstring>

#include "dsound/buffer_interfaces.h"
#include "dsound/test_hooks.h"

namespace platform::dsound {
namespace {

using Hold = std::lock_guard<std::mutex>;

// How far ahead of the play cursor data may be written: 15 ms.
constexpr DWORD kWriteLeadMs = 15;

}  // namespace

SoundBuffer::SoundBuffer(std::shared_ptr<Device> device, DWORD flags, const WAVEFORMATEX& format,
                         const PcmLayout& layout, DWORD bytes, std::shared_ptr<SampleMemory> memory)
    : device_(std::move(device)), flags_(flags), layout_(layout), bytes_(bytes) {
  const auto* raw = reinterpret_cast<const uint8_t*>(&format);
  // A PCM format is stored as the bare structure and its cbSize is neither trusted for the length
  // nor kept. Other tags bring their extra bytes along: a cbSize of 22 makes 18 + 22 = 40 bytes.
  size_t size = sizeof(WAVEFORMATEX) + (format.wFormatTag == WAVE_FORMAT_PCM ? 0 : format.cbSize);
  format_.assign(raw, raw + size);
  if (format.wFormatTag == WAVE_FORMAT_PCM) reinterpret_cast<WAVEFORMATEX*>(format_.data())->cbSize = 0;
  voice_.memory = std::move(memory);
  voice_.layout = layout;
  // Rounds down, so a trailing partial frame is not played: 1,002 bytes at 4 bytes a frame give
  // 250 frames.
  voice_.frames = bytes / layout.align;
  voice_.frequency = layout.rate;
  params3d_.dwSize = sizeof params3d_;
  params3d_.dwInsideConeAngle = DS3D_DEFAULTCONEANGLE;
  params3d_.dwOutsideConeAngle = DS3D_DEFAULTCONEANGLE;
  params3d_.vConeOrientation = {0.0f, 0.0f, 1.0f};
  params3d_.lConeOutsideVolume = DS3D_DEFAULTCONEOUTSIDEVOLUME;
  params3d_.flMinDistance = DS3D_DEFAULTMINDISTANCE;
  params3d_.flMaxDistance = DS3D_DEFAULTMAXDISTANCE;
  params3d_.dwMode = DS3DMODE_NORMAL;
  // The voice is registered once its fields are filled in, since the mixer may read it as soon as
  // the lock is released.
  Hold hold(mixer().lock());
  mixer().Add(&voice_);
  ++Live().buffers;
}

SoundBuffer::~SoundBuffer() {
  {
    // The mixer holds a plain pointer to the voice, so it has to be taken out before the members
    // are destroyed.
    Hold hold(mixer().lock());
    mixer().Remove(&voice_);
  }
  // Locks that were not released by Unlock are taken off the global count here, as nothing else
  // can do it once the buffer is gone.
  Live().held_locks -= locks_.load();
  --Live().buffers;
}

SoundBuffer* SoundBuffer::Duplicate() {
  auto* copy = new SoundBuffer(device_, flags_, *reinterpret_cast<const WAVEFORMATEX*>(format_.data()),
                               layout_, bytes_, voice_.memory);
  // Taken after the copy is constructed, because the constructor takes the same lock and would
  // deadlock. The copy starts stopped at frame 0, without the original's notifications.
  Hold hold(mixer().lock());
  copy->volume_ = volume_;
  copy->pan_ = pan_;
  copy->voice_.frequency = voice_.frequency;
  copy->voice_.lost = voice_.lost;
  copy->UpdateGains();
  return copy;
}

HRESULT SoundBuffer::QueryInterface(REFIID riid, void** out) {
  HRESULT planned;
  if (PlannedQueryInterface(out, &planned)) return planned;
  return Base::QueryInterface(riid, out);
}

HRESULT SoundBuffer::QueryOtherInterface(REFIID riid, void** out) {
  if (riid == IID_IDirectSoundNotify && (flags_ & DSBCAPS_CTRLPOSITIONNOTIFY)) {
    *out = static_cast<IDirectSoundNotify*>(new BufferNotify(this));
    return S_OK;
  }
  if (riid == IID_IDirectSound3DBuffer && (flags_ & DSBCAPS_CTRL3D)) {
    *out = static_cast<IDirectSound3DBuffer*>(new Buffer3D(this));
    return S_OK;
  }
  return E_NOINTERFACE;
}

// Pan only attenuates the side it moves away from and never boosts the other. With volume -600 and
// pan 1000, the right gain is about 0.50 and the left about 0.50 * 0.32 = 0.16. The lock must be
// held.
void SoundBuffer::UpdateGains() {
  float gain = GainOf(volume_);
  voice_.gain_left = gain * (pan_ > 0 ? GainOf(-pan_) : 1.0f);
  voice_.gain_right = gain * (pan_ < 0 ? GainOf(pan_) : 1.0f);
}

// A stopped buffer may be written right at the play cursor. At 44,100 Hz and 4 bytes a frame the
// lead is 661 frames, or 2,644 bytes; dividing before multiplying by the frame size keeps it on a
// frame boundary. In a buffer shorter than the lead it is capped one frame below the full size, so
// that it does not wrap onto the play cursor itself. The lock must be held.
DWORD SoundBuffer::WriteCursor(DWORD play) const {
  if (!voice_.playing) return play;
  DWORD lead = voice_.frequency * kWriteLeadMs / 1000 * layout_.align;
  return (play + std::min(lead, bytes_ - layout_.align)) % bytes_;
}

HRESULT SoundBuffer::GetCaps(LPDSBCAPS caps) {
  if (!caps || caps->dwSize != sizeof(DSBCAPS)) return DSERR_INVALIDPARAM;
  // A buffer with deferred location does not claim software placement here; GetStatus reports it
  // while the buffer plays.
  caps->dwFlags = flags_ | (flags_ & DSBCAPS_LOCDEFER ? 0 : DSBCAPS_LOCSOFTWARE);
  caps->dwBufferBytes = bytes_;
  caps->dwUnlockTransferRate = 0;
  caps->dwPlayCpuOverhead = 0;
  return DS_OK;
}

HRESULT SoundBuffer::GetCurrentPosition(LPDWORD play, LPDWORD write) {
  HRESULT planned;
  if (Planned("GetCurrentPosition", &planned)) return planned;
  if (!play && !write) return DSERR_INVALIDPARAM;
  Hold hold(mixer().lock());
  // The cursor is kept in whole frames, so the reported byte offset is a multiple of the frame
  // size.
  DWORD at = voice_.frame * layout_.align;
  if (play) *play = at;
  if (write) *write = WriteCursor(at);
  return DS_OK;
}

// Passing a null format with `sizeWritten` asks for the size needed, which can exceed WAVEFORMATEX
// when the format has extra bytes.
HRESULT SoundBuffer::GetFormat(LPWAVEFORMATEX format, DWORD sizeAllocated, LPDWORD sizeWritten) {
  if (!format && !sizeWritten) return DSERR_INVALIDPARAM;
  DWORD size = static_cast<DWORD>(format_.size());
  if (format) {
    if (sizeAllocated < size) return DSERR_INVALIDPARAM;
    std::memcpy(format, format_.data(), size);
  }
  if (sizeWritten) *sizeWritten = size;
  return DS_OK;
}

HRESULT SoundBuffer::GetVolume(LPLONG volume) {
  if (!volume) return DSERR_INVALIDPARAM;
  if (!(flags_ & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
  Hold hold(mixer().lock());
  *volume = volume_;
  return DS_OK;
}

HRESULT SoundBuffer::GetPan(LPLONG pan) {
  if (!pan) return DSERR_INVALIDPARAM;
  if (!(flags_ & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
  Hold hold(mixer().lock());
  *pan = pan_;
  return DS_OK;
}

HRESULT SoundBuffer::GetFrequency(LPDWORD frequency) {
  if (!frequency) return DSERR_INVALIDPARAM;
  if (!(flags_ & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
  Hold hold(mixer().lock());
  *frequency = voice_.frequency;
  return DS_OK;
}

HRESULT SoundBuffer::GetStatus(LPDWORD status) {
  HRESULT planned;
  if (Planned("GetStatus", &planned)) return planned;
  if (!status) return DSERR_INVALIDPARAM;
  Hold hold(mixer().lock());
  DWORD s = 0;
  if (voice_.playing) s |= DSBSTATUS_PLAYING | (voice_.looping ? DSBSTATUS_LOOPING : 0);
  if (voice_.lost) s |= DSBSTATUS_BUFFERLOST;
  if (!(flags_ & DSBCAPS_LOCDEFER) || voice_.playing) s |= DSBSTATUS_LOCSOFTWARE;
  *status = s;
  return DS_OK;
}

HRESULT SoundBuffer::Initialize(LPDIRECTSOUND, LPCDSBUFFERDESC) { return DSERR_ALREADYINITIALIZED; }

// Hands out pointers straight into the sample memory, split in two where the range wraps. In a
// 1,000-byte buffer, 300 bytes from offset 900 become 100 bytes at the end and 200 at the start.
// The outputs are cleared before the checks that follow, so those failures leave null and zero.
HRESULT SoundBuffer::Lock(DWORD offset, DWORD bytes, LPVOID* audio1, LPDWORD bytes1, LPVOID* audio2,
                          LPDWORD bytes2, DWORD flags) {
  HRESULT planned;
  if (Planned("Lock", &planned)) return planned;
  if (!audio1 || !bytes1) return DSERR_INVALIDPARAM;
  *audio1 = nullptr;
  *bytes1 = 0;
  if (audio2) *audio2 = nullptr;
  if (bytes2) *bytes2 = 0;
  {
    Hold hold(mixer().lock());
    if (voice_.lost) return DSERR_BUFFERLOST;
    if (flags & DSBLOCK_FROMWRITECURSOR) offset = WriteCursor(voice_.frame * layout_.align);
  }
  // Replaces the size but not the offset, so combined with DSBLOCK_FROMWRITECURSOR the whole
  // buffer is locked starting at the write cursor.
  if (flags & DSBLOCK_ENTIREBUFFER) bytes = bytes_;
  if (offset >= bytes_ || bytes == 0 || bytes > bytes_) return DSERR_INVALIDPARAM;
  uint8_t* memory = voice_.memory->data();
  // `offset` is below `bytes_` by now, so the subtraction cannot wrap and the first part has at
  // least one byte.
  DWORD first = std::min(bytes, bytes_ - offset);
  *audio1 = memory + offset;
  *bytes1 = first;
  // A range past the end continues at the start; without room for the
  // second part the lock is the first part only.
  if (first < bytes && audio2 && bytes2) {
    *audio2 = memory;
    *bytes2 = bytes - first;
  }
  ++locks_;
  ++Live().held_locks;
  return DS_OK;
}

HRESULT SoundBuffer::Unlock(LPVOID audio1, DWORD bytes1, LPVOID audio2, DWORD bytes2) {
  HRESULT planned;
  if (Planned("Unlock", &planned)) return planned;
  uint8_t* begin = voice_.memory->data();
  uint8_t* end = begin + bytes_;
  // Compares the length with the room left after the pointer, which avoids overflowing an
  // addition. A pointer exactly at the end passes with a length of zero.
  auto inside = [&](LPVOID p, DWORD n) {
    auto* b = static_cast<uint8_t*>(p);
    return b >= begin && b <= end && n <= static_cast<DWORD>(end - b);
  };
  // The ranges are checked against the buffer as a whole, not against what Lock returned; the lock
  // count is what catches an unlock without a lock.
  if (!audio1 || !inside(audio1, bytes1) || (audio2 && !inside(audio2, bytes2)))
    return DSERR_INVALIDPARAM;
  int held = locks_.load();
  if (held <= 0) return DSERR_INVALIDPARAM;
  --locks_;
  --Live().held_locks;
  return DS_OK;
}

HRESULT SoundBuffer::Play(DWORD reserved, DWORD priority, DWORD flags) {
  HRESULT planned;
  if (Planned("Play", &planned)) return planned;
  if (reserved != 0) return DSERR_INVALIDPARAM;
  bool deferred = flags_ & DSBCAPS_LOCDEFER;
  // Priorities and location flags are accepted only for buffers with deferred location. Even
  // there, asking for hardware and software at once is refused.
  if (!deferred && (priority != 0 || (flags & ~DSBPLAY_LOOPING))) return DSERR_INVALIDPARAM;
  if ((flags & DSBPLAY_LOCHARDWARE) && (flags & DSBPLAY_LOCSOFTWARE)) return DSERR_INVALIDPARAM;
  Hold hold(mixer().lock());
  if (voice_.lost) return DSERR_BUFFERLOST;
  // The cursor is left alone, so playback resumes where it stopped, and a call on a playing buffer
  // changes just the looping mode.
  voice_.looping = flags & DSBPLAY_LOOPING;
  voice_.playing = true;
  return DS_OK;
}

HRESULT SoundBuffer::SetCurrentPosition(DWORD position) {
  HRESULT planned;
  if (Planned("SetCurrentPosition", &planned)) return planned;
  if (position >= bytes_) return DSERR_INVALIDPARAM;
  Hold hold(mixer().lock());
  // A position in the part of a frame that ends a buffer of an uneven size
  // is the buffer's end, which is where it starts again: the mixer reads
  // whole frames only.
  voice_.frame = position / layout_.align;
  // With 1,002 bytes at 4 bytes a frame, position 1,001 gives frame 250, one past the last, and
  // becomes 0.
  if (voice_.frame >= voice_.frames) voice_.frame = 0;
  voice_.fraction = 0;
  return DS_OK;
}

HRESULT SoundBuffer::SetFormat(LPCWAVEFORMATEX) { return DSERR_INVALIDCALL; }

HRESULT SoundBuffer::SetVolume(LONG volume) {
  if (!(flags_ & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
  if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
  Hold hold(mixer().lock());
  volume_ = volume;
  UpdateGains();
  return DS_OK;
}

HRESULT SoundBuffer::SetPan(LONG pan) {
  if (!(flags_ & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
  if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
  Hold hold(mixer().lock());
  pan_ = pan;
  UpdateGains();
  return DS_OK;
}

HRESULT SoundBuffer::SetFrequency(DWORD frequency) {
  if (!(flags_ & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
  // Translated before the range check, because DSBFREQUENCY_ORIGINAL is 0 and would be rejected as
  // too low.
  if (frequency == DSBFREQUENCY_ORIGINAL) frequency = layout_.rate;
  if (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX) return DSERR_INVALIDPARAM;
  Hold hold(mixer().lock());
  voice_.frequency = frequency;
  return DS_OK;
}

HRESULT SoundBuffer::Stop() {
  HRESULT planned;
  if (Planned("Stop", &planned)) return planned;
  Hold hold(mixer().lock());
  // Goes through the mixer rather than clearing `playing` here, so that the stop events are
  // signalled.
  mixer().Stop(&voice_);
  return DS_OK;
}

HRESULT SoundBuffer::Restore() {
  HRESULT planned;
  if (Planned("Restore", &planned)) return planned;
  Hold hold(mixer().lock());
  // A buffer that was not lost keeps its samples; the clearing below is for one that was.
  if (!voice_.lost) return DS_OK;
  // The buffer stays lost and its memory untouched, so the caller can try again.
  if (TakeRestoreLost()) return DSERR_BUFFERLOST;
  voice_.lost = false;
  // The memory came back empty.
  std::memset(voice_.memory->data(), 0, voice_.memory->size());
  return DS_OK;
}

// A count of zero, which removes effects, succeeds since there are none. It still has to pass the
// same checks as a real request: the buffer must be stopped and have no outstanding locks.
HRESULT SoundBuffer::SetFX(DWORD count, LPDSEFFECTDESC effects, LPDWORD results) {
  if (!(flags_ & DSBCAPS_CTRLFX)) return DSERR_CONTROLUNAVAIL;
  if (count > 0 && !effects) return DSERR_INVALIDPARAM;
  {
    Hold hold(mixer().lock());
    if (voice_.playing) return DSERR_INVALIDCALL;
  }
  if (locks_ > 0) return DSERR_INVALIDCALL;
  if (count == 0) return DS_OK;
  // No effects are mixed.
  if (results)
    for (DWORD i = 0; i < count; ++i) results[i] = 0;
  return DSERR_UNSUPPORTED;
}

HRESULT SoundBuffer::AcquireResources(DWORD, DWORD count, LPDWORD results) {
  if (!(flags_ & DSBCAPS_LOCDEFER)) return DSERR_INVALIDCALL;
  if (results)
    for (DWORD i = 0; i < count; ++i) results[i] = 0;
  return DS_OK;
}

HRESULT SoundBuffer::GetObjectInPath(REFGUID, DWORD, REFGUID, LPVOID* out) {
  if (!out) return DSERR_INVALIDPARAM;
  *out = nullptr;
  return E_NOINTERFACE;
}

HRESULT SoundBuffer::SetNotificationPositions(DWORD count, LPCDSBPOSITIONNOTIFY positions) {
  HRESULT planned;
  if (Planned("SetNotificationPositions", &planned)) return planned;
  if ((count > 0 && !positions) || count > DSBNOTIFICATIONS_MAX) return DSERR_INVALIDPARAM;
  // Every offset is checked before the list is touched, so one bad entry leaves the earlier
  // notifications in place.
  for (DWORD i = 0; i < count; ++i)
    if (positions[i].dwOffset != DSBPN_OFFSETSTOP && positions[i].dwOffset >= bytes_)
      return DSERR_INVALIDPARAM;
  Hold hold(mixer().lock());
  if (voice_.playing) return DSERR_INVALIDCALL;
  try {
    // Replaces the whole list, and a count of zero empties it.
    voice_.notifications.assign(positions, positions + count);
  } catch (...) {
    return DSERR_OUTOFMEMORY;
  }
  return DS_OK;
}

}  // namespace platform::dsound
