// Image files as outside input: PNG through libpng, JPEG through
// libjpeg-turbo, BMP and TGA through readers of our own. Every size a file
// states is checked against the file before anything is allocated for it,
// and an image with more pixels than the caller can hold is refused before
// it is decoded, so no file makes the decoders write or read out of bounds,
// and a small file decodes in a short time. PNG writing goes through
// stb_image_write (our own pixels only).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::backend {

enum class ImageFileError { kNone, kCannotOpen, kBadData, kTooLarge };
enum class ImageKind { kBmp, kTga, kPng, kJpeg };

struct ImageFile {
  int width = 0, height = 0;
  ImageKind kind = ImageKind::kBmp;
  bool has_alpha = false;     // the file carries an alpha channel
  int channels = 0;           // as stored in the file
  std::vector<uint32_t> argb; // 0xAARRGGBB, rows top-down
};

// The most pixels (width times height) an image may have; more is kTooLarge.
struct ImageLimits {
  uint64_t max_pixels = uint64_t{4096} * 4096;
};

// Reads and decodes the file (its kind from its first bytes, else TGA).
ImageFileError LoadImageFile(const std::string& path, const ImageLimits& limits, ImageFile* out);
// The same from bytes in memory.
ImageFileError DecodeImage(const uint8_t* data, size_t size, const ImageLimits& limits, ImageFile* out);

// Writes w x h 0xAARRGGBB pixels (rows top-down) as an RGBA PNG file.
bool WritePngFile(const std::string& path, const uint32_t* argb, int width, int height);

}  // namespace platform::backend
