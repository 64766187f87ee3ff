/*
 * Plays segments as records in one list, which a recursive mutex guards together with the rest of
 * the state. InitAudio opens the port and the renderer and must come first; after CloseDown the
 * performance can't be opened again. Download prepares content, and PlaySegmentEx makes a record
 * whose sound voice, MIDI voice or silence is chosen by StartLocked. Endings aren't signalled:
 * finished records go when PlaySegmentEx or IsPlaying reaps the list, while Stop, StopPath and
 * CloseDown take out the records that match. Positions are counted in the renderer's frames.
 */
#include "dmusic/performance.h"

#include <algorithm>
#include <climits>

#include "com/no_throw.h"
#include "dmusic/audio_path.h"
#include "dmusic/midi_renderer.h"
#include "dmusic/segment.h"
#include "dmusic/segment_state.h"
#include "dmusic/sound_port.h"

namespace platform::dmusic {
namespace {

// A sound repeated a few times is laid out in one buffer, so the mixer ends
// it on the sample; longer repeats loop and are stopped by the clock.
constexpr uint64_t kMaxRepeatBytes = uint64_t{16} << 20;

}  // namespace

Performance::Performance() = default;

Performance::~Performance() { CloseDown(); }

bool Performance::open() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return phase_ == Phase::kOpen;
}

// The caller holds the mutex. Without a renderer, before InitAudio or after CloseDown, the time is
// 0.
int64_t Performance::NowLocked() const { return midi_ ? midi_->Now() : 0; }

int64_t Performance::Frames(int64_t us) const {
  int rate = midi_ ? midi_->rate() : 0;
  // Whole seconds and the rest are scaled apart, so that a very long time doesn't overflow the
  // product. At 44100 frames a second, 2500000 us gives 88200 + 22050 = 110250 frames.
  return us / 1000000 * rate + us % 1000000 * rate / 1000000;
}

HRESULT Performance::InitAudio(IDirectMusic** ppDirectMusic, IDirectSound** ppDirectSound, HWND hWnd,
                               DWORD dwDefaultPathType, DWORD dwPChannelCount, DWORD, DMUS_AUDIOPARAMS* pParams) {
  return com::NoThrow([&]() -> HRESULT {
    if (HRESULT hr = Injected("IDirectMusicPerformance8::InitAudio"); FAILED(hr)) return hr;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // A closed performance is refused here as well as an open one.
    if (phase_ != Phase::kNew) return DMUS_E_ALREADY_INITED;
    // There is no DirectMusic object of its own to hand out.
    if (ppDirectMusic) return E_NOTIMPL;
    // Path type 0 asks for no default path, so the channel count is then not looked at.
    if (dwDefaultPathType != 0 && (!IsStandardPathType(dwDefaultPathType) || dwPChannelCount == 0))
      return E_INVALIDARG;

    std::unique_ptr<SoundPort> port;
    HRESULT hr = SoundPort::Open(ppDirectSound ? *ppDirectSound : nullptr, hWnd, &port);
    if (FAILED(hr)) return hr;
    int voices = MidiRenderer::kDefaultVoices;
    // A missing or zero voice count keeps the default, and a large one is held to 1024, so 5000
    // becomes 1024.
    if (pParams && (pParams->dwValidData & DMUS_AUDIOPARAMS_VOICES) && pParams->dwVoices > 0)
      voices = static_cast<int>(std::min<DWORD>(pParams->dwVoices, 1024));
    auto midi = std::make_shared<MidiRenderer>(port->rate(), voices);
    hr = port->Attach(midi);
    if (FAILED(hr)) return hr;
    // The members are set only after the port is open and the renderer attached. A failure before
    // this leaves the phase at kNew, and the locals clean up after themselves.
    port_ = std::move(port);
    midi_ = std::move(midi);
    phase_ = Phase::kOpen;
    if (ppDirectSound && !*ppDirectSound) port_->HandOutSound(ppDirectSound);
    if (dwDefaultPathType != 0) {
      IDirectMusicAudioPath* path = nullptr;
      hr = MakePath(dwDefaultPathType, dwPChannelCount, TRUE, &path);
      if (FAILED(hr)) {
        // CloseDown takes the mutex again, which its being recursive allows, and leaves the phase
        // at kClosed. Setting it back to kNew lets the caller try InitAudio once more.
        CloseDown();
        phase_ = Phase::kNew;
        return hr;
      }
      // The reference that came with the new path passes to the member, so there is no AddRef.
      default_path_ = static_cast<AudioPath*>(path);
    }
    return S_OK;
  });
}

