// A segment: what it plays (content.h), its length and repeats, and the
// calls that download it to a performance (directly or through one of its
// audio paths).
#pragma once

#include <atomic>
#include <memory>

#include "com/com_object.h"
#include "dmusic/content.h"
#include "dmusic/hooks.h"

namespace platform::dmusic {

class Performance;

class Segment final : public com::Object<IDirectMusicSegment8, IID_IDirectMusicSegment, IID_IDirectMusicSegment8>,
                      Counted<&LiveCounts::segments> {
 public:
  explicit Segment(std::shared_ptr<const SegmentContent> content);

  const std::shared_ptr<const SegmentContent>& content() const { return content_; }
  DWORD repeats() const { return repeats_; }
  // One pass in microseconds: the content's time scaled to the length set.
  int64_t PassUs() const;

  HRESULT GetLength(MUSIC_TIME* pmtLength) override;
  HRESULT SetLength(MUSIC_TIME mtLength) override;
  HRESULT GetRepeats(DWORD* pdwRepeats) override;
  HRESULT SetRepeats(DWORD dwRepeats) override;
  HRESULT GetParam(REFGUID rguidType, DWORD dwGroupBits, DWORD dwIndex, MUSIC_TIME mtTime, MUSIC_TIME* pmtNext,
                   void* pParam) override;
  HRESULT SetParam(REFGUID rguidType, DWORD dwGroupBits, DWORD dwIndex, MUSIC_TIME mtTime, void* pParam) override;
  HRESULT GetAudioPathConfig(IUnknown** ppAudioPathConfig) override;
  HRESULT Download(IUnknown* pAudioPath) override;
  HRESULT Unload(IUnknown* pAudioPath) override;

 private:
  HRESULT ToPerformance(const char* call, IUnknown* target,
                        HRESULT (Performance::*step)(const std::shared_ptr<const SegmentContent>&));

  std::shared_ptr<const SegmentContent> content_;
  std::atomic<MUSIC_TIME> length_;
  std::atomic<DWORD> repeats_{0};
  bool standard_midi_ = false;
};

// Our segment behind an interface pointer, or null for anyone else's.
Segment* AsSegment(IUnknown* object);

// A new segment of the authoring format, for the readers that know it.
IDirectMusicSegment8* MakeAuthoredSegment(const AuthoredSegment& authored);

}  // namespace platform::dmusic
