/*
 * Picks the process's one window backend on first use and keeps it for later calls. GetVideo
 * installs the signal handlers, then tries SDL and falls back to headless. The handlers only set a
 * flag, which TakeQuitRequest turns into a single quit report.
 */
#include <signal.h>

#include <csignal>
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

// Unset, empty and "0" do not ask for headless, but a "dummy" SDL driver still does.
bool WantHeadless() {
  const char* headless = std::getenv("VANTRELL_HEADLESS");
  if (headless && *headless && std::strcmp(headless, "0") != 0) return true;
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  return driver && std::strcmp(driver, "dummy") == 0;
}

// Stays set after the request is taken, so a later signal still ends the process.
volatile std::sig_atomic_t g_quit_asked = 0;  // by a signal, since the start
volatile std::sig_atomic_t g_quit_taken = 0;  // reported as kQuit

extern "C" void OnQuitSignal(int signal_number) {
  if (g_quit_asked) {
    // Asked before: whatever keeps the program from ending, this ends it.
    std::signal(signal_number, SIG_DFL);
    // The signal is blocked while its handler runs, so the default action strikes on return.
    std::raise(signal_number);
    return;
  }
  g_quit_asked = 1;
}

bool HasDisplay() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 && *x11) || (wayland && *wayland);
}

}  // namespace

void CatchQuitSignals() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = &OnQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool TakeQuitRequest() {
  if (!g_quit_asked || g_quit_taken) return false;
  g_quit_taken = 1;
  return true;
}

Video& GetVideo() {
  auto& video = Instance();
  if (!video) {
    CatchQuitSignals();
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

// Does nothing once a backend exists; called first, it makes GetVideo skip its setup, signal
// handlers included.
void UseHeadlessVideo() {
  if (!Instance()) Instance() = std::make_unique<HeadlessVideo>();
}

}  // namespace platform::backend