HRESULT Performance::CloseDown() {
  std::unique_lock<std::recursive_mutex> lock(mutex_);
  if (phase_ != Phase::kOpen) return S_OK;
  // Ending a record calls the port and the renderer, so the voices have to stop before either is
  // let go.
  StopLocked([](const Playing&) { return true; });
  for (auto& [key, d] : downloads_)
    if (d.buffer) port_->ReleaseBuffer(d.buffer);
  downloads_.clear();
  phase_ = Phase::kClosed;
  // The default path holds this performance: letting it go may end us, so
  // nothing of this object is touched after it.
  AudioPath* path = default_path_;
  default_path_ = nullptr;
  port_->Detach();
  midi_.reset();
  port_.reset();
  // The mutex is a member too: it must be unlocked before a release that may destroy it.
  lock.unlock();
  if (path) path->Release();
  return S_OK;
}

HRESULT Performance::MakePath(DWORD type, DWORD pchannels, BOOL activate, IDirectMusicAudioPath** out) {
  *out = nullptr;
  if (!IsStandardPathType(type) || pchannels == 0) return E_INVALIDARG;
  *out = new AudioPath(this, type, pchannels, activate != FALSE);
  return S_OK;
}

HRESULT Performance::CreateAudioPath(IUnknown* pSourceConfig, BOOL fActivate, IDirectMusicAudioPath** ppNewPath) {
  return com::NoThrow([&]() -> HRESULT {
    if (!ppNewPath) return E_POINTER;
    *ppNewPath = nullptr;
    if (HRESULT hr = Injected("IDirectMusicPerformance8::CreateAudioPath"); FAILED(hr)) return hr;
    if (!pSourceConfig) return E_POINTER;
    if (!open()) return DMUS_E_NOT_INIT;
    AudioPathConfig* config = AsAudioPathConfig(pSourceConfig);
    if (!config) return E_INVALIDARG;
    return MakePath(config->type(), config->pchannels(), fActivate, ppNewPath);
  });
}

HRESULT Performance::CreateStandardAudioPath(DWORD dwType, DWORD dwPChannelCount, BOOL fActivate,
                                             IDirectMusicAudioPath** ppNewPath) {
  return com::NoThrow([&]() -> HRESULT {
    if (!ppNewPath) return E_POINTER;
    *ppNewPath = nullptr;
    if (!open()) return DMUS_E_NOT_INIT;
    return MakePath(dwType, dwPChannelCount, fActivate, ppNewPath);
  });
}

HRESULT Performance::SetDefaultAudioPath(IDirectMusicAudioPath* pAudioPath) {
  std::unique_lock<std::recursive_mutex> lock(mutex_);
  if (phase_ != Phase::kOpen) return DMUS_E_NOT_INIT;
  AudioPath* path = nullptr;
  if (pAudioPath) {
    path = AsAudioPath(pAudioPath);
    // A path of another performance is refused, because StopPath and ApplyPathVolume search only
    // the records of the performance they are called on.
    if (!path || path->performance() != this) return E_INVALIDARG;
    // The new reference is taken before the old one is dropped, so setting the same path again
    // can't destroy it in between.
    path->AddRef();
  }
  AudioPath* old = default_path_;
  default_path_ = path;
  lock.unlock();
  if (old) old->Release();
  return S_OK;
}

HRESULT Performance::GetDefaultAudioPath(IDirectMusicAudioPath** ppAudioPath) {
  if (!ppAudioPath) return E_POINTER;
  *ppAudioPath = nullptr;
  if (HRESULT hr = Injected("IDirectMusicPerformance8::GetDefaultAudioPath"); FAILED(hr)) return hr;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (phase_ != Phase::kOpen) return DMUS_E_NOT_INIT;
  if (!default_path_) return DMUS_E_AUDIOPATHS_NOT_VALID;
  default_path_->AddRef();
  *ppAudioPath = default_path_;
  return S_OK;
}

