/*
 * Turns a family name and style into a FreeType face at one pixel size, and measures and renders
 * its characters. Open maps the name through StandIn, asks fontconfig for a file in Find, and
 * shares one FontFace among callers that need the same file, index and size. Advance and Render
 * both load into the face's single glyph slot. One mutex guards the FreeType library, the cache
 * and that slot.
 */
#include "backend/font_face.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cctype>
#include <cmath>
#include <map>
#include <mutex>

namespace platform::backend {
namespace {

// Held by Open, Advance, Render and the destructor. It is not recursive, so code that holds it
// must not call any of these or drop the last reference to a face.
std::mutex g_mutex;

// Initialised once, on first use, and kept for the life of the process. A failed start leaves null
// for good, and Open then returns null each time.
FT_Library Library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) l = nullptr;
    return l;
  }();
  return lib;
}

std::string Lower(std::string s) {
  // tolower is undefined for negative values, which a plain char above 127 can have, hence the
  // cast to unsigned char.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Faces the program may name, by their metric-compatible stand-ins.
std::string StandIn(const std::string& family) {
  // The lower-case copy is only for comparing; a family not listed is returned in its own
  // spelling.
  std::string f = Lower(family);
  if (f == "arial" || f == "helvetica" || f == "ms shell dlg" || f == "ms sans serif" ||
      f == "system" || f == "sans" || f.empty())
    return "Liberation Sans";
  if (f == "times new roman" || f == "times") return "Liberation Serif";
  if (f == "courier new" || f == "courier" || f == "fixedsys") return "Liberation Mono";
  return family;
}

struct FileAndIndex {
  std::string file;
  int index = 0;
};

FileAndIndex Find(const std::string& family, bool bold, bool italic) {
  FileAndIndex out;
  std::string name = StandIn(family);
  if (FcInit()) {
    FcPattern* p = FcPatternCreate();
    FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcPatternAddInteger(p, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(p, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(p, FC_SCALABLE, FcTrue);
    // The configured substitutions and then the defaults must be applied before FcFontMatch, which
    // expects a completed pattern.
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, p, &result);
    if (match) {
      FcChar8* file = nullptr;
      int index = 0;
      // The string belongs to the match, so it is copied into out before the pattern is destroyed.
      if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) out.file = reinterpret_cast<char*>(file);
      if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) out.index = index;
      FcPatternDestroy(match);
    }
    FcPatternDestroy(p);
  }
  if (out.file.empty()) {
    // No fontconfig answer: the faces the project installs.
    const char* style = bold ? (italic ? "BoldItalic" : "Bold") : (italic ? "Italic" : "Regular");
    out.file = std::string("/usr/share/fonts/truetype/liberation2/LiberationSans-") + style + ".ttf";
  }
  return out;
}

}  // namespace

std::shared_ptr<FontFace> FontFace::Open(const std::string& family, bool bold, bool italic,
                                         int em_pixels) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!Library() || em_pixels <= 0 || em_pixels > 2048) return nullptr;
  static std::map<std::string, std::weak_ptr<FontFace>> cache;
  FileAndIndex where = Find(family, bold, italic);
  // Built from the file found, not the family asked for, so "Arial" and "Helvetica" at one size
  // share a face. It is not rebuilt when the fallback below is used, so the next request for the
  // same unloadable file finds the cached fallback.
  std::string key = where.file + "#" + std::to_string(where.index) + "@" + std::to_string(em_pixels);
  if (auto cached = cache[key].lock()) return cached;
  FT_Face face = nullptr;
  if (FT_New_Face(Library(), where.file.c_str(), where.index, &face) != 0) {
    const char* fallback = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (FT_New_Face(Library(), fallback, 0, &face) != 0) return nullptr;
    where.file = fallback;
  }
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(em_pixels)) != 0) {
    FT_Done_Face(face);
    return nullptr;
  }
  std::shared_ptr<FontFace> f(new FontFace);
  f->face_ = face;
  f->file_ = where.file;
  f->em_ = em_pixels;
  // FreeType gives these in 64ths of a pixel, and both are rounded up so that no row is cut off:
  // an ascender of 784 (12.25 pixels) gives 847 >> 6 = 13. The descender is negative below the
  // baseline, so it is negated first: -224 gives 287 >> 6 = 4.
  f->ascent_ = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
  f->descent_ = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
  // -1 marks a width not yet measured; 0 is a valid advance.
  for (int& a : f->advances_) a = -1;
  // The cache holds a weak pointer, so a face closes with its last user and a later Open replaces
  // the expired entry.
  cache[key] = f;
  return f;
}

int FontFace::EmForCellHeight(const std::string& family, bool bold, bool italic, int cell_pixels) {
  // The probe's size does not matter, because only the face's design units are read from it.
  std::shared_ptr<FontFace> probe = Open(family, bold, italic, 1000);
  if (!probe || cell_pixels <= 0) return cell_pixels;
  auto* face = static_cast<FT_Face>(probe->face_);
  double units = static_cast<double>(face->ascender - face->descender);
  if (units <= 0) return cell_pixels;
  // With 2048 units per em, ascender 1854 and descender -434, a cell of 16 gives 16 * 2048 / 2288
  // = 14.3, so 14. Rounding down keeps the em from outgrowing the cell.
  int em = static_cast<int>(std::floor(cell_pixels * face->units_per_EM / units));
  return em < 1 ? 1 : em;
}

FontFace::~FontFace() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
}

int FontFace::Advance(unsigned char c) {
  if (advances_[c] >= 0) return advances_[c];
  std::lock_guard<std::mutex> lock(g_mutex);
  auto* face = static_cast<FT_Face>(face_);
  int a = 0;
  // Rounds 64ths to the nearest pixel: 480 (7.5) gives 8 and 464 (7.25) gives 7. A character that
  // fails to load is remembered with advance 0.
  if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) == 0) a = static_cast<int>((face->glyph->advance.x + 32) >> 6);
  advances_[c] = a;
  return a;
}

// On false, out is left as it was. The bitmap lives in the shared glyph slot until the next load,
// so it is copied out under the lock.
bool FontFace::Render(unsigned char c, GlyphImage* out) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto* face = static_cast<FT_Face>(face_);
  if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0) return false;
  FT_GlyphSlot g = face->glyph;
  if (g->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return false;
  out->width = static_cast<int>(g->bitmap.width);
  out->height = static_cast<int>(g->bitmap.rows);
  out->left = g->bitmap_left;
  out->top = g->bitmap_top;
  out->coverage.assign(static_cast<size_t>(out->width) * out->height, 0);
  // FreeType's rows are pitch bytes apart, which may differ from the width, while coverage is
  // packed without gaps.
  for (int y = 0; y < out->height; ++y)
    for (int x = 0; x < out->width; ++x)
      out->coverage[static_cast<size_t>(y) * out->width + x] = g->bitmap.buffer[y * g->bitmap.pitch + x];
  return true;
}

}  // namespace platform::backend
