// The window system over SDL2: one SDL window per platform window, its pixels
// shown in shared-memory images of the X server's (x11_frames.h) or, where
// there are none, through SDL's window surface (no GPU needed either way).
#pragma once

#include <map>
#include <memory>

#include "backend/video.h"
#include "backend/x11_frames.h"
#include "backend/x11_window.h"

struct SDL_Surface;
struct SDL_Window;
union SDL_Event;

namespace platform::backend {

class SdlVideo : public Video {
 public:
  // False when SDL's video cannot start.
  bool Start();
  ~SdlVideo() override;

  uint32_t CreateWindow(const std::string& title, int x, int y, int w, int h) override;
  uint32_t DestroyWindow(uint32_t id) override;
  void SetOwner(uint32_t id, uint32_t owner) override;
  void SetTitle(uint32_t id, const std::string& title) override;
  void SetBounds(uint32_t id, int x, int y, int w, int h) override;
  void Show(uint32_t id, bool show) override;
  void Minimize(uint32_t id) override;
  void Restore(uint32_t id) override;
  void SetDecorated(uint32_t id, bool bordered, bool resizable) override;
  void SetMinimumSize(uint32_t id, int w, int h) override;
  void SetFullScreen(uint32_t id, bool full) override;
  void WindowSize(uint32_t id, int* w, int* h) override;
  void SetIcon(uint32_t id, const uint32_t* argb, int w, int h) override;
  bool Raise(uint32_t id) override;
  void Present(uint32_t id, const uint32_t* pixels, int w, int h) override;
  uint32_t* FrameImage(uint32_t id, int w, int h) override;
  void ShowFrameImage(uint32_t id) override;
  bool ReadFrameImage(uint32_t id, uint32_t* pixels, int w, int h, int y0, int y1) override;
  bool PollEvent(Event* event) override;
  bool WaitEvent(Event* event) override;
  void Wake() override;
  void DesktopMode(DisplayMode* mode) override;
  std::vector<DisplayMode> DisplayModes() override;
  void SetCursorVisible(bool visible) override;
  void WarpMouse(int x, int y) override;
  bool GetMouse(int* x, int* y) override;
  int ShowMessageBox(uint32_t parent, const std::string& caption, const std::string& text,
                     MessageBoxIcon icon, const std::vector<MessageBoxButton>& buttons) override;
  std::unique_ptr<UiScreen> NewUiScreen() override;

 private:
  SDL_Window* Find(uint32_t id) const;
  bool Translate(const SDL_Event& in, Event* out);

  // What the window really is, where SDL's idea may be wrong: on X11 its size
  // comes from the server (asked, and from its configure notices).
  struct RealWindow {
    X11Window x11;
    int w = 0, h = 0;
  };
  bool RealResize(const SDL_Event& in, Event* out);
  // w x h pixels scaled to the window's shown size, for a window that shows
  // more or fewer pixels than the frame has.
  const uint32_t* Scaled(const uint32_t* pixels, int w, int h, int shown_w, int shown_h);
  void ShowThroughSurface(SDL_Window* win, const RealWindow& real, const uint32_t* pixels, int w, int h);

  std::map<uint32_t, SDL_Window*> windows_;
  std::map<uint32_t, RealWindow> real_;
  uint32_t wake_event_ = 0;
  std::unique_ptr<X11Frames> frames_;  // null: no X server, or no shared memory with it
  bool frames_tried_ = false;
  SDL_Surface* scaled_ = nullptr;
};

}  // namespace platform::backend