HRESULT Performance::Download(const std::shared_ptr<const SegmentContent>& content) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (phase_ != Phase::kOpen) return DMUS_E_NOT_INIT;
  // The lookup creates an empty entry for new content. Its count of 0 tells it from one already
  // downloaded, and a failure below erases it again.
  Downloaded& d = downloads_[content.get()];
  if (d.count > 0) {
    ++d.count;
    return S_OK;
  }
  HRESULT hr = S_OK;
  // An empty sound or authored content prepares nothing but is still counted as downloaded, with a
  // null buffer.
  if (content->kind == SegmentContent::Kind::kWave && !content->wave.samples.empty())
    hr = port_->MakeWaveBuffer(content->wave, 1, &d.buffer);
  else if (content->kind == SegmentContent::Kind::kMidi)
    hr = midi_->Prepare();
  if (FAILED(hr)) {
    downloads_.erase(content.get());
    return hr;
  }
  // The map's key is a bare pointer. Holding the content here keeps that address from being reused
  // by other content while the entry lives.
  d.content = content;
  d.count = 1;
  return S_OK;
}

HRESULT Performance::Unload(const std::shared_ptr<const SegmentContent>& content) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (phase_ != Phase::kOpen) return DMUS_E_NOT_INIT;
  auto it = downloads_.find(content.get());
  if (it == downloads_.end()) return DMUS_E_NOT_FOUND;
  // Downloads are counted, so content downloaded twice stays until its second Unload.
  if (--it->second.count == 0) {
    // Voices playing it hold their own buffers and play on.
    if (it->second.buffer) port_->ReleaseBuffer(it->second.buffer);
    downloads_.erase(it);
  }
  return S_OK;
}

// Starts what the playing hears: a sound through its own voice of the
// sound layer, MIDI through the renderer. Without a download it keeps its
// time in silence.
HRESULT Performance::StartLocked(Playing& p, DWORD repeats, int64_t pass_frames) {
  auto d = downloads_.find(p.content.get());
  bool downloaded = d != downloads_.end();
  LONG volume = p.path ? p.path->volume() : 0;
  if (p.content->kind == SegmentContent::Kind::kMidi) {
    // MIDI is started even without a download, and the renderer is told which case it is.
    p.midi_voice = midi_->Start(p.content, pass_frames, repeats, downloaded);
    return S_OK;
  }
  // These cases succeed with a null voice, and Finished then goes by end_frame alone.
  if (p.content->kind != SegmentContent::Kind::kWave || !downloaded || !d->second.buffer) return S_OK;
  uint64_t bytes = p.content->wave.samples.size();
  // The sum is done in 64 bits so that a large repeat count can't wrap. A 2 MiB sound with 7
  // repeats takes exactly 16 MiB and is laid out; with 8 it would take 18 MiB and loops instead.
  bool laid_out = repeats != DMUS_SEG_REPEAT_INFINITE && (uint64_t{repeats} + 1) * bytes <= kMaxRepeatBytes;
  HRESULT hr = repeats == 0 ? port_->Duplicate(d->second.buffer, &p.voice)
               : laid_out   ? port_->MakeWaveBuffer(p.content->wave, repeats + 1, &p.voice)
                            : port_->Duplicate(d->second.buffer, &p.voice);
  if (FAILED(hr)) return hr;
  // Also true for endless repeats, where the voice must loop but an end_frame of INT64_MAX keeps
  // the clock from ending it. A sound without repeats plays once, whatever its size.
  p.ends_by_clock = !laid_out && repeats != 0;
  hr = port_->PlayVoice(p.voice, p.ends_by_clock, volume);
  if (FAILED(hr)) {
    // The caller drops the record on failure without looking at the voice, so the voice has to be
    // released here.
    port_->ReleaseBuffer(p.voice);
    p.voice = nullptr;
  }
  return hr;
}

