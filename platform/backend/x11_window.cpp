/*
 * Asks SDL for the X handles behind a window, then the X server for the real size, or reads that
 * size from a notice SDL passes on; without X11 the answer is an empty handle or false.
 */
#include "backend/x11_window.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace platform::backend {

X11Window X11WindowOf(SDL_Window* window) {
  X11Window x;
  SDL_SysWMinfo info;
  // SDL_GetWindowWMInfo refuses a struct that does not carry the SDL version the caller was
  // compiled with.
  SDL_VERSION(&info.version);
  if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
    x.display = info.info.x11.display;
    x.window = info.info.x11.window;
  }
  return x;
}

bool X11WindowSize(const X11Window& window, int* w, int* h) {
  if (!window.display) return false;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(static_cast<Display*>(window.display), window.window, &attributes)) return false;
  *w = attributes.width;
  *h = attributes.height;
  return true;
}

bool X11Configured(const SDL_Event& event, unsigned long* window, int* w, int* h) {
  if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11) return false;
  const XEvent& x = event.syswm.msg->msg.x11.event;
  if (x.type != ConfigureNotify) return false;
  *window = x.xconfigure.window;
  *w = x.xconfigure.width;
  *h = x.xconfigure.height;
  return true;
}

}  // namespace platform::backend
