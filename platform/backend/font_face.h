// A font face at one pixel size, found through fontconfig and drawn with
// FreeType as 8-bit coverage (grayscale anti-aliasing, never sub-pixel).
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace platform::backend {

struct GlyphImage {
  int width = 0, height = 0;
  int left = 0;  // from the pen position to the first column
  int top = 0;   // from the baseline up to the first row
  std::vector<uint8_t> coverage;  // width x height, rows top-down
};

class FontFace {
 public:
  // The installed face closest to `family` (common Windows faces resolve to
  // metric-compatible ones, "Arial" to Liberation Sans), with an em of
  // `em_pixels`. NULL when no face can be loaded.
  static std::shared_ptr<FontFace> Open(const std::string& family, bool bold, bool italic,
                                        int em_pixels);
  // The em that gives a cell (ascent + descent) of `cell_pixels`.
  static int EmForCellHeight(const std::string& family, bool bold, bool italic, int cell_pixels);
  ~FontFace();

  int ascent() const { return ascent_; }
  int descent() const { return descent_; }
  int em() const { return em_; }
  const std::string& file() const { return file_; }
  // The rounded advance of a character (ISO 8859-1 code).
  int Advance(unsigned char c);
  bool Render(unsigned char c, GlyphImage* out);

 private:
  FontFace() = default;
  void* face_ = nullptr;  // FT_Face
  std::string file_;
  int em_ = 0, ascent_ = 0, descent_ = 0;
  int advances_[256];
};

}  // namespace platform::backend
