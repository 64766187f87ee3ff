// Test .x files in every encoding from one text fixture: a small writer of
// the binary tokens (numbers in a row become one integer or float list, as
// exporters write them) and of the compressed forms, independent of the
// parser under test.
#pragma once

#include <string>
#include <vector>

namespace x_test {

enum class Encoding { kText, kBinary32, kBinary64, kTextZip, kBinaryZip };

const char* Name(Encoding e);
inline const std::vector<Encoding>& AllEncodings() {
  static const std::vector<Encoding> all = {Encoding::kText, Encoding::kBinary32, Encoding::kBinary64,
                                            Encoding::kTextZip, Encoding::kBinaryZip};
  return all;
}

// `text` is a text .x file with its header ("xof 0302txt 0032").
std::string Encode(const std::string& text, Encoding e);

// The binary body alone of a text body (no header), with 32- or 64-bit floats.
std::string BinaryBody(const std::string& body, bool double_floats);
// The compressed form of a body: the stated size, then blocks of at most
// block bytes, each deflated with the blocks before as history.
std::string Compress(const std::string& body, size_t block = 32768);

}  // namespace x_test
