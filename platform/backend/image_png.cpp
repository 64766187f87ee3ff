// PNG through libpng, every colour type and depth expanded to 8-bit BGRA.
// libpng's errors come back here through longjmp, so the frame that sets the
// jump point holds nothing with a destructor and everything it fills lives
// in its caller.
//
// Work is kept in proportion to the file: deflate gives at most 1032 bytes
// for each byte it reads, so an image whose rows need more than that is
// refused before it is decoded, and a file whose data ends early is an
// error. Every chunk but the image's own and tRNS is skipped unread, and no
// chunk may make libpng allocate more than 8 MiB.
#include <bit>
#include <csetjmp>
#include <new>

#include "backend/image_decoders.h"

#include <png.h>

namespace platform::backend {
namespace {

constexpr uint64_t kDeflateMostRatio = 1032;
constexpr uint64_t kSlack = 4096;
constexpr png_alloc_size_t kMostChunkBytes = 8u << 20;

struct Source {
  const uint8_t* data;
  size_t size;
  size_t at;
};

void Read(png_structp png, png_bytep out, size_t n) {
  auto* s = static_cast<Source*>(png_get_io_ptr(png));
  if (n > s->size - s->at) png_error(png, "the file ends early");
  std::memcpy(out, s->data + s->at, n);
  s->at += n;
}

[[noreturn]] void Fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void Warn(png_structp, png_const_charp) {}

// What the jump frame works on, all owned by the caller.
struct PngJob {
  const ImageLimits* limits;
  size_t size;
  ImageFile* out;
  std::vector<png_bytep>* rows;
  ImageFileError result;
  bool complete;  // every row read: what follows the image may be damaged
};

void Decode(png_structp png, png_infop info, PngJob* job) {
  if (setjmp(png_jmpbuf(png))) {
    if (job->result == ImageFileError::kNone && !job->complete) job->result = ImageFileError::kBadData;
    return;
  }
  png_set_chunk_malloc_max(png, kMostChunkBytes);
  // Of the ancillary chunks only tRNS changes the pixels: the others are
  // skipped unread (libpng would allocate a text chunk's stated length
  // before finding that the file does not hold it).
  static const png_byte kSkipped[] =
      "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0sBIT\0sCAL\0sPLT\0sRGB\0tEXt\0tIME\0zTXt";
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkipped, sizeof kSkipped / 5);
  png_read_info(png, info);
  png_uint_32 width = 0, height = 0;
  int depth = 0, colour = 0, interlace = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
  job->result = CheckImageSize(width, height, *job->limits);
  if (job->result != ImageFileError::kNone) return;
  const uint64_t row_bytes = (uint64_t{width} * png_get_channels(png, info) * depth + 7) / 8;
  if (row_bytes * height > kDeflateMostRatio * job->size + kSlack) {
    job->result = ImageFileError::kBadData;
    return;
  }
  const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  job->out->width = static_cast<int>(width);
  job->out->height = static_cast<int>(height);
  job->out->channels = png_get_channels(png, info) + (transparency ? 1 : 0);
  job->out->has_alpha = (colour & PNG_COLOR_MASK_ALPHA) || transparency;

  // Palette, grey below 8 bits and tRNS expanded; 16 bits cut to 8; grey to
  // RGB; then blue, green, red, alpha bytes: 0xAARRGGBB words on a
  // little-endian machine.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_bgr(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != size_t{width} * 4) {
    job->result = ImageFileError::kBadData;
    return;
  }
  job->out->argb.resize(size_t{width} * height);
  job->rows->resize(height);
  for (png_uint_32 y = 0; y < height; ++y)
    (*job->rows)[y] = reinterpret_cast<png_bytep>(job->out->argb.data() + size_t{y} * width);
  png_read_image(png, job->rows->data());
  job->complete = true;
  png_read_end(png, nullptr);
}

}  // namespace

ImageFileError DecodePng(const uint8_t* data, size_t size, const ImageLimits& limits, ImageFile* out) {
  static_assert(std::endian::native == std::endian::little, "BGRA bytes are read as 0xAARRGGBB words");
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Warn);
  if (!png) return ImageFileError::kTooLarge;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return ImageFileError::kTooLarge;
  }
  Source source{data, size, 0};
  png_set_read_fn(png, &source, Read);
  std::vector<png_bytep> rows;
  PngJob job{&limits, size, out, &rows, ImageFileError::kNone, false};
  try {
    Decode(png, info, &job);
  } catch (const std::bad_alloc&) {
    job.result = ImageFileError::kTooLarge;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return job.result;
}

}  // namespace platform::backend
