#include "backend/sdl_video.h"
#include "backend/sdl_keys.h"
#include "backend/ui.h"

#include <SDL.h>

#include <algorithm>

#include <cstring>

namespace platform::backend {

bool SdlVideo::Start() {
  // A click that gives a window the focus is a click in it too, as on the
  // platform: by default SDL drops a press that comes with the focus.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // Windows show their pixels through the window system's own framebuffer
  // (shared memory on X11), not through an OpenGL texture: on a software
  // OpenGL driver that round trip costs more than drawing the frame.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Ctrl+C and SIGTERM are the platform's own (video.h), headless or not.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return false;
  wake_event_ = SDL_RegisterEvents(1);
  // The X server's configure notices give the windows' real sizes.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  SDL_EventState(SDL_TEXTINPUT, SDL_DISABLE);
  return true;
}

SdlVideo::~SdlVideo() {
  // The server is done with the frames before their windows go.
  frames_.reset();
  if (scaled_) SDL_FreeSurface(scaled_);
  for (auto& w : windows_) SDL_DestroyWindow(w.second);
}

SDL_Window* SdlVideo::Find(uint32_t id) const {
  auto it = windows_.find(id);
  return it == windows_.end() ? nullptr : it->second;
}

uint32_t SdlVideo::CreateWindow(const std::string& title, int x, int y, int w, int h) {
  SDL_Window* window = SDL_CreateWindow(title.c_str(), x, y, w, h, SDL_WINDOW_HIDDEN);
  if (!window) return 0;
  uint32_t id = SDL_GetWindowID(window);
  windows_[id] = window;
  real_[id] = {X11WindowOf(window), w, h};
  if (!frames_tried_ && real_[id].x11.display) {
    frames_tried_ = true;
    frames_ = X11Frames::Open(real_[id].x11.display);
  }
  return id;
}

uint32_t SdlVideo::DestroyWindow(uint32_t id) {
  if (SDL_Window* w = Find(id)) {
    if (frames_ && real_[id].x11.display) frames_->Forget(real_[id].x11.window);
    SDL_DestroyWindow(w);
    windows_.erase(id);
    real_.erase(id);
    // With the last window goes the frames' connection: a program that ends
    // after its X server (a test's own) must not find it open at exit, where
    // closing it would wait for the server.
    if (windows_.empty()) {
      frames_.reset();
      frames_tried_ = false;
    }
  }
  return 0;
}

void SdlVideo::SetOwner(uint32_t id, uint32_t owner) {
  SDL_Window* w = Find(id);
  SDL_Window* o = Find(owner);
  if (w && o) SDL_SetWindowModalFor(w, o);
}

void SdlVideo::SetTitle(uint32_t id, const std::string& title) {
  if (SDL_Window* w = Find(id)) SDL_SetWindowTitle(w, title.c_str());
}

void SdlVideo::SetBounds(uint32_t id, int x, int y, int w, int h) {
  if (SDL_Window* win = Find(id)) {
    SDL_SetWindowPosition(win, x, y);
    SDL_SetWindowSize(win, w, h);
    // Granted unless the server says otherwise.
    real_[id].w = w;
    real_[id].h = h;
  }
}

void SdlVideo::Show(uint32_t id, bool show) {
  if (SDL_Window* w = Find(id)) {
    if (show)
      SDL_ShowWindow(w);
    else
      SDL_HideWindow(w);
  }
}

void SdlVideo::Minimize(uint32_t id) {
  if (SDL_Window* w = Find(id)) SDL_MinimizeWindow(w);
}

void SdlVideo::Restore(uint32_t id) {
  if (SDL_Window* w = Find(id)) SDL_RestoreWindow(w);
}

void SdlVideo::SetDecorated(uint32_t id, bool bordered, bool resizable) {
  if (SDL_Window* w = Find(id)) {
    SDL_SetWindowBordered(w, bordered ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowResizable(w, resizable ? SDL_TRUE : SDL_FALSE);
  }
}

void SdlVideo::SetMinimumSize(uint32_t id, int w, int h) {
  if (SDL_Window* win = Find(id)) SDL_SetWindowMinimumSize(win, w < 1 ? 1 : w, h < 1 ? 1 : h);
}

void SdlVideo::SetFullScreen(uint32_t id, bool full) {
  if (SDL_Window* w = Find(id)) SDL_SetWindowFullscreen(w, full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void SdlVideo::WindowSize(uint32_t id, int* w, int* h) {
  *w = *h = 0;
  auto it = real_.find(id);
  if (it == real_.end()) return;
  if (!X11WindowSize(it->second.x11, &it->second.w, &it->second.h) && windows_.count(id))
    SDL_GetWindowSize(windows_[id], &it->second.w, &it->second.h);
  *w = it->second.w;
  *h = it->second.h;
}

void SdlVideo::SetIcon(uint32_t id, const uint32_t* argb, int w, int h) {
  SDL_Window* win = Find(id);
  if (!win) return;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(argb), w, h, 32, w * 4,
                                                      SDL_PIXELFORMAT_ARGB8888);
  if (!s) return;
  SDL_SetWindowIcon(win, s);
  SDL_FreeSurface(s);
}

bool SdlVideo::Raise(uint32_t id) {
  if (SDL_Window* w = Find(id)) SDL_RaiseWindow(w);
  return false;
}

void SdlVideo::Present(uint32_t id, const uint32_t* pixels, int w, int h) {
  SDL_Window* win = Find(id);
  if (!win || !pixels || w <= 0 || h <= 0) return;
  // Where the window manager did not do what SDL asked of it (full screen on
  // a bare X server), the window's real size is not SDL's: the frame is
  // scaled to what the window really shows.
  const RealWindow& real = real_[id];
  if (frames_ && real.x11.display) {
    const int shown_w = real.w > 0 ? real.w : w, shown_h = real.h > 0 ? real.h : h;
    const uint32_t* shown = shown_w == w && shown_h == h ? pixels : Scaled(pixels, w, h, shown_w, shown_h);
    if (shown && frames_->Show(real.x11.window, shown, shown_w, shown_h)) return;
  }
  ShowThroughSurface(win, real, pixels, w, h);
}

uint32_t* SdlVideo::FrameImage(uint32_t id, int w, int h) {
  auto it = real_.find(id);
  if (!frames_ || it == real_.end() || !it->second.x11.display || w <= 0 || h <= 0) return nullptr;
  // Only a frame the window shows as it stands: a scaled one goes through Present.
  const RealWindow& real = it->second;
  if ((real.w > 0 && real.w != w) || (real.h > 0 && real.h != h)) return nullptr;
  return frames_->NextImage(real.x11.window, w, h);
}

void SdlVideo::ShowFrameImage(uint32_t id) {
  auto it = real_.find(id);
  if (frames_ && it != real_.end() && it->second.x11.display) frames_->Put(it->second.x11.window);
}

bool SdlVideo::ReadFrameImage(uint32_t id, uint32_t* pixels, int w, int h, int y0, int y1) {
  auto it = real_.find(id);
  return frames_ && it != real_.end() && it->second.x11.display &&
         frames_->ReadLast(it->second.x11.window, pixels, w, h, y0, y1);
}

const uint32_t* SdlVideo::Scaled(const uint32_t* pixels, int w, int h, int shown_w, int shown_h) {
  if (!scaled_ || scaled_->w != shown_w || scaled_->h != shown_h) {
    if (scaled_) SDL_FreeSurface(scaled_);
    scaled_ = SDL_CreateRGBSurfaceWithFormat(0, shown_w, shown_h, 32, SDL_PIXELFORMAT_RGB888);
    if (!scaled_) return nullptr;
  }
  SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pixels), w, h, 32, w * 4,
                                                        SDL_PIXELFORMAT_RGB888);
  if (!src) return nullptr;
  SDL_BlitScaled(src, nullptr, scaled_, nullptr);
  SDL_FreeSurface(src);
  // The frame's pixels are read as rows shown_w apart.
  if (scaled_->pitch != shown_w * 4) return nullptr;
  return static_cast<const uint32_t*>(scaled_->pixels);
}

void SdlVideo::ShowThroughSurface(SDL_Window* win, const RealWindow& real, const uint32_t* pixels, int w, int h) {
  SDL_Surface* dst = SDL_GetWindowSurface(win);
  if (!dst) return;
  SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pixels), w, h, 32,
                                                        w * 4, SDL_PIXELFORMAT_RGB888);
  if (!src) return;
  // SDL's surface may be larger than the window: the frame goes into the
  // part the window really shows.
  SDL_Rect to = {0, 0, real.w > 0 ? std::min(real.w, dst->w) : dst->w, real.h > 0 ? std::min(real.h, dst->h) : dst->h};
  if (to.w == w && to.h == h)
    SDL_BlitSurface(src, nullptr, dst, nullptr);
  else
    SDL_BlitScaled(src, nullptr, dst, &to);
  SDL_FreeSurface(src);
  SDL_UpdateWindowSurface(win);
}

