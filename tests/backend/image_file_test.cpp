// Image files by their pixels, and the files that must be refused: damaged,
// cut short, claiming more pixels than they hold or than the device takes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "backend/image_file.h"

namespace {

using platform::backend::DecodeImage;
using platform::backend::ImageFile;
using platform::backend::ImageFileError;
using platform::backend::ImageKind;
using platform::backend::ImageLimits;

std::vector<uint8_t> Bytes(const std::string& name) {
  std::ifstream f(std::string(VANTRELL_IMAGE_FILES) + "/" + name, std::ios::binary);
  EXPECT_TRUE(f) << name;
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

ImageFileError Decode(const std::vector<uint8_t>& bytes, ImageFile* out, uint64_t max_pixels = 4096 * 4096) {
  ImageLimits limits;
  limits.max_pixels = max_pixels;
  return DecodeImage(bytes.data(), bytes.size(), limits, out);
}

// The 3 x 2 picture most of the files hold, top row first: red, green, blue;
// white, black, and grey at half alpha (opaque grey where there is no alpha).
const std::vector<uint32_t> kPicture = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000, 0x80808080};
const std::vector<uint32_t> kOpaquePicture = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF,
                                              0xFFFFFFFF, 0xFF000000, 0xFF808080};

TEST(ImageFiles, BmpAndTgaVariantsGiveTheirPixels) {
  struct Case {
    const char* name;
    ImageKind kind;
    bool alpha;
    std::vector<uint32_t> pixels;
  } cases[] = {
      {"rgb24_bottom_up.bmp", ImageKind::kBmp, false, kOpaquePicture},
      {"bgrx32.bmp", ImageKind::kBmp, false, kOpaquePicture},
      {"argb32_v5_bitfields.bmp", ImageKind::kBmp, true, kPicture},
      {"rgb565_bitfields.bmp", ImageKind::kBmp, false,
       {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000, 0xFF848284}},
      {"palette8.bmp", ImageKind::kBmp, false, kOpaquePicture},
      {"palette4_core.bmp", ImageKind::kBmp, false, kOpaquePicture},
      {"mono1.bmp", ImageKind::kBmp, false, {~0u, 0xFF000000, ~0u, 0xFF000000, ~0u, 0xFF000000}},
      {"rgb24_bottom_up.tga", ImageKind::kTga, false, kOpaquePicture},
      {"argb32_top_down.tga", ImageKind::kTga, true, kPicture},
      {"rgb24_rle.tga", ImageKind::kTga, false, kOpaquePicture},  // packets across the rows
      {"rgb555.tga", ImageKind::kTga, false, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, ~0u, 0xFF000000, 0xFF848484}},
      {"mapped8.tga", ImageKind::kTga, false, kOpaquePicture},
      {"grey8_rle.tga", ImageKind::kTga, false, {~0u, 0xFF000000, 0xFF000000, ~0u, 0xFF000000, 0xFF808080}},
  };
  for (const Case& c : cases) {
    ImageFile img;
    ASSERT_EQ(Decode(Bytes(c.name), &img), ImageFileError::kNone) << c.name;
    EXPECT_EQ(img.kind, c.kind) << c.name;
    EXPECT_EQ(img.width, 3) << c.name;
    EXPECT_EQ(img.height, 2) << c.name;
    EXPECT_EQ(img.has_alpha, c.alpha) << c.name;
    EXPECT_EQ(img.argb, c.pixels) << c.name;
  }
  // A run that goes past the last pixel fills the image and stops there.
  ImageFile run;
  ASSERT_EQ(Decode(Bytes("run_past_end.tga"), &run), ImageFileError::kNone);
  EXPECT_EQ(run.argb, std::vector<uint32_t>(16, 0xFF1E140Au));
}

