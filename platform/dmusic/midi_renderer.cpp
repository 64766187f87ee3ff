#include "dmusic/midi_renderer.h"

#include <algorithm>
#include <climits>

#include "backend/midi_synth.h"
#include "win32/debug_output.h"

namespace platform::dmusic {

struct MidiRenderer::Voice {
  uint64_t id;
  std::shared_ptr<const SegmentContent> content;
  int64_t pass_frames;
  int64_t pass_start;
  DWORD passes_left;  // after this one; DMUS_SEG_REPEAT_INFINITE never runs out
  size_t next = 0;    // the next event of this pass
  bool audible;
};

MidiRenderer::MidiRenderer(int rate, int voices) : rate_(rate), polyphony_(voices) {}
MidiRenderer::~MidiRenderer() = default;

HRESULT MidiRenderer::Prepare() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (synth_) return S_OK;
  if (tried_) return DMUS_E_SYNTHNOTCONFIGURED;
  tried_ = true;
  std::string error;
  synth_ = backend::MidiSynth::Open(rate_, polyphony_, &error);
  if (!synth_) {
    platform::win32::DebugLine("DirectMusic: %s", error.c_str());
    return DMUS_E_SYNTHNOTCONFIGURED;
  }
  return S_OK;
}

uint64_t MidiRenderer::Start(std::shared_ptr<const SegmentContent> content, int64_t pass_frames, DWORD repeats,
                             bool audible) {
  std::lock_guard<std::mutex> lock(mutex_);
  Voice v{next_id_++, std::move(content), std::max<int64_t>(pass_frames, 1), now_, repeats, 0, audible && synth_};
  voices_.push_back(std::move(v));
  return voices_.back().id;
}

void MidiRenderer::Stop(uint64_t voice) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = voices_.begin(); it != voices_.end(); ++it) {
    if (it->id == voice) {
      EndVoice(*it, true);
      voices_.erase(it);
      return;
    }
  }
}

bool MidiRenderer::Playing(uint64_t voice) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::any_of(voices_.begin(), voices_.end(), [voice](const Voice& v) { return v.id == voice; });
}

int64_t MidiRenderer::Now() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return now_;
}

// The frame of the voice's next event in this pass, or -1 when the pass has
// no more.
int64_t MidiRenderer::EventFrame(const Voice& v) const {
  const std::vector<MidiEvent>& events = v.content->midi.events;
  if (v.next >= events.size()) return -1;
  int64_t at = v.pass_start + events[v.next].time_us * rate_ / 1000000;
  return at < v.pass_start + v.pass_frames ? at : -1;
}

int64_t MidiRenderer::NextFrame(const Voice& v) const {
  int64_t event = EventFrame(v);
  return event >= 0 ? event : v.pass_start + v.pass_frames;
}

// A stop silences the voice's channels at once; a natural end only lets its
// notes go, so they ring out.
void MidiRenderer::EndVoice(const Voice& v, bool at_once) {
  if (!v.audible) return;
  for (int ch = 0; ch < 16; ++ch) {
    if (!(v.content->midi.channels_used & (1u << ch))) continue;
    if (at_once) synth_->Silence(ch);
    else synth_->Send(static_cast<uint8_t>(0xB0 | ch), 123, 0);  // all notes off
  }
}

// What happens at the voice's next frame: its event goes to the synthesizer,
// or its pass ends (and the next one starts, or the voice is done).
void MidiRenderer::Apply(Voice& v) {
  if (EventFrame(v) >= 0) {
    const MidiEvent& e = v.content->midi.events[v.next++];
    if (!v.audible) return;
    if (e.status == 0xF0) synth_->SysEx(v.content->midi.sysex.data() + e.sysex_offset, e.sysex_size);
    else synth_->Send(e.status, e.data1, e.data2);
    return;
  }
  EndVoice(v, false);
  if (v.passes_left == 0) {
    v.pass_frames = -1;  // done: removed by Render
    return;
  }
  if (v.passes_left != DMUS_SEG_REPEAT_INFINITE) --v.passes_left;
  v.pass_start += v.pass_frames;
  v.next = 0;
}

void MidiRenderer::Render(float* out, int frames) {
  std::lock_guard<std::mutex> lock(mutex_);
  const int64_t end = now_ + frames;
  int64_t cursor = now_;
  // Events are sent at their own frame: the synthesizer renders up to each
  // one first.
  for (;;) {
    Voice* first = nullptr;
    int64_t at = end;
    for (Voice& v : voices_) {
      int64_t f = std::max(NextFrame(v), cursor);
      if (f < at) {
        at = f;
        first = &v;
      }
    }
    if (!first) break;
    if (synth_ && at > cursor) synth_->MixInto(out + 2 * (cursor - now_), static_cast<int>(at - cursor));
    cursor = at;
    Apply(*first);
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.pass_frames < 0; }),
                  voices_.end());
  }
  if (synth_ && end > cursor) synth_->MixInto(out + 2 * (cursor - now_), static_cast<int>(end - cursor));
  now_ = end;
}

}  // namespace platform::dmusic
