// Deflated data in blocks that share their history (the compressed .x
// encodings): each block is a 16-bit uncompressed size, a 16-bit compressed
// size and that many bytes, "CK" and one raw deflate stream that may refer
// back into the blocks before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::backend {

// Appends the blocks' bytes to out; false for a damaged or truncated block
// (one whose data does not inflate to exactly its stated size) and for
// blocks that would make more than limit bytes in all.
bool InflateBlocks(const uint8_t* data, size_t size, size_t limit, std::vector<uint8_t>* out);

}  // namespace platform::backend
