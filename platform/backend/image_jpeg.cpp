// JPEG through libjpeg-turbo. Its errors come back here through longjmp, so
// the frame that sets the jump point holds nothing with a destructor and
// everything it fills lives in its caller.
//
// Work is kept in proportion to the file: every 8 x 8 block of the first
// component costs at least one bit in a Huffman-coded file, so an image of
// more than 512 pixels a byte cannot be one and is refused before decoding;
// a file that ends early is an error (libjpeg-turbo would decode the rest
// as grey), and so is a progressive file of more scans than any encoder
// writes, each of which would be decoded over the whole image.
#include <bit>
#include <csetjmp>
#include <cstdio>
#include <new>

#include "backend/image_decoders.h"

// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

namespace platform::backend {
namespace {

constexpr uint64_t kPixelsPerByte = 512;
constexpr uint64_t kSmallestImage = 64 * 1024;  // pixels any file may have
constexpr int kMostScans = 256;
constexpr int kMostWarnings = 100;
constexpr long kMostMemory = 512L << 20;

struct ErrorTrap {
  jpeg_error_mgr manager;  // first, so the library's pointer is this too
  jpeg_progress_mgr progress;
  jmp_buf jump;
  int warnings = 0;
};

ErrorTrap& TrapOf(j_common_ptr c) { return *reinterpret_cast<ErrorTrap*>(c->err); }

[[noreturn]] void Fail(j_common_ptr c) { std::longjmp(TrapOf(c).jump, 1); }

void Message(j_common_ptr c, int level) {
  if (level >= 0) return;  // trace messages
  ErrorTrap& t = TrapOf(c);
  // The data ending (at the file's end or at a marker) while pixels are still
  // to come is a damaged file, not grey pixels.
  int code = c->err->msg_code;
  if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER || ++t.warnings > kMostWarnings) Fail(c);
}

void Progress(j_common_ptr c) {
  if (c->is_decompressor && reinterpret_cast<j_decompress_ptr>(c)->input_scan_number > kMostScans) Fail(c);
}

// What the jump frame works on, all owned by the caller.
struct JpegJob {
  const uint8_t* data;
  size_t size;
  const ImageLimits* limits;
  ImageFile* out;
  std::vector<JSAMPROW>* rows;
  ImageFileError result;
};

void Decode(jpeg_decompress_struct* info, JpegJob* job) {
  if (setjmp(reinterpret_cast<ErrorTrap*>(info->err)->jump)) {
    if (job->result == ImageFileError::kNone) job->result = ImageFileError::kBadData;
    return;
  }
  jpeg_create_decompress(info);
  info->mem->max_memory_to_use = kMostMemory;
  jpeg_mem_src(info, job->data, static_cast<unsigned long>(job->size));
  if (jpeg_read_header(info, TRUE) != JPEG_HEADER_OK) {
    job->result = ImageFileError::kBadData;
    return;
  }
  job->result = CheckImageSize(info->image_width, info->image_height, *job->limits);
  if (job->result != ImageFileError::kNone) return;
  if (uint64_t{info->image_width} * info->image_height > kPixelsPerByte * job->size + kSmallestImage) {
    job->result = ImageFileError::kBadData;
    return;
  }
  job->out->width = static_cast<int>(info->image_width);
  job->out->height = static_cast<int>(info->image_height);
  job->out->channels = info->num_components;
  job->out->has_alpha = false;
  // Blue, green, red, alpha bytes: 0xAARRGGBB words on a little-endian machine.
  info->out_color_space = JCS_EXT_BGRA;
  job->out->argb.resize(size_t{info->image_width} * info->image_height);
  job->rows->resize(info->image_height);
  for (JDIMENSION y = 0; y < info->image_height; ++y)
    (*job->rows)[y] = reinterpret_cast<JSAMPROW>(job->out->argb.data() + size_t{y} * info->image_width);
  jpeg_start_decompress(info);
  if (info->output_width != info->image_width || info->output_height != info->image_height ||
      info->output_components != 4) {
    job->result = ImageFileError::kBadData;
    return;
  }
  while (info->output_scanline < info->output_height)
    jpeg_read_scanlines(info, job->rows->data() + info->output_scanline, info->output_height - info->output_scanline);
  jpeg_finish_decompress(info);
}

}  // namespace

ImageFileError DecodeJpeg(const uint8_t* data, size_t size, const ImageLimits& limits, ImageFile* out) {
  static_assert(std::endian::native == std::endian::little, "BGRA bytes are read as 0xAARRGGBB words");
  jpeg_decompress_struct info{};
  ErrorTrap trap{};
  info.err = jpeg_std_error(&trap.manager);
  trap.manager.error_exit = Fail;
  trap.manager.emit_message = Message;
  trap.progress.progress_monitor = Progress;
  info.progress = &trap.progress;
  std::vector<JSAMPROW> rows;
  JpegJob job{data, size, &limits, out, &rows, ImageFileError::kNone};
  try {
    Decode(&info, &job);
  } catch (const std::bad_alloc&) {
    job.result = ImageFileError::kTooLarge;
  }
  jpeg_destroy_decompress(&info);
  // Every pixel was written (a short file is an error), with alpha 0xFF.
  return job.result;
}

}  // namespace platform::backend
