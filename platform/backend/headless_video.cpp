/*
 * Keeps windows as entries in a map and answers the video interface from them, with no display
 * behind it. The focus is a single window id, or 0 for none; it is set by Raise and moved or
 * cleared when the focused window is destroyed or hidden. Waiting for an event runs the idle
 * handler instead of blocking.
 */
#include "backend/headless_video.h"

#include "backend/ui.h"

namespace platform::backend {
namespace {

// A function-local static is built on first use, so the handler can be set even during static
// initialisation elsewhere.
IdleHandler& Idle() {
  static IdleHandler idle;
  return idle;
}

}  // namespace

void SetIdleHandler(IdleHandler handler) { Idle() = std::move(handler); }

uint32_t HeadlessVideo::CreateWindow(const std::string&, int, int, int w, int h) {
  // Ids start at 1, which leaves 0 free to mean no window. The new window is hidden and has no
  // owner or focus.
  uint32_t id = next_id_++;
  Record r;
  r.w = w;
  r.h = h;
  windows_[id] = r;
  return id;
}

void HeadlessVideo::SetBounds(uint32_t id, int, int, int w, int h) {
  auto it = windows_.find(id);
  if (it == windows_.end()) return;
  it->second.w = w;
  it->second.h = h;
}

// Its own window manager grants full screen at once: the window is the
// desktop's size while it lasts.
void HeadlessVideo::SetFullScreen(uint32_t id, bool full) {
  auto it = windows_.find(id);
  // The stored size is untouched: a 640 x 480 window reports 1024 x 768 while full screen and 640
  // x 480 again afterwards.
  if (it != windows_.end()) it->second.full_screen = full;
}

void HeadlessVideo::WindowSize(uint32_t id, int* w, int* h) {
  auto it = windows_.find(id);
  *w = *h = 0;
  if (it == windows_.end()) return;
  DisplayMode desk;
  DesktopMode(&desk);
  *w = it->second.full_screen ? desk.width : it->second.w;
  *h = it->second.full_screen ? desk.height : it->second.h;
}

// Returns the window that receives the focus, or 0 if it does not move. Only a focused window
// hands it on, and only to an owner that still exists and is shown.
uint32_t HeadlessVideo::DestroyWindow(uint32_t id) {
  auto it = windows_.find(id);
  if (it == windows_.end()) return 0;
  uint32_t owner = it->second.owner;
  windows_.erase(it);
  if (focus_ != id) return 0;
  auto o = windows_.find(owner);
  focus_ = o != windows_.end() && o->second.shown ? owner : 0;
  return focus_;
}

void HeadlessVideo::SetOwner(uint32_t id, uint32_t owner) {
  auto it = windows_.find(id);
  if (it != windows_.end()) it->second.owner = owner;
}

void HeadlessVideo::Show(uint32_t id, bool show) {
  auto it = windows_.find(id);
  if (it == windows_.end()) return;
  it->second.shown = show;
  // Unlike destruction, hiding clears the focus without passing it to the owner.
  if (!show && focus_ == id) focus_ = 0;
}

bool HeadlessVideo::Raise(uint32_t id) {
  auto it = windows_.find(id);
  if (it == windows_.end() || !it->second.shown) return false;
  focus_ = id;
  return true;
}

bool HeadlessVideo::PollEvent(Event* event) {
  if (!TakeQuitRequest()) return false;
  *event = Event();
  event->type = Event::kQuit;
  return true;
}

bool HeadlessVideo::WaitEvent(Event* event) {
  if (PollEvent(event)) return true;
  // Whatever the script does arrives through the platform's own queues.
  if (!Idle() || !Idle()()) return false;
  *event = Event();
  event->type = Event::kWake;
  return true;
}

void HeadlessVideo::DesktopMode(DisplayMode* mode) { *mode = {1024, 768, 60, 32}; }

std::vector<DisplayMode> HeadlessVideo::DisplayModes() {
  return {{640, 480, 60, 32}, {800, 600, 60, 32}, {1024, 768, 60, 32}};
}

std::unique_ptr<UiScreen> HeadlessVideo::NewUiScreen() { return NewPlainScreen(); }

}  // namespace platform::backend