bool SdlVideo::Translate(const SDL_Event& in, Event* out) {
  *out = Event();
  switch (in.type) {
    case SDL_WINDOWEVENT:
      out->window = in.window.windowID;
      switch (in.window.event) {
        case SDL_WINDOWEVENT_CLOSE: out->type = Event::kClose; return true;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          // An X window's size comes from the server's notices: SDL reports
          // sizes it only asked for.
          if (real_.count(out->window) && real_[out->window].x11.display) return false;
          out->type = Event::kResized;
          out->w = in.window.data1;
          out->h = in.window.data2;
          return true;
        case SDL_WINDOWEVENT_MOVED:
          out->type = Event::kMoved;
          out->x = in.window.data1;
          out->y = in.window.data2;
          return true;
        case SDL_WINDOWEVENT_MINIMIZED: out->type = Event::kMinimized; return true;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED: out->type = Event::kRestored; return true;
        case SDL_WINDOWEVENT_EXPOSED: out->type = Event::kExposed; return true;
        case SDL_WINDOWEVENT_FOCUS_GAINED: out->type = Event::kFocusGained; return true;
        case SDL_WINDOWEVENT_FOCUS_LOST: out->type = Event::kFocusLost; return true;
        default: return false;
      }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      out->type = in.type == SDL_KEYDOWN ? Event::kKeyDown : Event::kKeyUp;
      out->window = in.key.windowID;
      out->key = PcScanCode(in.key.keysym.scancode);
      if (!out->key) return false;
      out->repeat = in.key.repeat != 0;
      return true;
    case SDL_MOUSEMOTION:
      out->type = Event::kMouseMove;
      out->window = in.motion.windowID;
      out->x = in.motion.x;
      out->y = in.motion.y;
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      out->type = in.type == SDL_MOUSEBUTTONDOWN ? Event::kMouseDown : Event::kMouseUp;
      out->window = in.button.windowID;
      out->x = in.button.x;
      out->y = in.button.y;
      out->button = in.button.button == SDL_BUTTON_LEFT     ? 1
                    : in.button.button == SDL_BUTTON_MIDDLE ? 2
                    : in.button.button == SDL_BUTTON_RIGHT  ? 3
                                                            : 0;
      return out->button != 0;
    case SDL_QUIT:
      out->type = Event::kQuit;
      return true;
    case SDL_SYSWMEVENT: return RealResize(in, out);
    default:
      if (in.type == wake_event_) {
        out->type = Event::kWake;
        return true;
      }
      return false;
  }
}

