#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "backend/headless_video.h"
#include "backend/sdl_video.h"

namespace platform::backend {
namespace {

std::unique_ptr<Video>& Instance() {
  static std::unique_ptr<Video> video;
  return video;
}

bool WantHeadless() {
  const char* headless = std::getenv("VANTRELL_HEADLESS");
  if (headless && *headless && std::strcmp(headless, "0") != 0) return true;
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  return driver && std::strcmp(driver, "dummy") == 0;
}

bool HasDisplay() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 && *x11) || (wayland && *wayland);
}

}  // namespace

Video& GetVideo() {
  auto& video = Instance();
  if (!video) {
    if (!WantHeadless()) {
      auto sdl = std::make_unique<SdlVideo>();
      if (HasDisplay() && sdl->Start()) video = std::move(sdl);
      // Asked for real windows but there is nowhere to show them.
      if (!video) std::fprintf(stderr, "no display found: running headless, nothing is shown\n");
    }
    if (!video) video = std::make_unique<HeadlessVideo>();
  }
  return *video;
}

void UseHeadlessVideo() {
  if (!Instance()) Instance() = std::make_unique<HeadlessVideo>();
}

}  // namespace platform::backend