HRESULT Performance::PlaySegmentEx(IUnknown* pSource, WCHAR*, IUnknown*, DWORD dwFlags, LONGLONG,
                                   IDirectMusicSegmentState** ppSegmentState, IUnknown*, IUnknown* pAudioPath) {
  return com::NoThrow([&]() -> HRESULT {
    if (ppSegmentState) *ppSegmentState = nullptr;
    HRESULT hr = Injected("IDirectMusicPerformance8::PlaySegmentEx");
    if (FAILED(hr)) return hr;
    if (!pSource) return E_POINTER;
    Segment* segment = AsSegment(pSource);
    if (!segment) return E_INVALIDARG;

    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (phase_ != Phase::kOpen) return DMUS_E_NOT_INIT;
    AudioPath* path = default_path_;
    if (pAudioPath) {
      path = AsAudioPath(pAudioPath);
      if (!path || path->performance() != this) return E_INVALIDARG;
    }
    if (!path) return DMUS_E_AUDIOPATHS_NOT_VALID;
    if (!path->active()) return DMUS_E_AUDIOPATH_INACTIVE;

    ReapLocked();
    bool secondary = (dwFlags & DMUS_SEGF_SECONDARY) != 0;
    // A primary segment takes over from the one playing.
    if (!secondary) StopLocked([](const Playing& p) { return !p.secondary; });

    DWORD repeats = segment->repeats();
    // A pass lasts at least one frame, so the division below can't be by zero.
    int64_t pass = std::max<int64_t>(Frames(segment->PassUs()), 1);
    int64_t now = NowLocked();
    // Zeroed because a null voice and a MIDI voice of 0 mean "none" to Finished and EndPlaying.
    Playing p{};
    // Converted to this interface first, so that the untyped address equals the one IsPlaying and
    // Stop compare with.
    p.segment = static_cast<IDirectMusicSegment*>(segment);
    p.content = segment->content();
    p.path = path;
    p.secondary = secondary;
    // The test divides instead of multiplying, so it can't overflow itself; an end too far off
    // counts as endless. Starting at frame 1000 with a pass of 44100 and 2 repeats, the end is
    // 1000 + 44100 * 3 = 133300.
    p.end_frame = repeats == DMUS_SEG_REPEAT_INFINITE || pass > (INT64_MAX - now) / (int64_t{repeats} + 1)
                      ? INT64_MAX
                      : now + pass * (int64_t{repeats} + 1);
    // What can fail comes before the voices start, so that a failure leaves
    // nothing playing without its record.
    playing_.reserve(playing_.size() + 1);
    p.state = new SegmentState(segment, MusicTimeAtDefaultTempo(now * 1000000 / std::max(1, midi_->rate())));
    // The inner guard turns an exception into a result, so the state's reference is released on
    // that way out too.
    hr = com::NoThrow([&] { return StartLocked(p, repeats, pass); });
    if (FAILED(hr)) {
      p.state->Release();
      return hr;
    }
    if (ppSegmentState) {
      // The list keeps the first reference and the caller gets one of its own, so the state
      // outlives the record for as long as the caller holds it.
      p.state->AddRef();
      *ppSegmentState = p.state;
    }
    playing_.push_back(p);
    return S_OK;
  });
}

bool Performance::Finished(Playing& p, int64_t now) {
  // For MIDI the renderer decides when it is over, not end_frame.
  if (p.midi_voice) return !midi_->Playing(p.midi_voice);
  if (p.voice) {
    // A looping sound with a count of repeats ends by the clock.
    if (p.ends_by_clock && now >= p.end_frame) return true;
    return !port_->VoicePlaying(p.voice);
  }
  // Nothing is heard, so the record simply lasts its computed time.
  return now >= p.end_frame;
}

// Gives up what the record owns but leaves it in the list. The caller must erase it straight
// after, since its pointers are no longer valid.
void Performance::EndPlaying(Playing& p, bool stop) {
  if (p.midi_voice && stop) midi_->Stop(p.midi_voice);
  if (p.voice) {
    port_->StopVoice(p.voice);
    port_->ReleaseBuffer(p.voice);
  }
  p.state->Release();
}

void Performance::ReapLocked() {
  int64_t now = NowLocked();
  for (auto it = playing_.begin(); it != playing_.end();) {
    if (Finished(*it, now)) {
      EndPlaying(*it, true);
      it = playing_.erase(it);
    } else {
      ++it;
    }
  }
}

