// Image files through stb_image (BMP, TGA, PNG, JPEG) and PNG writing
// through stb_image_write.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::backend {

enum class ImageFileError { kNone, kCannotOpen, kBadData };

struct ImageFile {
  int width = 0, height = 0;
  bool has_alpha = false;     // the file carries an alpha channel
  int channels = 0;           // as stored in the file
  std::vector<uint32_t> argb; // 0xAARRGGBB, rows top-down
};

// Reads the file; the image's pixels are limited to 16384 per side.
ImageFileError LoadImageFile(const std::string& path, ImageFile* out);

// Writes w x h 0xAARRGGBB pixels (rows top-down) as an RGBA PNG file.
bool WritePngFile(const std::string& path, const uint32_t* argb, int width, int height);

}  // namespace platform::backend
