// The performance's way to the sound layer: its DirectSound object, buffers
// for wave segments (played as secondary buffers of the one mixer), and the
// mixer's pull of the rendered MIDI. The only file of this family that
// knows the sound layer's calls is its source.
#pragma once

#include <memory>

#include "dmusic/wave_data.h"
#include "platform/dmusic.h"

struct IDirectSoundBuffer;

namespace platform::dmusic {

class MidiRenderer;

class SoundPort {
 public:
  // Opens the sound layer, or takes the given DirectSound object (with a
  // reference of its own); DSERR_NODRIVER without a sound device.
  static HRESULT Open(IDirectSound* given, HWND window, std::unique_ptr<SoundPort>* out);
  virtual ~SoundPort() = default;

  // The DirectSound object, with a reference for the caller.
  virtual void HandOutSound(IDirectSound** out) = 0;
  // Frames a second at which the MIDI is rendered.
  virtual int rate() const = 0;

  // A buffer holding the sound `copies` times in a row.
  virtual HRESULT MakeWaveBuffer(const WaveData& wave, DWORD copies, IDirectSoundBuffer** out) = 0;
  // A voice of its own over the same samples.
  virtual HRESULT Duplicate(IDirectSoundBuffer* original, IDirectSoundBuffer** out) = 0;
  // Plays from the start at a volume in hundredths of a decibel.
  virtual HRESULT PlayVoice(IDirectSoundBuffer* voice, bool looping, LONG volume) = 0;
  virtual void SetVoiceVolume(IDirectSoundBuffer* voice, LONG volume) = 0;
  virtual bool VoicePlaying(IDirectSoundBuffer* voice) = 0;
  virtual void StopVoice(IDirectSoundBuffer* voice) = 0;
  virtual void ReleaseBuffer(IDirectSoundBuffer* buffer) = 0;

  // The mixer pulls the renderer's frames from now until Detach.
  virtual HRESULT Attach(std::shared_ptr<MidiRenderer> renderer) = 0;
  virtual void Detach() = 0;
};

}  // namespace platform::dmusic
