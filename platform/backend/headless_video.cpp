#include "backend/headless_video.h"

namespace platform::backend {

uint32_t HeadlessVideo::CreateWindow(const std::string&, int, int, int, int) { return next_id_++; }

void HeadlessVideo::DestroyWindow(uint32_t) {}

void HeadlessVideo::DesktopMode(DisplayMode* mode) { *mode = {1024, 768, 60, 32}; }

std::vector<DisplayMode> HeadlessVideo::DisplayModes() {
  return {{640, 480, 60, 32}, {800, 600, 60, 32}, {1024, 768, 60, 32}};
}

}  // namespace platform::backend
