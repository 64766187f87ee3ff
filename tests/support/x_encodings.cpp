/*
 * Turns a text .x fixture into its binary and compressed forms. Encode cuts off the 16-character
 * text header, passes the body through BinaryBody, Compress or both, and puts the matching header
 * in front. BinaryBody runs a Writer, which walks the text once and appends tokens to a string;
 * numbers are held back in a pending list until something else ends the run. Compress cuts its
 * input into blocks and deflates them one by one, with the preceding bytes as dictionary.
 */
#include "x_encodings.h"

#include <zlib.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <map>
#include <stdexcept>

namespace x_test {
namespace {

// Values go out in the host's byte order, which is little-endian on x86.
void Put16(std::string* out, uint16_t v) { out->append(reinterpret_cast<const char*>(&v), 2); }
void Put32(std::string* out, uint32_t v) { out->append(reinterpret_cast<const char*>(&v), 4); }

class Writer {
 public:
  Writer(const std::string& s, bool doubles) : s_(s), doubles_(doubles) {}

  std::string Run() {
    while (i_ < s_.size()) {
      char c = s_[i_];
      if (std::isspace(static_cast<unsigned char>(c))) { ++i_; continue; }
      if (c == '#' || (c == '/' && i_ + 1 < s_.size() && s_[i_ + 1] == '/')) {
        while (i_ < s_.size() && s_[i_] != '\n') ++i_;
        continue;
      }
      if (c == ',' || c == ';') {
        ++i_;
        // Separators become tokens inside a template declaration. In data they are dropped without
        // ending a run of numbers, so "1;2;3;" comes out as one list of three integers.
        if (template_depth_ > 0) Token(c == ',' ? 19 : 20);
        continue;
      }
      // Tested before the Flush below, so that numbers in a row stay in one pending list.
      if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' ||
          (c == '.' && i_ + 1 < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_ + 1])))) {
        Number();
        continue;
      }
      // Whatever follows is not a number, so the pending list must be written first to keep the
      // tokens in source order.
      Flush();
      if (c == '"') {
        // The string runs to the next quote; escapes are not interpreted.
        size_t end = s_.find('"', i_ + 1);
        std::string text = s_.substr(i_ + 1, end - i_ - 1);
        i_ = end + 1;
        Put16(&out_, 2);
        Put32(&out_, static_cast<uint32_t>(text.size()));
        out_ += text;
        // The terminator in four bytes with 32-bit floats, in two with 64.
        if (doubles_) Put16(&out_, 20);
        else Put32(&out_, 20);
        continue;
      }
      if (c == '<') {
        Guid();
        continue;
      }
      static const std::map<char, uint16_t> kMarks = {{'{', 10}, {'}', 11}, {'(', 12}, {')', 13}, {'[', 14},
                                                       {']', 15}, {'.', 18}};
      if (auto m = kMarks.find(c); m != kMarks.end()) {
        ++i_;
        if (c == '{' && template_depth_ > 0) ++template_depth_;
        // "template" sets the depth to 1 and its opening brace makes it 2. The matching closing
        // brace brings it back to 1, which is turned into 0 so that the numbers and separators
        // after it count as data again.
        if (c == '}' && template_depth_ > 0 && --template_depth_ == 1) template_depth_ = 0;
        Token(m->second);
        continue;
      }
      Word();
    }
    Flush();
    return out_;
  }

 private:
  void Token(uint16_t t) { Put16(&out_, t); }

  void Word() {
    size_t start = i_;
    while (i_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '_' || s_[i_] == '-' ||
                              s_[i_] == '.'))
      ++i_;
    // No character was consumed, so without the throw Run would loop on this one forever.
    if (i_ == start) throw std::runtime_error("stray character in a fixture");
    std::string w = s_.substr(start, i_ - start);
    static const std::map<std::string, uint16_t> kWords = {
        {"template", 31}, {"WORD", 40},  {"DWORD", 41},  {"FLOAT", 42}, {"DOUBLE", 43}, {"CHAR", 44},
        {"UCHAR", 45},    {"SWORD", 46}, {"SDWORD", 47}, {"STRING", 49}, {"LPSTR", 49}, {"array", 52}};
    if (auto k = kWords.find(w); k != kWords.end()) {
      if (w == "template") template_depth_ = 1;
      Token(k->second);
      return;
    }
    Put16(&out_, 1);
    Put32(&out_, static_cast<uint32_t>(w.size()));
    out_ += w;
  }

  // Reads a GUID of 36 characters between angle brackets, 38 in all. With 8-4-4-4-12 digits the
  // groups start at 0, 9, 14, 19 and 24. The first three are written as integers, the last two
  // byte by byte in the order they are spelled.
  void Guid() {
    std::string g = s_.substr(i_ + 1, 36);
    i_ += 38;
    auto hex = [&](size_t at, int n) { return static_cast<uint32_t>(std::stoul(g.substr(at, n), nullptr, 16)); };
    Token(5);
    Put32(&out_, hex(0, 8));
    Put16(&out_, static_cast<uint16_t>(hex(9, 4)));
    Put16(&out_, static_cast<uint16_t>(hex(14, 4)));
    for (int k = 0; k < 2; ++k) out_.push_back(static_cast<char>(hex(19 + k * 2, 2)));
    for (int k = 0; k < 6; ++k) out_.push_back(static_cast<char>(hex(24 + k * 2, 2)));
  }

  void Number() {
    size_t start = i_;
    if (s_[i_] == '-' || s_[i_] == '+') ++i_;
    bool is_float = false;
    // A sign is taken in here just after an exponent letter, so "1e-5" is one number while "1-2"
    // splits into two.
    while (i_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '.' ||
                              ((s_[i_] == '-' || s_[i_] == '+') && (s_[i_ - 1] == 'e' || s_[i_ - 1] == 'E')))) {
      if (!std::isdigit(static_cast<unsigned char>(s_[i_]))) is_float = true;
      ++i_;
    }
    std::string text = s_.substr(start, i_ - start);
    // A number inside a template, such as an array size, is written at once as a single integer
    // and does not join a list.
    if (template_depth_ > 0) {
      Token(3);
      Put32(&out_, static_cast<uint32_t>(std::stoul(text)));
      return;
    }
    // A list holds one kind of number: "3; 0.5; 1.0;" gives an integer list of one and a float
    // list of two. A float in a fixture therefore needs its decimal point, as a plain "1" counts
    // as an integer.
    if (!pending_.empty() && pending_floats_ != is_float) Flush();
    pending_floats_ = is_float;
    pending_.push_back(text);
  }

  void Flush() {
    if (pending_.empty()) return;
    Token(pending_floats_ ? 7 : 6);
    Put32(&out_, static_cast<uint32_t>(pending_.size()));
    for (const std::string& p : pending_) {
      if (!pending_floats_) {
        // Parsed as 64 bits and then cut to 32, so -1 becomes 0xFFFFFFFF and 4294967295 fits as
        // well.
        Put32(&out_, static_cast<uint32_t>(std::stoll(p)));
      } else if (doubles_) {
        double d = std::stod(p);
        out_.append(reinterpret_cast<const char*>(&d), 8);
      } else {
        float f = std::stof(p);
        out_.append(reinterpret_cast<const char*>(&f), 4);
      }
    }
    pending_.clear();
  }

  // A reference, so the source string must outlive the Writer.
  const std::string& s_;
  bool doubles_;
  size_t i_ = 0;
  int template_depth_ = 0;  // 1 after "template", +1 per open brace inside
  std::vector<std::string> pending_;
  bool pending_floats_ = false;
  std::string out_;
};

}  // namespace

