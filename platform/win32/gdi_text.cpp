// GDI text: fonts from the installed faces, text colours and alignment, and
// the text calls, drawing 8-bit coverage into the DC's pixels.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "backend/font_face.h"
#include "win32/debug_output.h"
#include "win32/gdi_state.h"

namespace platform::win32 {
// Draws and measures 8-bit text for a DC. The font selected into the DC leads through FaceOf to a
// backend face, which supplies advances, ascent, descent and glyph coverage. ExtTextOutA and
// DrawTextA work out where each line starts and pass it to DrawLine, which blends the glyphs into
// the DC's Surface; DCChanged follows so that a window shows them. Colours, background mode,
// alignment and current position live in the DC between calls. Measuring uses the same advances as
// drawing, so measured and drawn widths agree.
HGDIOBJ AddGdiObject(std::unique_ptr<GdiObject> object);

namespace {

// The face is opened on first use and kept in the font object, so later calls cost nothing. The
// returned pointer is owned by the font and lives as long as it holds the face.
backend::FontFace* FaceOf(GdiObject* font) {
  if (!font) return nullptr;
  if (!font->face) {
    bool bold = font->weight >= FW_SEMIBOLD;
    // A height of -16 means an em of 16 pixels, +16 a cell 16 pixels high whose em the backend
    // works out, and 0 the default em of 16.
    int em = font->height_request < 0 ? -font->height_request
             : font->height_request > 0
                 ? backend::FontFace::EmForCellHeight(font->face_name, bold, font->italic, font->height_request)
                 : 16;
    font->face = backend::FontFace::Open(font->face_name, bold, font->italic, em);
  }
  return font->face.get();
}

// Text positions are kept in 64 bits: a caller's coordinates and spacings may
// be any int, and their sums must not overflow. Only what lands inside the
// clip (so inside the surface) is narrowed again.
int64_t TextWidth(backend::FontFace* face, const char* text, int count, const INT* dx) {
  int64_t w = 0;
  // The cast matters where char is signed: byte 0xE9 would otherwise reach the face as a negative
  // number. Given spacings replace the face's advances completely.
  for (int i = 0; i < count; ++i) w += dx ? dx[i] : face->Advance(static_cast<unsigned char>(text[i]));
  return w;
}

LONG ClampToLong(int64_t v) {
  return static_cast<LONG>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

uint32_t Blend(uint32_t dst, uint32_t src, unsigned a) {
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    unsigned d = (dst >> shift) & 0xFF, s = (src >> shift) & 0xFF;
    // Rounded mix of one channel: a = 0 keeps d and a = 255 gives s exactly. For d = 200, s = 100,
    // a = 64 it is (38200 + 6400 + 127) / 255 = 175.
    out |= ((d * (255 - a) + s * a + 127) / 255) << shift;
  }
  return out;
}

void Fill(const Surface& s, RECT r, const RECT& clip, uint32_t px) {
  // An empty intersection leaves an empty rectangle, so the loop does not run. `clip` must already
  // lie inside the surface, because Row() checks nothing.
  IntersectRect(&r, &r, &clip);
  for (int y = r.top; y < r.bottom; ++y) std::fill(s.Row(y) + r.left, s.Row(y) + r.right, px);
}

// Draws one line with its cells' top-left at (x, y); every glyph's ink stays
// inside its own cell and inside `clip`.
void DrawLine(DeviceContext& dc, const Surface& s, backend::FontFace* face, int64_t x, int64_t y, const char* text,
              int count, const INT* dx, bool opaque, RECT clip) {
  RECT bounds = {0, 0, s.width, s.height};
  // This is what keeps every later write inside the surface, whatever clip the caller passed.
  IntersectRect(&clip, &clip, &bounds);
  int cell_h = face->ascent() + face->descent();
  uint32_t fg = PixelFromColor(dc.text_color), bg = PixelFromColor(dc.bk_color);
  int64_t pen = x;
  for (int i = 0; i < count; ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    int64_t advance = dx ? dx[i] : face->Advance(c);
    // Clamping can only move edges that are far outside any surface, so visible cells keep their
    // exact place.
    RECT cell = {ClampToLong(pen), ClampToLong(y), ClampToLong(pen + advance), ClampToLong(y + cell_h)};
    RECT cell_clip;
    if (IntersectRect(&cell_clip, &cell, &clip)) {
      // The background goes down before this cell's ink. Since ink stays within its own cell, the
      // next cell's background cannot erase it.
      if (opaque) Fill(s, cell, clip, bg);
      backend::GlyphImage g;
      if (face->Render(c, &g)) {
        // g.top is the height of the glyph's first row above the baseline: with y = 100, an ascent
        // of 12 and a top of 9, ink starts at row 103.
        int64_t gx = pen + g.left, gy = y + face->ascent() - g.top;
        for (int row = 0; row < g.height; ++row) {
          int64_t py = gy + row;
          if (py < cell_clip.top || py >= cell_clip.bottom) continue;
          uint32_t* line = s.Row(static_cast<int>(py));
          for (int col = 0; col < g.width; ++col) {
            int64_t px = gx + col;
            if (px < cell_clip.left || px >= cell_clip.right) continue;
            unsigned a = g.coverage[static_cast<size_t>(row) * g.width + col];
            if (a) line[px] = Blend(line[px] & 0xFFFFFF, fg, a);
          }
        }
      }
    }
    // The pen moves even for a cell that was clipped or had no image, so the following characters
    // keep their places.
    pen += advance;
  }
}

}  // namespace
}  // namespace platform::win32

