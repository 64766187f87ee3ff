// Image files: any bytes decode to an image of the size they state, within
// the limit (opaque unless it has alpha), or fail; nothing is read or written
// out of bounds.
#include <cstdint>
#include <cstdlib>

#include "backend/image_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::backend::ImageLimits limits;  // the device's largest texture, 4096 x 4096
  platform::backend::ImageFile image;
  auto e = platform::backend::DecodeImage(data, size, limits, &image);
  if (e == platform::backend::ImageFileError::kNone) {
    uint64_t pixels = uint64_t(image.width) * uint64_t(image.height);
    if (image.width <= 0 || image.height <= 0 || pixels > limits.max_pixels || image.argb.size() != pixels)
      std::abort();
    if (!image.has_alpha)
      for (uint32_t p : image.argb)
        if (p >> 24 != 0xFF) std::abort();  // an image without alpha is opaque
  } else if (!image.argb.empty()) {
    std::abort();
  }
  return 0;
}
