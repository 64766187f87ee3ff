// TGA: colour-mapped, true-colour and grey images, plain or run-length
// encoded. Every count is checked against the bytes the file has left before
// anything is allocated for it: a run-length packet of n + 1 bytes gives at
// most 128 pixels, so a file cannot claim more pixels than that allows.
#include "backend/image_decoders.h"

namespace platform::backend {
namespace {

struct TgaHeader {
  uint32_t id_length, map_type, image_type, map_first, map_length, map_entry_bits;
  uint32_t width, height, bits, descriptor;
};

TgaHeader ReadHeader(const uint8_t* p) {
  return {p[0], p[1], p[2], ReadLe16(p + 3), ReadLe16(p + 5), p[7], ReadLe16(p + 12), ReadLe16(p + 14), p[16], p[17]};
}

// Converts one stored value of `bits` bits to ARGB. 15 and 16 bits are
// 5:5:5 (the attribute bit is not taken for alpha); 8 bits is grey; 16-bit
// grey images are grey and alpha.
uint32_t Pixel(const uint8_t* p, uint32_t bits, bool grey) {
  if (grey) return bits == 16 ? Argb(p[1], p[0], p[0], p[0]) : Argb(255, p[0], p[0], p[0]);
  switch (bits) {
    case 15:
    case 16: {
      uint32_t v = ReadLe16(p);
      uint32_t r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
      return Argb(255, (r << 3) | (r >> 2), (g << 3) | (g >> 2), (b << 3) | (b >> 2));
    }
    case 24: return Argb(255, p[2], p[1], p[0]);
    default: return Argb(p[3], p[2], p[1], p[0]);  // 32
  }
}

// Reads the pixels' stored values (indices or colours, `bytes` each) in file
// order, unpacking the run-length packets; false when the data runs out.
bool ReadValues(const uint8_t* data, size_t size, size_t at, bool rle, size_t bytes, uint64_t count,
                std::vector<uint8_t>* values) {
  values->resize(static_cast<size_t>(count) * bytes);
  uint8_t* out = values->data();
  if (!rle) {
    if (size - at < count * bytes) return false;
    std::memcpy(out, data + at, static_cast<size_t>(count) * bytes);
    return true;
  }
  uint64_t done = 0;
  while (done < count) {
    if (at >= size) return false;
    uint8_t head = data[at++];
    uint64_t n = std::min<uint64_t>((head & 0x7F) + 1, count - done);  // a packet may run past the end
    if (head & 0x80) {
      if (size - at < bytes) return false;
      for (uint64_t i = 0; i < n; ++i) std::memcpy(out + (done + i) * bytes, data + at, bytes);
      at += bytes;
    } else {
      size_t length = ((head & 0x7F) + 1) * bytes;
      if (size - at < length) return false;
      std::memcpy(out + done * bytes, data + at, static_cast<size_t>(n) * bytes);
      at += length;
    }
    done += n;
  }
  return true;
}

}  // namespace

ImageFileError DecodeTga(const uint8_t* data, size_t size, const ImageLimits& limits, ImageFile* out) {
  if (size < 18) return ImageFileError::kBadData;
  const TgaHeader h = ReadHeader(data);
  const uint32_t kind = h.image_type & 7;  // 1 colour-mapped, 2 true colour, 3 grey
  const bool rle = h.image_type & 8;
  if ((h.image_type & ~11u) != 0 || kind < 1 || kind > 3 || h.map_type > 1) return ImageFileError::kBadData;
  const bool mapped = kind == 1, grey = kind == 3;
  if (mapped && (h.map_type != 1 || (h.bits != 8 && h.bits != 16))) return ImageFileError::kBadData;
  if (kind == 2 && h.bits != 15 && h.bits != 16 && h.bits != 24 && h.bits != 32) return ImageFileError::kBadData;
  if (grey && h.bits != 8 && h.bits != 16) return ImageFileError::kBadData;
  if (ImageFileError e = CheckImageSize(h.width, h.height, limits); e != ImageFileError::kNone) return e;

  // The colour map (also allowed, and skipped, in images that do not use it).
  size_t at = 18 + size_t{h.id_length};
  const uint32_t entry_bytes = (h.map_entry_bits + 7) / 8;
  std::vector<uint32_t> map;
  if (h.map_type == 1) {
    if (mapped && h.map_entry_bits != 15 && h.map_entry_bits != 16 && h.map_entry_bits != 24 &&
        h.map_entry_bits != 32)
      return ImageFileError::kBadData;
    uint64_t map_bytes = uint64_t{h.map_length} * entry_bytes;
    if (at > size || size - at < map_bytes) return ImageFileError::kBadData;
    if (mapped) {
      map.resize(h.map_length);
      for (uint32_t i = 0; i < h.map_length; ++i) map[i] = Pixel(data + at + size_t{i} * entry_bytes, h.map_entry_bits, false);
    }
    at += static_cast<size_t>(map_bytes);
  }
  if (at > size) return ImageFileError::kBadData;

  const size_t bytes = (h.bits + 7) / 8;
  const uint64_t count = uint64_t{h.width} * h.height;
  const uint64_t left = size - at;
  const uint64_t most = rle ? (left + bytes) / (1 + bytes) * 128 : left / bytes;
  if (count > most) return ImageFileError::kBadData;  // the file is too short to hold them
  std::vector<uint8_t> values;
  if (!ReadValues(data, size, at, rle, bytes, count, &values)) return ImageFileError::kBadData;

  out->width = static_cast<int>(h.width);
  out->height = static_cast<int>(h.height);
  out->channels = grey ? (h.bits == 16 ? 2 : 1) : mapped ? (h.map_entry_bits == 32 ? 4 : 3) : (h.bits == 32 ? 4 : 3);
  out->has_alpha = out->channels == 2 || out->channels == 4;
  out->argb.resize(static_cast<size_t>(count));
  const bool top_down = h.descriptor & 0x20, right_to_left = h.descriptor & 0x10;
  for (uint32_t y = 0; y < h.height; ++y) {
    uint32_t row = top_down ? y : h.height - 1 - y;
    for (uint32_t x = 0; x < h.width; ++x) {
      const uint8_t* v = values.data() + (size_t{y} * h.width + x) * bytes;
      uint32_t c;
      if (mapped) {
        uint32_t index = (bytes == 2 ? ReadLe16(v) : v[0]);
        // An index outside the map is opaque black rather than a read past it.
        c = index >= h.map_first && index - h.map_first < map.size() ? map[index - h.map_first] : 0xFF000000u;
      } else {
        c = Pixel(v, h.bits, grey);
      }
      uint32_t column = right_to_left ? h.width - 1 - x : x;
      out->argb[size_t{row} * h.width + column] = c;
    }
  }
  return ImageFileError::kNone;
}

}  // namespace platform::backend
