// The decoders behind image_file.h, one per kind, and what they share.
#pragma once

#include <cstring>

#include "backend/image_file.h"

namespace platform::backend {

ImageFileError DecodePng(const uint8_t* data, size_t size, const ImageLimits& limits, ImageFile* out);
ImageFileError DecodeJpeg(const uint8_t* data, size_t size, const ImageLimits& limits, ImageFile* out);
ImageFileError DecodeBmp(const uint8_t* data, size_t size, const ImageLimits& limits, ImageFile* out);
ImageFileError DecodeTga(const uint8_t* data, size_t size, const ImageLimits& limits, ImageFile* out);

// Whether a width x height image may be decoded at all: both sides positive
// and no more pixels than the limits allow.
inline ImageFileError CheckImageSize(int64_t width, int64_t height, const ImageLimits& limits) {
  if (width <= 0 || height <= 0) return ImageFileError::kBadData;
  if (width > INT32_MAX || height > INT32_MAX) return ImageFileError::kTooLarge;
  if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > limits.max_pixels)
    return ImageFileError::kTooLarge;
  return ImageFileError::kNone;
}

// Little-endian fields of a file's bytes (the caller has checked the length).
inline uint32_t ReadLe16(const uint8_t* p) { return p[0] | (uint32_t{p[1]} << 8); }
inline uint32_t ReadLe32(const uint8_t* p) {
  return p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

inline uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return (a << 24) | (r << 16) | (g << 8) | b; }

}  // namespace platform::backend
