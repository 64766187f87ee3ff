// The performance: opens the sound layer at InitAudio, keeps what segments
// downloaded to it (a buffer for a sound, the synthesizer for MIDI), plays
// segments on its audio paths and answers what is playing by the mixer's
// clock.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "com/com_object.h"
#include "dmusic/content.h"
#include "dmusic/hooks.h"

struct IDirectSoundBuffer;

namespace platform::dmusic {

class AudioPath;
class MidiRenderer;
class SegmentState;
class SoundPort;

class Performance final
    : public com::Object<IDirectMusicPerformance8, IID_IDirectMusicPerformance, IID_IDirectMusicPerformance8>,
      Counted<&LiveCounts::performances> {
 public:
  Performance();
  ~Performance() override;

  bool open() const;

  // For segments: their content downloaded to this performance (counted),
  // and unloaded again.
  HRESULT Download(const std::shared_ptr<const SegmentContent>& content);
  HRESULT Unload(const std::shared_ptr<const SegmentContent>& content);
  // For audio paths.
  void StopPath(AudioPath* path);
  void ApplyPathVolume(AudioPath* path);

  HRESULT Stop(IDirectMusicSegment* pSegment, IDirectMusicSegmentState* pSegmentState, MUSIC_TIME mtTime,
               DWORD dwFlags) override;
  HRESULT IsPlaying(IDirectMusicSegment* pSegment, IDirectMusicSegmentState* pSegState) override;
  HRESULT GetTime(REFERENCE_TIME* prtNow, MUSIC_TIME* pmtNow) override;
  HRESULT CloseDown() override;
  HRESULT InitAudio(IDirectMusic** ppDirectMusic, IDirectSound** ppDirectSound, HWND hWnd, DWORD dwDefaultPathType,
                    DWORD dwPChannelCount, DWORD dwFlags, DMUS_AUDIOPARAMS* pParams) override;
  HRESULT PlaySegmentEx(IUnknown* pSource, WCHAR* pwzSegmentName, IUnknown* pTransition, DWORD dwFlags,
                        LONGLONG i64StartTime, IDirectMusicSegmentState** ppSegmentState, IUnknown* pFrom,
                        IUnknown* pAudioPath) override;
  HRESULT StopEx(IUnknown* pObjectToStop, LONGLONG i64StopTime, DWORD dwFlags) override;
  HRESULT CreateAudioPath(IUnknown* pSourceConfig, BOOL fActivate, IDirectMusicAudioPath** ppNewPath) override;
  HRESULT CreateStandardAudioPath(DWORD dwType, DWORD dwPChannelCount, BOOL fActivate,
                                  IDirectMusicAudioPath** ppNewPath) override;
  HRESULT SetDefaultAudioPath(IDirectMusicAudioPath* pAudioPath) override;
  HRESULT GetDefaultAudioPath(IDirectMusicAudioPath** ppAudioPath) override;

 private:
  enum class Phase { kNew, kOpen, kClosed };

  struct Downloaded {
    std::shared_ptr<const SegmentContent> content;
    int count = 0;
    IDirectSoundBuffer* buffer = nullptr;  // a sound's samples
  };

  struct Playing {
    SegmentState* state;        // a reference
    const void* segment;        // the segment's identity
    std::shared_ptr<const SegmentContent> content;
    AudioPath* path;            // no reference: paths outlive nothing they play (StopPath)
    bool secondary;
    int64_t end_frame;          // INT64_MAX while repeating for ever
    IDirectSoundBuffer* voice;  // a sound that is heard
    bool ends_by_clock;         // a looping voice stopped at end_frame
    uint64_t midi_voice;        // MIDI that is rendered, or 0
  };

  int64_t NowLocked() const;
  int64_t Frames(int64_t us) const;
  bool Finished(Playing& p, int64_t now);
  void EndPlaying(Playing& p, bool stop);
  void ReapLocked();
  HRESULT StartLocked(Playing& p, DWORD repeats, int64_t pass_frames);
  template <class Match>
  void StopLocked(Match match);
  HRESULT MakePath(DWORD type, DWORD pchannels, BOOL activate, IDirectMusicAudioPath** out);

  mutable std::recursive_mutex mutex_;
  Phase phase_ = Phase::kNew;
  std::unique_ptr<SoundPort> port_;
  std::shared_ptr<MidiRenderer> midi_;
  AudioPath* default_path_ = nullptr;
  std::map<const SegmentContent*, Downloaded> downloads_;
  std::vector<Playing> playing_;
};

// Ours behind an interface pointer, or null.
Performance* AsPerformance(IUnknown* object);

}  // namespace platform::dmusic
