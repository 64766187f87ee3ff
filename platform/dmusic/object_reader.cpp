/*
 * Picks a reader by looking at the bytes rather than the name: a segment request is tried as a
 * wave, then as MIDI, and what neither recognises goes to the hook. Bytes recognised but damaged
 * fail at once and never reach the hook.
 */
#include "dmusic/object_reader.h"

#include "dmusic/hooks.h"
#include "dmusic/segment.h"

namespace platform::dmusic {

HRESULT ReadObject(REFGUID clsid, const std::string& name, const uint8_t* data, size_t size, IUnknown** out) {
  *out = nullptr;
  if (clsid == CLSID_DirectMusicSegment) {
    if (LooksLikeWave(data, size)) {
      WaveData wave;
      HRESULT hr = ReadWaveData(data, size, &wave);
      if (FAILED(hr)) return hr;
      *out = static_cast<IDirectMusicSegment8*>(new Segment(MakeWaveContent(std::move(wave))));
      return S_OK;
    }
    if (LooksLikeMidi(data, size)) {
      MidiSequence midi;
      HRESULT hr = ReadMidiFile(data, size, &midi);
      if (FAILED(hr)) return hr;
      *out = static_cast<IDirectMusicSegment8*>(new Segment(MakeMidiContent(std::move(midi))));
      return S_OK;
    }
  }
  const Hooks& hooks = TheHooks();
  if (!hooks.read_foreign) return DMUS_E_LOADER_FORMATNOTSUPPORTED;
  HRESULT hr = hooks.read_foreign(clsid, name, data, size, out);
  // A failing hook may still have set the result, so its reference is dropped and the caller gets
  // null with the error.
  if (FAILED(hr) && *out) {
    (*out)->Release();
    *out = nullptr;
  }
  return hr;
}

}  // namespace platform::dmusic
