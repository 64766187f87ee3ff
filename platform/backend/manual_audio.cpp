/*
 * Keeps one process-wide clock that at most one ManualAudio holds between Start and Stop.
 * Advancing it renders the holder's source on the calling thread and appends the result to a
 * capture that outlives Stop until it is cleared. One mutex guards all of this state, also while
 * Render runs.
 */
#include "backend/manual_audio.h"

#include <mutex>
#include <new>

namespace platform::backend {
namespace {

struct Clock {
  std::mutex lock;
  ManualAudio* open = nullptr;
  AudioSource* source = nullptr;
  std::vector<float> captured;
  int rate = 0;
};

Clock& State() {
  static Clock clock;
  return clock;
}

}  // namespace

ManualAudio::~ManualAudio() { Stop(); }

bool ManualAudio::Start(AudioSource* source, std::string* error) {
  Clock& c = State();
  std::lock_guard<std::mutex> hold(c.lock);
  if (c.open) {
    *error = "the manual audio clock is in use";
    return false;
  }
  c.open = this;
  c.source = source;
  return true;
}

void ManualAudio::Stop() {
  Clock& c = State();
  std::lock_guard<std::mutex> hold(c.lock);
  // An object whose Start was refused also gets here from its destructor and must not close the
  // holder's clock.
  if (c.open != this) return;
  c.open = nullptr;
  c.source = nullptr;
}

void ManualAudio::Advance(int frames) {
  Clock& c = State();
  std::lock_guard<std::mutex> hold(c.lock);
  if (c.open != this || frames <= 0) return;
  size_t start = c.captured.size();
  try {
    // Two floats a frame: 256 frames add 512.
    c.captured.resize(start + static_cast<size_t>(frames) * 2);
  } catch (const std::bad_alloc&) {
    return;  // no room to keep the mix: the clock does not move
  }
  c.rate = c.source->Render(c.captured.data() + start, frames);
}

bool AdvanceManualAudio(int frames) {
  ManualAudio* open;
  {
    // Released before Advance, which locks the same non-recursive mutex and would deadlock.
    std::lock_guard<std::mutex> hold(State().lock);
    open = State().open;
  }
  if (!open) return false;
  open->Advance(frames);
  return true;
}

std::vector<float> ManualAudioCapture() {
  std::lock_guard<std::mutex> hold(State().lock);
  return State().captured;
}

int ManualAudioRate() {
  std::lock_guard<std::mutex> hold(State().lock);
  return State().rate;
}

void ClearManualAudioCapture() {
  std::lock_guard<std::mutex> hold(State().lock);
  State().captured.clear();
}

}  // namespace platform::backend
