// The program's icon, 32 x 32: a red ball on a blue square.
#include "resource_data.h"

namespace resources {
namespace {

struct IconPixels {
  uint32_t argb[32 * 32];
  IconPixels() {
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        int dx = x - 16, dy = y - 16;
        bool ball = dx * dx + dy * dy < 100;
        bool edge = x < 2 || y < 2 || x > 29 || y > 29;
        argb[y * 32 + x] = ball ? 0xFFD02020u : edge ? 0xFF102060u : 0xFF2050C0u;
      }
  }
};

const IconPixels g_pixels;

}  // namespace

const rc::Icon kMainIcon = {32, 32, g_pixels.argb};

}  // namespace resources
