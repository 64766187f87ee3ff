/*
 * Unpacks a row of blocks, each with two 16-bit sizes, the letters CK and a raw deflate stream,
 * appending to the caller's vector; one z_stream is reset for each block and given the latest
 * output as its dictionary.
 */
#include "backend/inflate.h"

#include <zlib.h>

#include <cstring>

namespace platform::backend {
namespace {

constexpr size_t kHistory = 32768;

class Inflater {
 public:
  // Negative window bits make zlib expect raw deflate, with no header or checksum.
  Inflater() { ok_ = inflateInit2(&z_, -MAX_WBITS) == Z_OK; }
  ~Inflater() {
    if (ok_) inflateEnd(&z_);
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  // One block into out[at, at + size), with what came before as history.
  bool Block(const uint8_t* in, size_t in_size, std::vector<uint8_t>* out, size_t at, size_t size) {
    if (!ok_ || inflateReset(&z_) != Z_OK) return false;
    if (at > 0) {
      // A back reference reaches at most 32768 bytes, so at = 40000 gives the bytes from 7232 on.
      size_t h = at < kHistory ? at : kHistory;
      if (inflateSetDictionary(&z_, out->data() + at - h, static_cast<uInt>(h)) != Z_OK) return false;
    }
    z_.next_in = const_cast<Bytef*>(in);
    z_.avail_in = static_cast<uInt>(in_size);
    z_.next_out = out->data() + at;
    z_.avail_out = static_cast<uInt>(size);
    int r = inflate(&z_, Z_FINISH);
    // The stream must end and fill its stated size exactly.
    return r == Z_STREAM_END && z_.avail_out == 0;
  }

 private:
  z_stream z_{};
  bool ok_ = false;
};

}  // namespace

bool InflateBlocks(const uint8_t* data, size_t size, size_t limit, std::vector<uint8_t>* out) {
  Inflater inflater;
  size_t p = 0;
  while (p < size) {
    if (size - p < 4) return false;
    uint16_t plain, packed;
    std::memcpy(&plain, data + p, 2);
    std::memcpy(&packed, data + p + 2, 2);
    p += 4;
    if (packed < 2 || packed > size - p || data[p] != 'C' || data[p + 1] != 'K') return false;
    size_t at = out->size();
    // Testing plain first keeps the subtraction from wrapping.
    if (plain > limit || at > limit - plain) return false;
    out->resize(at + plain);
    if (plain > 0 && !inflater.Block(data + p + 2, packed - 2u, out, at, plain)) return false;
    p += packed;
  }
  return true;
}

}  // namespace platform::backend
