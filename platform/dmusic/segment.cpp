/*
 * Holds the settings of one segment over shared, constant content, so changing the length or
 * repeats never touches the content itself. A performance reads content, repeats and PassUs when
 * it starts a playing; later changes affect only the next one. Download and Unload both pass
 * through ToPerformance, which finds the performance behind the target and hands it the content.
 */
#include "dmusic/segment.h"

#include <algorithm>

#include "com/no_throw.h"
#include "dmusic/audio_path.h"
#include "dmusic/performance.h"

namespace platform::dmusic {

// The argument has been moved from by the time the length is set, so that is read through the
// member. This needs content_ declared before length_, and content that isn't null.
Segment::Segment(std::shared_ptr<const SegmentContent> content)
    : content_(std::move(content)), length_(content_->length) {}

int64_t Segment::PassUs() const {
  // Read once, so that the test and the scaling use the same value even if another thread sets the
  // length meanwhile.
  MUSIC_TIME length = length_;
  if (length == content_->length) return content_->length_us;
  // Content without a length gives no ratio to scale by and would divide by zero, so the default
  // tempo is used.
  if (content_->length <= 0) return UsAtDefaultTempo(length);
  // A length set far past the content's is held to about a hundred years.
  double us = static_cast<double>(content_->length_us) * length / content_->length;
  return static_cast<int64_t>(std::min(us, 3e15));
}

HRESULT Segment::GetLength(MUSIC_TIME* pmtLength) {
  if (!pmtLength) return E_POINTER;
  *pmtLength = length_;
  return S_OK;
}

HRESULT Segment::SetLength(MUSIC_TIME mtLength) {
  if (mtLength <= 0) return E_INVALIDARG;
  length_ = mtLength;
  return S_OK;
}

HRESULT Segment::GetRepeats(DWORD* pdwRepeats) {
  if (!pdwRepeats) return E_POINTER;
  *pdwRepeats = repeats_;
  return S_OK;
}

HRESULT Segment::SetRepeats(DWORD dwRepeats) {
  if (HRESULT hr = Injected("IDirectMusicSegment8::SetRepeats"); FAILED(hr)) return hr;
  repeats_ = dwRepeats;
  return S_OK;
}

// A sound or a MIDI file has no style track; only a segment of the authoring
// format that names a style answers for one.
HRESULT Segment::GetParam(REFGUID rguidType, DWORD, DWORD dwIndex, MUSIC_TIME, MUSIC_TIME* pmtNext, void* pParam) {
  if (HRESULT hr = Injected("IDirectMusicSegment8::GetParam"); FAILED(hr)) return hr;
  if (pmtNext) *pmtNext = 0;
  if (rguidType != GUID_IDirectMusicStyle) return DMUS_E_TYPE_UNSUPPORTED;
  if (!pParam) return E_POINTER;
  IDirectMusicStyle8* style = content_->authored.style;
  // There is at most one style, so only index 0 can find it.
  if (!style || dwIndex != 0) return DMUS_E_TRACK_NOT_FOUND;
  // The content keeps its own reference; this one is for the caller to release.
  style->AddRef();
  *static_cast<IDirectMusicStyle8**>(pParam) = style;
  return S_OK;
}

// GUID_StandardMIDIFile tells the segment's instruments to follow General
// MIDI: only a MIDI segment has them.
HRESULT Segment::SetParam(REFGUID rguidType, DWORD, DWORD, MUSIC_TIME, void*) {
  if (HRESULT hr = Injected("IDirectMusicSegment8::SetParam"); FAILED(hr)) return hr;
  if (rguidType != GUID_StandardMIDIFile) return DMUS_E_TYPE_UNSUPPORTED;
  if (content_->kind != SegmentContent::Kind::kMidi) return DMUS_E_TRACK_NOT_FOUND;
  standard_midi_ = true;
  return S_OK;
}

HRESULT Segment::GetAudioPathConfig(IUnknown** ppAudioPathConfig) {
  return com::NoThrow([&]() -> HRESULT {
    if (!ppAudioPathConfig) return E_POINTER;
    *ppAudioPathConfig = nullptr;
    if (HRESULT hr = Injected("IDirectMusicSegment8::GetAudioPathConfig"); FAILED(hr)) return hr;
    const AuthoredSegment& a = content_->authored;
    if (content_->kind != SegmentContent::Kind::kAuthored || !a.has_path_config) return DMUS_E_NOT_FOUND;
    *ppAudioPathConfig = new AudioPathConfig(a.path_type, a.pchannels);
    return S_OK;
  });
}

HRESULT Segment::Download(IUnknown* pAudioPath) {
  return ToPerformance("IDirectMusicSegment8::Download", pAudioPath, &Performance::Download);
}

HRESULT Segment::Unload(IUnknown* pAudioPath) {
  return ToPerformance("IDirectMusicSegment8::Unload", pAudioPath, &Performance::Unload);
}

// Downloads and unloads go to the performance the target stands for.
HRESULT Segment::ToPerformance(const char* call, IUnknown* target,
                               HRESULT (Performance::*step)(const std::shared_ptr<const SegmentContent>&)) {
  return com::NoThrow([&]() -> HRESULT {
    HRESULT hr = Injected(call);
    // An injected failure skips the work but still reaches Recorded below, as does a target that
    // has no performance.
    if (SUCCEEDED(hr)) {
      Performance* performance = nullptr;
      hr = PerformanceOfTarget(target, &performance);
      if (SUCCEEDED(hr)) hr = (performance->*step)(content_);
    }
    return Recorded(call, this, target, hr);
  });
}

Segment* AsSegment(IUnknown* object) { return dynamic_cast<Segment*>(object); }

IDirectMusicSegment8* MakeAuthoredSegment(const AuthoredSegment& authored) {
  return new Segment(MakeAuthoredContent(authored));
}

}  // namespace platform::dmusic