// The match is called with the mutex held, once for each record; true ends that record.
template <class Match>
void Performance::StopLocked(Match match) {
  for (auto it = playing_.begin(); it != playing_.end();) {
    if (match(*it)) {
      EndPlaying(*it, true);
      it = playing_.erase(it);
    } else {
      ++it;
    }
  }
}

// Afterwards no record points to the path. Records hold it without a reference, so this has to
// happen before the path is destroyed.
void Performance::StopPath(AudioPath* path) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (phase_ != Phase::kOpen) return;
  StopLocked([path](const Playing& p) { return p.path == path; });
}

// Reaches sounds already playing; those started later read the path's volume in StartLocked.
void Performance::ApplyPathVolume(AudioPath* path) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (phase_ != Phase::kOpen) return;
  for (Playing& p : playing_)
    if (p.path == path && p.voice) port_->SetVoiceVolume(p.voice, path->volume());
}

HRESULT Performance::IsPlaying(IDirectMusicSegment* pSegment, IDirectMusicSegmentState* pSegState) {
  if (HRESULT hr = Injected("IDirectMusicPerformance8::IsPlaying"); FAILED(hr)) return hr;
  if (!pSegment && !pSegState) return E_POINTER;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (phase_ != Phase::kOpen) return DMUS_E_NOT_INIT;
  // Records that have ended since the last call are dropped first, or they would still be reported
  // as playing.
  ReapLocked();
  for (const Playing& p : playing_) {
    // When both a segment and a state are given, one record has to match both.
    if (pSegment && p.segment != static_cast<const void*>(pSegment)) continue;
    if (pSegState && p.state != pSegState) continue;
    return S_OK;
  }
  return S_FALSE;
}

HRESULT Performance::Stop(IDirectMusicSegment* pSegment, IDirectMusicSegmentState* pSegmentState, MUSIC_TIME,
                          DWORD) {
  if (HRESULT hr = Injected("IDirectMusicPerformance8::Stop"); FAILED(hr)) return hr;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (phase_ != Phase::kOpen) return DMUS_E_NOT_INIT;
  // A null argument matches everything, so two nulls stop all that plays. The stop happens at
  // once.
  StopLocked([&](const Playing& p) {
    if (pSegment && p.segment != static_cast<const void*>(pSegment)) return false;
    if (pSegmentState && p.state != pSegmentState) return false;
    return true;
  });
  return S_OK;
}

HRESULT Performance::StopEx(IUnknown* pObjectToStop, LONGLONG, DWORD dwFlags) {
  if (!pObjectToStop) return Stop(nullptr, nullptr, 0, dwFlags);
  if (Segment* segment = AsSegment(pObjectToStop)) return Stop(segment, nullptr, 0, dwFlags);
  if (auto* state = dynamic_cast<SegmentState*>(pObjectToStop)) return Stop(nullptr, state, 0, dwFlags);
  return E_INVALIDARG;
}

HRESULT Performance::GetTime(REFERENCE_TIME* prtNow, MUSIC_TIME* pmtNow) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (phase_ != Phase::kOpen) return DMUS_E_NOT_INIT;
  int64_t now = NowLocked();
  // Split like Frames, in the other direction: at 44100 frames a second, frame 66150 gives 1000000
  // + 500000 = 1500000 us.
  int64_t us = now / midi_->rate() * 1000000 + now % midi_->rate() * 1000000 / midi_->rate();
  // Reference time counts units of 100 ns, ten to a microsecond.
  if (prtNow) *prtNow = us * 10;
  if (pmtNow) *pmtNow = MusicTimeAtDefaultTempo(us);
  return S_OK;
}

Performance* AsPerformance(IUnknown* object) { return dynamic_cast<Performance*>(object); }

HRESULT MakePerformance(REFIID riid, void** out) {
  if (HRESULT hr = Injected("CoCreateInstance(DirectMusicPerformance)"); FAILED(hr)) return hr;
  return com::HandOut(new Performance, riid, out);
}

}  // namespace platform::dmusic