bool SdlVideo::RealResize(const SDL_Event& in, Event* out) {
  unsigned long xwindow = 0;
  int w = 0, h = 0;
  if (!X11Configured(in, &xwindow, &w, &h)) return false;
  for (auto& [id, real] : real_) {
    if (!real.x11.display || real.x11.window != xwindow) continue;
    if (real.w == w && real.h == h) return false;
    real.w = w;
    real.h = h;
    out->type = Event::kResized;
    out->window = id;
    out->w = w;
    out->h = h;
    return true;
  }
  return false;
}

bool SdlVideo::PollEvent(Event* event) {
  if (TakeQuitRequest()) {
    *event = Event();
    event->type = Event::kQuit;
    return true;
  }
  SDL_Event e;
  while (SDL_PollEvent(&e))
    if (Translate(e, event)) return true;
  return false;
}

bool SdlVideo::WaitEvent(Event* event) {
  SDL_Event e;
  for (;;) {
    // A signal does not end SDL's wait: the wait looks for one ten times a
    // second.
    if (PollEvent(event)) return true;
    if (!SDL_WaitEventTimeout(&e, 100)) continue;
    if (Translate(e, event)) return true;
  }
}

void SdlVideo::Wake() {
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = wake_event_;
  SDL_PushEvent(&e);
}

