// BMP: the core, info, V4 and V5 headers; 1, 4 and 8 bits through a palette,
// 16 and 32 bits plain or through bit masks, 24 bits; bottom-up or top-down.
// Run-length and embedded JPEG or PNG data are refused. The header, the
// masks, the palette and every row are checked to lie inside the file before
// they are read.
#include <bit>

#include "backend/image_decoders.h"

namespace platform::backend {
namespace {

constexpr uint32_t kRgb = 0, kBitFields = 3, kAlphaBitFields = 6;

// One channel of a bit-mask pixel format: where it is and how wide.
struct Channel {
  uint32_t mask = 0;
  int shift = 0, bits = 0;

  // False for a mask whose bits are not side by side.
  bool Set(uint32_t m) {
    mask = m;
    if (!m) return true;
    shift = std::countr_zero(m);
    uint32_t run = m >> shift;
    bits = std::popcount(run);
    return (run & (run + 1)) == 0;
  }
  // The channel as 8 bits (`none` when the format has no such channel).
  uint32_t Get(uint32_t v, uint32_t none) const {
    if (!mask) return none;
    uint32_t x = (v & mask) >> shift;
    if (bits >= 8) return x >> (bits - 8);
    return (x * 255 + ((1u << bits) - 1) / 2) / ((1u << bits) - 1);
  }
};

}  // namespace

ImageFileError DecodeBmp(const uint8_t* data, size_t size, const ImageLimits& limits, ImageFile* out) {
  if (size < 14 + 12) return ImageFileError::kBadData;
  const uint32_t pixels_at = ReadLe32(data + 10);
  const uint32_t header = ReadLe32(data + 14);
  const uint8_t* h = data + 14;
  int64_t width, height;
  uint32_t bits, compression = kRgb, colours = 0;
  size_t palette_at, entry_bytes;
  if (header == 12) {  // the core header: 16-bit sides, three-byte palette entries
    width = ReadLe16(h + 4);
    height = ReadLe16(h + 6);
    if (ReadLe16(h + 8) != 1) return ImageFileError::kBadData;
    bits = ReadLe16(h + 10);
    palette_at = 14 + 12;
    entry_bytes = 3;
  } else if (header == 40 || header == 52 || header == 56 || header == 108 || header == 124) {
    if (size < 14 + size_t{header}) return ImageFileError::kBadData;
    width = static_cast<int32_t>(ReadLe32(h + 4));
    height = static_cast<int32_t>(ReadLe32(h + 8));
    if (ReadLe16(h + 12) != 1) return ImageFileError::kBadData;
    bits = ReadLe16(h + 14);
    compression = ReadLe32(h + 16);
    colours = ReadLe32(h + 32);
    palette_at = 14 + size_t{header};
    entry_bytes = 4;
  } else {
    return ImageFileError::kBadData;
  }
  const bool top_down = height < 0;
  if (top_down) height = -height;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return ImageFileError::kBadData;
  const bool masked = compression == kBitFields || compression == kAlphaBitFields;
  if (compression != kRgb && !(masked && (bits == 16 || bits == 32))) return ImageFileError::kBadData;
  if (ImageFileError e = CheckImageSize(width, height, limits); e != ImageFileError::kNone) return e;

  // The channel masks: in the header from V2 on, else right after it.
  Channel r, g, b, a;
  bool ok = true;
  if (masked) {
    size_t masks_at = 14 + 40;
    size_t count = compression == kAlphaBitFields || header >= 56 ? 4 : 3;
    if (size < masks_at + 4 * count) return ImageFileError::kBadData;
    ok = r.Set(ReadLe32(data + masks_at)) && g.Set(ReadLe32(data + masks_at + 4)) &&
         b.Set(ReadLe32(data + masks_at + 8)) && a.Set(count == 4 ? ReadLe32(data + masks_at + 12) : 0);
    if (header == 40) palette_at += 4 * count;
  } else if (bits == 16) {
    ok = r.Set(0x7C00) && g.Set(0x03E0) && b.Set(0x001F);
  } else if (bits == 32) {
    ok = r.Set(0x00FF0000) && g.Set(0x0000FF00) && b.Set(0x000000FF);
  }
  if (!ok) return ImageFileError::kBadData;

  std::vector<uint32_t> palette;
  if (bits <= 8) {
    uint32_t most = 1u << bits;
    if (colours == 0 || colours > most) colours = most;
    if (palette_at > size || (size - palette_at) / entry_bytes < colours) return ImageFileError::kBadData;
    palette.resize(colours);
    for (uint32_t i = 0; i < colours; ++i) {
      const uint8_t* e = data + palette_at + i * entry_bytes;
      palette[i] = Argb(255, e[2], e[1], e[0]);
    }
  }

  const uint64_t stride = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
  if (pixels_at > size || (size - pixels_at) / stride < static_cast<uint64_t>(height)) return ImageFileError::kBadData;

  out->width = static_cast<int>(width);
  out->height = static_cast<int>(height);
  out->has_alpha = a.mask != 0;
  out->channels = out->has_alpha ? 4 : 3;
  out->argb.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int64_t y = 0; y < height; ++y) {
    const uint8_t* row = data + pixels_at + static_cast<size_t>(stride) * static_cast<size_t>(y);
    uint32_t* dst = out->argb.data() + static_cast<size_t>(top_down ? y : height - 1 - y) * static_cast<size_t>(width);
    for (int64_t x = 0; x < width; ++x) {
      uint32_t c;
      if (bits <= 8) {
        uint32_t per_byte = 8 / bits;
        uint32_t byte = row[x / per_byte];
        uint32_t index = (byte >> (8 - bits * (1 + x % per_byte))) & ((1u << bits) - 1);
        c = index < palette.size() ? palette[index] : 0xFF000000u;  // past the palette: opaque black
      } else if (bits == 24) {
        const uint8_t* p = row + x * 3;
        c = Argb(255, p[2], p[1], p[0]);
      } else {
        uint32_t v = bits == 16 ? ReadLe16(row + x * 2) : ReadLe32(row + x * 4);
        c = Argb(a.Get(v, 255), r.Get(v, 0), g.Get(v, 0), b.Get(v, 0));
      }
      dst[x] = c;
    }
  }
  return ImageFileError::kNone;
}

}  // namespace platform::backend
