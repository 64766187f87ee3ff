/*
 * Reads an image file into memory, picks a decoder by its first bytes, and writes ARGB pixels out
 * as PNG. LoadImageFile bounds the file's size before allocating, then passes the bytes to
 * DecodeImage, which can also be called directly on data in memory. Failures come back as
 * ImageFileError values, and running out of memory while reading or decoding is reported as
 * kTooLarge.
 */
#include "backend/image_file.h"

#include <cstdio>
#include <new>

#include "backend/image_decoders.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace platform::backend {
namespace {

// A file can hold no image larger than this many bytes a pixel, plus room for
// the chunks and tables beside the pixels; a larger file is not read.
constexpr uint64_t kFileBytesPerPixel = 8;
// With a limit of 1,000,000 pixels, the largest file read is 8,000,000 + 16,777,216 = 24,777,216
// bytes.
constexpr uint64_t kFileOverhead = 16u << 20;

// The size is compared first, so data shorter than the signature is never read past its end.
bool StartsWith(const uint8_t* data, size_t size, const char* magic, size_t n) {
  return size >= n && std::memcmp(data, magic, n) == 0;
}

}  // namespace

ImageFileError DecodeImage(const uint8_t* data, size_t size, const ImageLimits& limits, ImageFile* out) {
  *out = ImageFile{};
  if (!data || size == 0) return ImageFileError::kBadData;
  try {
    ImageFileError e;
    if (StartsWith(data, size, "\x89PNG\r\n\x1a\n", 8)) {
      out->kind = ImageKind::kPng;
      e = DecodePng(data, size, limits, out);
    } else if (StartsWith(data, size, "\xFF\xD8\xFF", 3)) {
      out->kind = ImageKind::kJpeg;
      e = DecodeJpeg(data, size, limits, out);
    } else if (StartsWith(data, size, "BM", 2)) {
      out->kind = ImageKind::kBmp;
      e = DecodeBmp(data, size, limits, out);
    } else {
      // Must stay last: any data that matches no signature above ends up here, and it is left to
      // DecodeTga to refuse it.
      out->kind = ImageKind::kTga;  // the one kind without a signature
      e = DecodeTga(data, size, limits, out);
    }
    // A decoder may fail with some pixels already written, so they are dropped; kind stays set to
    // what was tried.
    if (e != ImageFileError::kNone) out->argb.clear();
    return e;
  } catch (const std::bad_alloc&) {
    out->argb.clear();
    return ImageFileError::kTooLarge;
  }
}

// An error before decoding leaves out untouched, since only DecodeImage resets it. An empty file
// reads without error and is then refused there as kBadData.
ImageFileError LoadImageFile(const std::string& path, const ImageLimits& limits, ImageFile* out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return ImageFileError::kCannotOpen;
  std::vector<uint8_t> bytes;
  ImageFileError e = ImageFileError::kNone;
  if (std::fseek(f, 0, SEEK_END) != 0) {
    e = ImageFileError::kCannotOpen;
  } else {
    long length = std::ftell(f);
    std::rewind(f);
    // Tested before the cast below, which would turn -1 into a huge size and report the wrong
    // error.
    if (length < 0) {
      e = ImageFileError::kCannotOpen;
    } else if (static_cast<uint64_t>(length) > limits.max_pixels * kFileBytesPerPixel + kFileOverhead) {
      e = ImageFileError::kTooLarge;
    } else {
      // Caught here so that control still reaches the fclose below.
      try {
        bytes.resize(static_cast<size_t>(length));
      } catch (const std::bad_alloc&) {
        e = ImageFileError::kTooLarge;
      }
      if (e == ImageFileError::kNone && std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size())
        e = ImageFileError::kCannotOpen;
    }
  }
  std::fclose(f);
  if (e != ImageFileError::kNone) return e;
  return DecodeImage(bytes.data(), bytes.size(), limits, out);
}

bool WritePngFile(const std::string& path, const uint32_t* argb, int width, int height) {
  if (!argb || width <= 0 || height <= 0) return false;
  std::vector<unsigned char> rgba((size_t)width * height * 4);
  // The PNG writer wants bytes in the order R, G, B, A whatever the machine's byte order, so each
  // is shifted out: 0x80FF4000 becomes FF 40 00 80. The size_t cast keeps the pixel count from
  // overflowing int.
  for (size_t i = 0; i < (size_t)width * height; ++i) {
    rgba[i * 4] = (unsigned char)(argb[i] >> 16);
    rgba[i * 4 + 1] = (unsigned char)(argb[i] >> 8);
    rgba[i * 4 + 2] = (unsigned char)argb[i];
    rgba[i * 4 + 3] = (unsigned char)(argb[i] >> 24);
  }
  return stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4) != 0;
}

}  // namespace platform::backend