void SdlVideo::DesktopMode(DisplayMode* mode) {
  SDL_DisplayMode m;
  if (SDL_GetDesktopDisplayMode(0, &m) != 0) {
    *mode = {1024, 768, 60, 32};
    return;
  }
  *mode = {m.w, m.h, m.refresh_rate, SDL_BITSPERPIXEL(m.format) > 16 ? 32 : 16};
}

std::vector<DisplayMode> SdlVideo::DisplayModes() {
  std::vector<DisplayMode> modes;
  int n = SDL_GetNumDisplayModes(0);
  for (int i = 0; i < n; ++i) {
    SDL_DisplayMode m;
    if (SDL_GetDisplayMode(0, i, &m) == 0)
      modes.push_back({m.w, m.h, m.refresh_rate, SDL_BITSPERPIXEL(m.format) > 16 ? 32 : 16});
  }
  if (modes.empty()) {
    DisplayMode d;
    DesktopMode(&d);
    modes.push_back(d);
  }
  return modes;
}

void SdlVideo::SetCursorVisible(bool visible) { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

void SdlVideo::WarpMouse(int x, int y) { SDL_WarpMouseGlobal(x, y); }

bool SdlVideo::GetMouse(int* x, int* y) {
  SDL_GetGlobalMouseState(x, y);
  return true;
}

int SdlVideo::ShowMessageBox(uint32_t parent, const std::string& caption, const std::string& text,
                             MessageBoxIcon icon, const std::vector<MessageBoxButton>& buttons) {
  std::vector<SDL_MessageBoxButtonData> data;
  for (const auto& b : buttons) {
    Uint32 flags = 0;
    if (b.is_default) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    if (b.is_cancel) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    data.push_back({flags, b.id, b.text.c_str()});
  }
  SDL_MessageBoxData box;
  std::memset(&box, 0, sizeof box);
  box.flags = icon == MessageBoxIcon::kError     ? SDL_MESSAGEBOX_ERROR
              : icon == MessageBoxIcon::kWarning ? SDL_MESSAGEBOX_WARNING
                                                 : SDL_MESSAGEBOX_INFORMATION;
  box.window = Find(parent);
  box.title = caption.c_str();
  box.message = text.c_str();
  box.numbuttons = static_cast<int>(data.size());
  box.buttons = data.data();
  int pressed = -1;
  if (SDL_ShowMessageBox(&box, &pressed) != 0) return -1;
  return pressed;
}

std::unique_ptr<UiScreen> SdlVideo::NewUiScreen() { return NewImGuiScreen(); }

}  // namespace platform::backend
