// One playing of a segment, as PlaySegmentEx hands it out.
#pragma once

#include "com/com_object.h"
#include "dmusic/hooks.h"

namespace platform::dmusic {

// Ties one playing to its segment and start time. It holds a reference to the segment from
// construction to destruction, so the segment stays valid while anyone keeps the state, even after
// the playing has ended. The segment must not be null.
class SegmentState final
    : public com::Object<IDirectMusicSegmentState, IID_IDirectMusicSegmentState, IID_IDirectMusicSegmentState8>,
      Counted<&LiveCounts::segment_states> {
 public:
  SegmentState(IDirectMusicSegment* segment, MUSIC_TIME start) : segment_(segment), start_(start) {
    segment_->AddRef();
  }
  ~SegmentState() override { segment_->Release(); }

  IDirectMusicSegment* segment() const { return segment_; }

  HRESULT GetSegment(IDirectMusicSegment** ppSegment) override {
    if (!ppSegment) return E_POINTER;
    // The caller gets a reference of its own, apart from the one the destructor releases.
    segment_->AddRef();
    *ppSegment = segment_;
    return S_OK;
  }
  HRESULT GetStartTime(MUSIC_TIME* pmtStart) override {
    if (!pmtStart) return E_POINTER;
    *pmtStart = start_;
    return S_OK;
  }

 private:
  IDirectMusicSegment* segment_;
  MUSIC_TIME start_;
};

}  // namespace platform::dmusic