TEST(ImageFiles, PngAndJpegThroughTheirLibraries) {
  // Our own PNG captures read back exactly.
  std::string path = (std::getenv("TMPDIR") ? std::string(std::getenv("TMPDIR")) : std::string("/tmp")) +
                     "/vantrell_image_" + std::to_string(getpid()) + ".png";
  ASSERT_TRUE(platform::backend::WritePngFile(path, kPicture.data(), 3, 2));
  ImageFile img;
  ASSERT_EQ(platform::backend::LoadImageFile(path, ImageLimits{}, &img), ImageFileError::kNone);
  std::remove(path.c_str());
  EXPECT_EQ(img.kind, ImageKind::kPng);
  EXPECT_TRUE(img.has_alpha);
  EXPECT_EQ(img.argb, kPicture);

  // Palette with tRNS, 1-bit grey, 16-bit interlaced RGBA, grey and alpha, RGB with a transparent colour.
  struct Case {
    const char* name;
    int width, height;
    bool alpha;
  } pngs[] = {{"palette_trns.png", 5, 3, true},
              {"grey_1bit.png", 9, 2, false},
              {"rgba16_interlaced.png", 7, 5, true},
              {"grey_alpha.png", 3, 3, true},
              {"rgb_trns.png", 4, 4, true}};
  for (const Case& c : pngs) {
    ASSERT_EQ(Decode(Bytes(c.name), &img), ImageFileError::kNone) << c.name;
    EXPECT_EQ(img.width, c.width) << c.name;
    EXPECT_EQ(img.height, c.height) << c.name;
    EXPECT_EQ(img.has_alpha, c.alpha) << c.name;
  }
  ASSERT_EQ(Decode(Bytes("palette_trns.png"), &img), ImageFileError::kNone);
  EXPECT_EQ(img.argb[0], 0x00FF0000u) << "index 0: red, made transparent by tRNS";

  // JPEG: yellow top left, dark blue bottom right (within the loss of the coding).
  auto Near = [](uint32_t got, uint32_t want) {
    for (int shift = 0; shift < 32; shift += 8)
      if (std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > 12) return false;
    return true;
  };
  for (const char* name : {"baseline_420.jpg", "baseline_444.jpg", "progressive.jpg"}) {
    ASSERT_EQ(Decode(Bytes(name), &img), ImageFileError::kNone) << name;
    EXPECT_EQ(img.kind, ImageKind::kJpeg);
    EXPECT_FALSE(img.has_alpha);
    EXPECT_TRUE(Near(img.argb[1 * img.width + 1], 0xFFFFFF40)) << name << std::hex << " " << img.argb[img.width + 1];
    EXPECT_TRUE(Near(img.argb[(img.height - 2) * img.width + img.width - 2], 0xFF000040)) << name;
  }
  ASSERT_EQ(Decode(Bytes("grey.jpg"), &img), ImageFileError::kNone);
  EXPECT_EQ(img.channels, 1);
  for (uint32_t p : img.argb) EXPECT_TRUE((p >> 16 & 0xFF) == (p & 0xFF) && (p >> 8 & 0xFF) == (p & 0xFF)) << p;
}

TEST(ImageFiles, DamagedShortAndOversizedFilesAreRefused) {
  // Files that once broke the decoder or held it for seconds.
  for (const char* name : {"crash-tga-claims-3339x4622.tga", "crash-jpeg-9-bytes.jpg", "truncated.jpg",
                           "truncated.png"}) {
    ImageFile img;
    EXPECT_EQ(Decode(Bytes(name), &img), ImageFileError::kBadData) << name;
    EXPECT_TRUE(img.argb.empty());
  }
  // Every file cut short anywhere is refused, and one pixel more than the
  // limit allows is refused before decoding.
  for (const char* name : {"rgb24_bottom_up.bmp", "argb32_v5_bitfields.bmp", "palette4_core.bmp", "mono1.bmp",
                           "rgb24_bottom_up.tga", "rgb24_rle.tga", "mapped8.tga", "grey8_rle.tga",
                           "baseline_420.jpg", "progressive.jpg", "palette_trns.png", "rgba16_interlaced.png"}) {
    std::vector<uint8_t> whole = Bytes(name);
    ImageFile img;
    ASSERT_EQ(Decode(whole, &img), ImageFileError::kNone) << name;
    uint64_t pixels = uint64_t(img.width) * uint64_t(img.height);
    EXPECT_EQ(Decode(whole, &img, pixels - 1), ImageFileError::kTooLarge) << name;
    EXPECT_EQ(Decode(whole, &img, pixels), ImageFileError::kNone) << name;
    // Cut in the pixels (PNG and JPEG keep their last bytes for the end marker).
    size_t keep = whole.size() - (img.kind == ImageKind::kPng ? 13 : img.kind == ImageKind::kJpeg ? 3 : 1);
    for (size_t n = 0; n < keep; ++n) {
      std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<long>(n));
      EXPECT_NE(Decode(part, &img), ImageFileError::kNone) << name << " cut to " << n;
    }
  }
}

}  // namespace
