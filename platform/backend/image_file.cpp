#include "backend/image_file.h"

#include <cstdio>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO_WARNINGS
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace platform::backend {

ImageFileError LoadImageFile(const std::string& path, ImageFile* out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return ImageFileError::kCannotOpen;
  int w = 0, h = 0, n = 0;
  if (!stbi_info_from_file(f, &w, &h, &n) || w <= 0 || h <= 0 || w > 16384 || h > 16384) {
    std::fclose(f);
    return ImageFileError::kBadData;
  }
  std::fseek(f, 0, SEEK_SET);
  unsigned char* px = stbi_load_from_file(f, &w, &h, &n, 4);
  std::fclose(f);
  if (!px) return ImageFileError::kBadData;
  out->width = w;
  out->height = h;
  out->channels = n;
  out->has_alpha = n == 2 || n == 4;
  out->argb.resize((size_t)w * h);
  for (size_t i = 0; i < out->argb.size(); ++i) {
    const unsigned char* p = px + i * 4;
    out->argb[i] = ((uint32_t)p[3] << 24) | ((uint32_t)p[0] << 16) | ((uint32_t)p[1] << 8) | p[2];
  }
  stbi_image_free(px);
  return ImageFileError::kNone;
}

bool WritePngFile(const std::string& path, const uint32_t* argb, int width, int height) {
  if (!argb || width <= 0 || height <= 0) return false;
  std::vector<unsigned char> rgba((size_t)width * height * 4);
  for (size_t i = 0; i < (size_t)width * height; ++i) {
    rgba[i * 4] = (unsigned char)(argb[i] >> 16);
    rgba[i * 4 + 1] = (unsigned char)(argb[i] >> 8);
    rgba[i * 4 + 2] = (unsigned char)argb[i];
    rgba[i * 4 + 3] = (unsigned char)(argb[i] >> 24);
  }
  return stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4) != 0;
}

}  // namespace platform::backend