const char* Name(Encoding e) {
  switch (e) {
    case Encoding::kText: return "text";
    case Encoding::kBinary32: return "binary, 32-bit floats";
    case Encoding::kBinary64: return "binary, 64-bit floats";
    case Encoding::kTextZip: return "compressed text";
    case Encoding::kBinaryZip: return "compressed binary";
  }
  return "?";
}

std::string BinaryBody(const std::string& body, bool double_floats) { return Writer(body, double_floats).Run(); }

std::string Compress(const std::string& body, size_t block) {
  std::string out;
  // The stated size counts the 16-byte header too, which the body does not include.
  Put32(&out, static_cast<uint32_t>(body.size() + 16));
  for (size_t at = 0; at < body.size(); at += block) {
    size_t n = std::min(block, body.size() - at);
    z_stream z{};
    // Negative window bits select raw deflate, with no zlib header or checksum around the data.
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // Each block is a stream of its own, so the history has to be handed over as a dictionary, at
    // most deflate's 32768-byte window. For a block at 100000 it starts at 67232.
    size_t history = std::min<size_t>(at, 32768);
    if (history) deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(body.data() + at - history),
                                      static_cast<uInt>(history));
    // With room for the worst case, a single call with Z_FINISH can complete the stream.
    std::string packed(deflateBound(&z, n) + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data() + at));
    z.avail_in = static_cast<uInt>(n);
    z.next_out = reinterpret_cast<Bytef*>(packed.data());
    z.avail_out = static_cast<uInt>(packed.size());
    deflate(&z, Z_FINISH);
    packed.resize(z.total_out);
    deflateEnd(&z);
    // Both sizes are 16-bit fields, so a block must stay below 64 KiB. The second size includes
    // the two bytes of "CK".
    Put16(&out, static_cast<uint16_t>(n));
    Put16(&out, static_cast<uint16_t>(packed.size() + 2));
    out += "CK";
    out += packed;
  }
  return out;
}

std::string Encode(const std::string& text, Encoding e) {
  std::string body = text.substr(16);
  switch (e) {
    case Encoding::kText: return text;
    case Encoding::kBinary32: return "xof 0302bin 0032" + BinaryBody(body, false);
    case Encoding::kBinary64: return "xof 0302bin 0064" + BinaryBody(body, true);
    // Blocks of 64 bytes make even a small body span several: 200 bytes become blocks of 64, 64,
    // 64 and 8.
    case Encoding::kTextZip: return "xof 0303tzip0032" + Compress(body, 64);
    case Encoding::kBinaryZip: return "xof 0303bzip0032" + Compress(BinaryBody(body, false), 64);
  }
  return text;
}

}  // namespace x_test
