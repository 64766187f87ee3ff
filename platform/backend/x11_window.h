// The X server's own view of an SDL window. SDL keeps its own idea of a
// window's size, which is wrong where no window manager answers a request
// (full screen on a bare X server): what the window really is comes from
// the server.
#pragma once

#include <cstdint>

struct SDL_Window;
union SDL_Event;

namespace platform::backend {

struct X11Window {
  void* display = nullptr;  // the X display; null when the window is not an X window
  unsigned long window = 0;
};

X11Window X11WindowOf(SDL_Window* window);
// The window's size on the server; false when it cannot be asked.
bool X11WindowSize(const X11Window& window, int* w, int* h);
// For an SDL_SYSWMEVENT that carries the server's notice of a window's new
// geometry: the X window and its size.
bool X11Configured(const SDL_Event& event, unsigned long* window, int* w, int* h);

}  // namespace platform::backend