using namespace platform::win32;

HFONT WINAPI CreateFontA(int height, int, int, int, int weight, DWORD italic, DWORD, DWORD, DWORD,
                         DWORD, DWORD, DWORD, DWORD, LPCSTR faceName) {
  auto f = std::make_unique<GdiObject>();
  f->kind = GdiKind::kFont;
  f->face_name = faceName ? faceName : "";
  f->height_request = height;
  f->weight = weight == FW_DONTCARE ? FW_NORMAL : weight;
  f->italic = italic != 0;
  // Checked before FaceOf, which negates the height and passes it to the backend.
  if (height < -2048 || height > 2048) {
    DebugLine("CreateFontA: a height of %d pixels is out of range", height);
    return nullptr;
  }
  // Opening the face now makes a missing font fail here instead of at the first drawing call. The
  // object is not yet in the table, so returning null simply frees it.
  if (!FaceOf(f.get())) {
    DebugLine("CreateFontA: no installed face for \"%s\"", f->face_name.c_str());
    return nullptr;
  }
  return static_cast<HFONT>(AddGdiObject(std::move(f)));
}

COLORREF WINAPI SetTextColor(HDC dc, COLORREF color) {
  DeviceContext* d = FindDC(dc);
  if (!d) return CLR_INVALID;
  COLORREF old = d->text_color;
  // The top byte of the COLORREF is dropped, so CLR_INVALID stays distinct from any stored colour.
  d->text_color = color & 0xFFFFFF;
  return old;
}

COLORREF WINAPI GetTextColor(HDC dc) {
  DeviceContext* d = FindDC(dc);
  return d ? d->text_color : CLR_INVALID;
}

COLORREF WINAPI SetBkColor(HDC dc, COLORREF color) {
  DeviceContext* d = FindDC(dc);
  if (!d) return CLR_INVALID;
  COLORREF old = d->bk_color;
  d->bk_color = color & 0xFFFFFF;
  return old;
}

COLORREF WINAPI GetBkColor(HDC dc) {
  DeviceContext* d = FindDC(dc);
  return d ? d->bk_color : CLR_INVALID;
}

