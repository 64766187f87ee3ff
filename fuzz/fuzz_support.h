// What the fuzz targets share.
#pragma once

#include <cstdlib>

namespace vantrell_fuzz {

// The platform without a display or sound device, as in the tests.
inline void RunHeadless() {
  setenv("VANTRELL_HEADLESS", "1", 1);
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}

}  // namespace vantrell_fuzz