int WINAPI SetBkMode(HDC dc, int mode) {
  DeviceContext* d = FindDC(dc);
  // Zero is the failure value, and an unknown mode leaves the DC as it was.
  if (!d || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  int old = d->bk_mode;
  d->bk_mode = mode;
  return old;
}

int WINAPI GetBkMode(HDC dc) {
  DeviceContext* d = FindDC(dc);
  return d ? d->bk_mode : 0;
}

UINT WINAPI SetTextAlign(HDC dc, UINT align) {
  DeviceContext* d = FindDC(dc);
  if (!d) return GDI_ERROR;
  UINT old = d->text_align;
  d->text_align = align;
  return old;
}

UINT WINAPI GetTextAlign(HDC dc) {
  DeviceContext* d = FindDC(dc);
  return d ? d->text_align : GDI_ERROR;
}

BOOL WINAPI ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count,
                        const INT* dx) {
  DeviceContext* d = FindDC(dc);
  if (!d || (count && !text)) return FALSE;
  platform::backend::FontFace* face = FaceOf(DCFont(*d));
  Surface s = DCSurface(*d);
  if (!face || !s.valid()) return FALSE;
  // Limits the work of one call to 1,048,576 characters; any beyond that are neither measured nor
  // drawn.
  int n = static_cast<int>(std::min<UINT>(count, 1 << 20));
  int64_t width = TextWidth(face, text, n, dx);
  int cell_h = face->ascent() + face->descent();
  int64_t left = x, top = y;
  // In this mode the x and y arguments are ignored in favour of the DC's current position.
  if (d->text_align & TA_UPDATECP) {
    left = d->current.x;
    top = d->current.y;
  }
  UINT h = d->text_align & (TA_CENTER | TA_RIGHT | TA_LEFT);
  // Compared for equality because TA_CENTER contains TA_RIGHT's bit, as TA_BASELINE contains
  // TA_BOTTOM's. For a width of 50 at x = 200, centring starts at 175 and right alignment at 150.
  if (h == TA_CENTER) left -= width / 2;
  else if (h == TA_RIGHT) left -= width;
  UINT v = d->text_align & TA_BASELINE;
  if (v == TA_BASELINE) top -= face->ascent();
  else if (v == TA_BOTTOM) top -= cell_h;
  RECT clip = {0, 0, s.width, s.height};
  if (rect && (options & ETO_CLIPPED)) IntersectRect(&clip, &clip, rect);
  // The rectangle is filled before the text and needs no characters, so an empty string with
  // ETO_OPAQUE serves as a plain fill.
  if (rect && (options & ETO_OPAQUE)) Fill(s, *rect, clip, PixelFromColor(d->bk_color));
  bool opaque_cells = d->bk_mode == OPAQUE || (options & ETO_OPAQUE);
  DrawLine(*d, s, face, left, top, text, n, dx, opaque_cells, clip);
  if (d->text_align & TA_UPDATECP) d->current.x = ClampToLong(d->current.x + width);
  DCChanged(*d);
  return TRUE;
}

BOOL WINAPI TextOutA(HDC dc, int x, int y, LPCSTR text, int count) {
  if (count < 0) return FALSE;
  return ExtTextOutA(dc, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}

BOOL WINAPI GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, LPSIZE size) {
  DeviceContext* d = FindDC(dc);
  if (!d || !size || count < 0 || (count && !text)) return FALSE;
  platform::backend::FontFace* face = FaceOf(DCFont(*d));
  if (!face) return FALSE;
  size->cx = ClampToLong(TextWidth(face, text, count, nullptr));
  size->cy = face->ascent() + face->descent();
  return TRUE;
}

BOOL WINAPI GetTextMetricsA(HDC dc, TEXTMETRICA* tm) {
  DeviceContext* d = FindDC(dc);
  GdiObject* font = d ? DCFont(*d) : nullptr;
  platform::backend::FontFace* face = FaceOf(font);
  if (!face || !tm) return FALSE;
  std::memset(tm, 0, sizeof *tm);
  tm->tmAscent = face->ascent();
  tm->tmDescent = face->descent();
  tm->tmHeight = face->ascent() + face->descent();
  // The part of the cell beyond the em: an ascent of 15 and a descent of 4 with an em of 16 give
  // 3.
  tm->tmInternalLeading = tm->tmHeight - face->em();
  tm->tmAveCharWidth = face->Advance('x');
  tm->tmMaxCharWidth = face->Advance('W');
  tm->tmWeight = font->weight;
  tm->tmItalic = font->italic ? 1 : 0;
  tm->tmFirstChar = 32;
  tm->tmLastChar = 255;
  tm->tmDefaultChar = '?';
  tm->tmBreakChar = ' ';
  tm->tmPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
  return TRUE;
}

int WINAPI DrawTextA(HDC dc, LPCSTR text, int count, LPRECT rect, UINT format) {
  DeviceContext* d = FindDC(dc);
  if (!d || !text || !rect) return 0;
  platform::backend::FontFace* face = FaceOf(DCFont(*d));
  if (!face) return 0;
  std::string all = count < 0 ? std::string(text) : std::string(text, static_cast<size_t>(count));
  // '&' marks a mnemonic (dropped); "&&" is one '&'.
  if (!(format & DT_NOPREFIX)) {
    std::string plain;
    for (size_t i = 0; i < all.size(); ++i) {
      // Skips the '&' and keeps whatever follows, so "&Save && exit" becomes "Save & exit". An '&'
      // at the very end has nothing to mark and is dropped.
      if (all[i] == '&' && i + 1 < all.size()) ++i;
      else if (all[i] == '&') continue;
      plain += all[i];
    }
    all = plain;
  }
  int cell_h = face->ascent() + face->descent();
  int64_t box_w = static_cast<int64_t>(rect->right) - rect->left;
  // Lines: one with DT_SINGLELINE, else broken at '\n' and, with
  // DT_WORDBREAK, between words that would pass the right edge.
  std::vector<std::string> lines;
  if (format & DT_SINGLELINE) {
    for (char& c : all)
      if (c == '\n' || c == '\r') c = ' ';
    lines.push_back(all);
  } else {
    size_t start = 0;
    // The `<=` gives empty text one empty line, and text ending in '\n' a last empty line that
    // counts towards the height.
    while (start <= all.size()) {
      size_t end = all.find('\n', start);
      if (end == std::string::npos) end = all.size();
      std::string line = all.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (format & DT_WORDBREAK) {
        while (TextWidth(face, line.data(), static_cast<int>(line.size()), nullptr) > box_w) {
          size_t cut = line.size();
          // Steps back one space at a time until the part before it fits. If 8 characters fit,
          // "one two three" is cut at 7, giving "one two" and then "three".
          while (cut > 0 && TextWidth(face, line.data(), static_cast<int>(cut), nullptr) > box_w) {
            size_t space = line.rfind(' ', cut - 1);
            if (space == std::string::npos || space == 0) break;
            cut = space;
          }
          // No usable space was found, so the line stays whole and runs past the edge. A first
          // word that is too wide but has a space after it gets a line of its own.
          if (cut == 0 || cut >= line.size()) break;
          lines.push_back(line.substr(0, cut));
          line = line.substr(cut + 1);
        }
      }
      lines.push_back(line);
      start = end + 1;
    }
  }
  int64_t widest = 0;
  for (const auto& l : lines) widest = std::max(widest, TextWidth(face, l.data(), static_cast<int>(l.size()), nullptr));
  int64_t total_h = static_cast<int64_t>(cell_h) * static_cast<int64_t>(lines.size());
  int height = static_cast<int>(std::min<int64_t>(total_h, INT32_MAX));
  // Only measures: the rectangle is resized from its top-left corner and nothing is drawn, so the
  // DC needs no surface.
  if (format & DT_CALCRECT) {
    rect->right = ClampToLong(rect->left + widest);
    rect->bottom = ClampToLong(rect->top + total_h);
    return height;
  }
  Surface s = DCSurface(*d);
  if (!s.valid()) return 0;
  int64_t top = rect->top;
  if (format & DT_SINGLELINE) {
    // Vertical placement applies to single lines only. A box 30 high with a cell of 19 starts the
    // text (30 - 19) / 2 = 5 rows down.
    if (format & DT_VCENTER) top = rect->top + (static_cast<int64_t>(rect->bottom) - rect->top - cell_h) / 2;
    else if (format & DT_BOTTOM) top = static_cast<int64_t>(rect->bottom) - cell_h;
  }
  // DT_NOCLIP lifts the limit of the rectangle, not that of the surface.
  RECT clip = (format & DT_NOCLIP) ? RECT{0, 0, s.width, s.height} : *rect;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    int64_t w = TextWidth(face, l.data(), static_cast<int>(l.size()), nullptr);
    int64_t left = rect->left;
    // A line wider than the box gives a negative offset and so sticks out on both sides, subject
    // to the clip.
    if (format & DT_CENTER) left = rect->left + (box_w - w) / 2;
    else if (format & DT_RIGHT) left = rect->right - w;
    DrawLine(*d, s, face, left, top + static_cast<int64_t>(i) * cell_h, l.data(), static_cast<int>(l.size()),
             nullptr, d->bk_mode == OPAQUE, clip);
  }
  DCChanged(*d);
  return height;
}
