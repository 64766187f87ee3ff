// GDI objects (bitmaps, DIB sections, brushes) and device contexts.
#include <algorithm>
#include <cstring>
#include <map>

#include "win32/debug_output.h"
#include "win32/gdi_state.h"
#include "win32/resource_state.h"
#include "win32/window_state.h"

namespace platform::win32 {
namespace {

// Keeps the tables of GDI objects and device contexts, and hands out numbers as handles instead of
// pointers. Each call turns its handles back into records through FindGdiObject or FindDC, which
// give null for unknown ones. A DC stores handles of its selected objects, and each object counts
// its selections, so that deleting a selected object is put off until it is let go. Drawing
// obtains a Surface from DCSurface, writes pixels directly, then calls DCChanged so that a
// window's pixels are flushed.
std::map<uintptr_t, std::unique_ptr<GdiObject>>& Objects() {
  static std::map<uintptr_t, std::unique_ptr<GdiObject>> objects;
  return objects;
}
std::map<uintptr_t, std::unique_ptr<DeviceContext>>& DCs() {
  static std::map<uintptr_t, std::unique_ptr<DeviceContext>> dcs;
  return dcs;
}
// Handles step by 4 and are not reused, so a stale one misses the table instead of finding a newer
// object. Objects and DCs have separate tables, so equal numbers in the two ranges would not
// clash.
uintptr_t g_next_object = 0x40000;
uintptr_t g_next_dc = 0x50000;

HGDIOBJ AddObject(std::unique_ptr<GdiObject> object) {
  auto h = g_next_object;
  g_next_object += 4;
  Objects()[h] = std::move(object);
  return reinterpret_cast<HGDIOBJ>(h);
}

HDC AddDC(std::unique_ptr<DeviceContext> dc) {
  auto h = g_next_dc;
  g_next_dc += 4;
  DCs()[h] = std::move(dc);
  return reinterpret_cast<HDC>(h);
}

// Erases without looking at the stock flag or the selection count; callers check those first.
void FreeObject(HGDIOBJ h) { Objects().erase(reinterpret_cast<uintptr_t>(h)); }

// Each stock object is made on first request and then shared, so repeated calls return the same
// handle. An unknown index gives null and is not cached.
HGDIOBJ Stock(int index) {
  static std::map<int, HGDIOBJ> stock;
  auto it = stock.find(index);
  if (it != stock.end()) return it->second;
  auto o = std::make_unique<GdiObject>();
  o->stock = true;
  switch (index) {
    case WHITE_BRUSH: o->kind = GdiKind::kBrush; o->color = 0xFFFFFF; break;
    case LTGRAY_BRUSH: o->kind = GdiKind::kBrush; o->color = 0xC0C0C0; break;
    case GRAY_BRUSH: o->kind = GdiKind::kBrush; o->color = 0x808080; break;
    case DKGRAY_BRUSH: o->kind = GdiKind::kBrush; o->color = 0x404040; break;
    case BLACK_BRUSH: o->kind = GdiKind::kBrush; o->color = 0x000000; break;
    case NULL_BRUSH: o->kind = GdiKind::kBrush; o->null_brush = true; break;
    case SYSTEM_FONT:
    case DEFAULT_GUI_FONT:
      o->kind = GdiKind::kFont;
      o->face_name = "Sans";
      // A negative height asks for an em size in pixels, so these are 16 and 13; a positive one
      // would ask for a cell height.
      o->height_request = index == SYSTEM_FONT ? -16 : -13;
      o->weight = index == SYSTEM_FONT ? FW_BOLD : FW_NORMAL;
      break;
    default: return nullptr;
  }
  HGDIOBJ h = AddObject(std::move(o));
  stock[index] = h;
  return h;
}

// A 1 x 1 bitmap selected into a fresh memory DC, as the platform gives.
HGDIOBJ DefaultBitmap() {
  static HGDIOBJ h = nullptr;
  if (!h) {
    auto o = std::make_unique<GdiObject>();
    o->kind = GdiKind::kBitmap;
    // One bitmap serves all new memory DCs, and the stock flag keeps DeleteObject from removing
    // it.
    o->stock = true;
    o->width = o->height = 1;
    o->own_pixels.assign(1, 0);
    o->pixels = o->own_pixels.data();
    h = AddObject(std::move(o));
  }
  return h;
}

// Width and height must be positive and already limited by the caller. The pixels start at zero.
HGDIOBJ NewBitmap(int width, int height, bool top_down) {
  auto o = std::make_unique<GdiObject>();
  o->kind = GdiKind::kBitmap;
  o->width = width;
  o->height = height;
  o->top_down = top_down;
  o->own_pixels.assign(static_cast<size_t>(width) * height, 0);
  // Points into own_pixels, so that vector must not be resized afterwards; callers of
  // CreateDIBSection hold this address too.
  o->pixels = o->own_pixels.data();
  return AddObject(std::move(o));
}

}  // namespace

HGDIOBJ AddGdiObject(std::unique_ptr<GdiObject> object) { return AddObject(std::move(object)); }

// A deleted object that a DC still holds is hidden here though it is still in the table. Code that
// must release such an object searches Objects() directly.
GdiObject* FindGdiObject(HGDIOBJ h) {
  auto it = Objects().find(reinterpret_cast<uintptr_t>(h));
  return it == Objects().end() || it->second->deleted ? nullptr : it->second.get();
}

DeviceContext* FindDC(HDC dc) {
  auto it = DCs().find(reinterpret_cast<uintptr_t>(dc));
  return it == DCs().end() ? nullptr : it->second.get();
}

// The Surface is a view, not a copy, and is fetched anew for each drawing call. It stays invalid
// for a screen DC, a missing bitmap or a window without pixels, so callers test valid() before
// writing.
Surface DCSurface(DeviceContext& dc) {
  Surface s;
  if (dc.kind == DeviceContext::kMemory) {
    GdiObject* b = FindGdiObject(dc.bitmap);
    if (b && b->kind == GdiKind::kBitmap) s = {b->pixels, b->width, b->height, b->top_down};
  } else if (dc.kind == DeviceContext::kWindow) {
    Window* w = FindWindowRecord(dc.window);
    if (w && !w->pixels.empty()) {
      CatchUpPixels(*w);
      // The client area: rows below the menu bar, as wide as the window.
      s.base = w->pixels.data() + static_cast<size_t>(MenuBarHeight(*w)) * w->pixels_w;
      s.width = w->pixels_w;
      s.height = ClientHeight(*w);
    }
  }
  return s;
}

void DCChanged(DeviceContext& dc) {
  // Memory DCs draw into their bitmap, which has no display to update.
  if (dc.kind != DeviceContext::kWindow) return;
  if (Window* w = FindWindowRecord(dc.window)) FlushPixels(*w);
}

GdiObject* DCFont(DeviceContext& dc) {
  GdiObject* f = FindGdiObject(dc.font);
  // Falls back when the selected font is gone or deleted, so callers get a usable font record.
  return f && f->kind == GdiKind::kFont ? f : FindGdiObject(Stock(SYSTEM_FONT));
}

uint32_t BrushPixel(HBRUSH brush) {
  GdiObject* b = FindGdiObject(brush);
  // A null brush is not handled as a colour here and ends up white; FillRect tests for it
  // separately.
  if (b && b->kind == GdiKind::kBrush && !b->null_brush) return PixelFromColor(b->color);
  // Class backgrounds may also be a system colour index plus one.
  auto index = reinterpret_cast<uintptr_t>(brush);
  // The handle value itself carries the index. Real handles start at 0x40000, so such small
  // numbers cannot be mistaken for one.
  if (index == COLOR_BTNFACE + 1) return 0xF0F0F0;
  return 0xFFFFFF;
}

// For GetIconInfo: a bitmap of the given size (pixels 0x00RRGGBB).
HBITMAP MakeBitmapFromPixels(int width, int height, const std::vector<uint32_t>& pixels, int bits_per_pixel) {
  HGDIOBJ h = NewBitmap(width, height, true);
  auto* o = FindGdiObject(h);
  // `pixels` must not hold more than width x height entries, since the copy is bounded by the
  // source alone. Rows are expected top-down.
  std::copy(pixels.begin(), pixels.end(), o->own_pixels.begin());
  o->bits_per_pixel = bits_per_pixel;
  return static_cast<HBITMAP>(h);
}

}  // namespace platform::win32

using namespace platform::win32;

// The DC is a new record on each call, with default colours and modes, so settings made on an
// earlier DC of the same window do not carry over.
HDC WINAPI GetDC(HWND hWnd) {
  auto dc = std::make_unique<DeviceContext>();
  if (hWnd) {
    if (!FindWindowRecord(hWnd)) return nullptr;
    dc->kind = DeviceContext::kWindow;
    dc->window = hWnd;
  } else {
    dc->kind = DeviceContext::kScreen;
  }
  dc->font = Stock(SYSTEM_FONT);
  dc->brush = Stock(WHITE_BRUSH);
  return AddDC(std::move(dc));
}

int WINAPI ReleaseDC(HWND, HDC dc) {
  DeviceContext* d = FindDC(dc);
  // Memory DCs are turned away with 0; DeleteDC ends those.
  if (!d || d->kind == DeviceContext::kMemory) return 0;
  if (GdiObject* f = FindGdiObject(d->font)) --f->selected;
  DCs().erase(reinterpret_cast<uintptr_t>(dc));
  return 1;
}

HDC WINAPI CreateCompatibleDC(HDC dc) {
  // Null is accepted as a reference DC, but a handle that is not null must be known.
  if (dc && !FindDC(dc)) return nullptr;
  auto d = std::make_unique<DeviceContext>();
  d->kind = DeviceContext::kMemory;
  d->bitmap = DefaultBitmap();
  d->font = Stock(SYSTEM_FONT);
  d->brush = Stock(WHITE_BRUSH);
  return AddDC(std::move(d));
}

BOOL WINAPI DeleteDC(HDC dc) {
  DeviceContext* d = FindDC(dc);
  if (!d) return FALSE;
  // Lets go of everything selected, and frees an object whose deletion was waiting for this DC.
  // Counts of stock objects can fall below zero, because a new DC holds them without counting;
  // that does no harm, as DeleteObject returns for stock objects before it reads the count.
  for (HGDIOBJ h : {d->bitmap, d->font, d->brush})
    if (auto it = Objects().find(reinterpret_cast<uintptr_t>(h)); it != Objects().end()) {
      --it->second->selected;
      if (it->second->deleted && it->second->selected <= 0) FreeObject(h);
    }
  DCs().erase(reinterpret_cast<uintptr_t>(dc));
  return TRUE;
}

int WINAPI GetDeviceCaps(HDC dc, int index) {
  if (!FindDC(dc)) return 0;
  switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case HORZRES:
    case VERTRES: {
      DeviceContext* d = FindDC(dc);
      Surface s = DCSurface(*d);
      // The screen has no Surface, so its size comes from the system metrics.
      if (d->kind == DeviceContext::kScreen) return GetSystemMetrics(index == HORZRES ? SM_CXSCREEN : SM_CYSCREEN);
      return index == HORZRES ? s.width : s.height;
    }
    default: return 0;
  }
}

int WINAPI SetMapMode(HDC dc, int mode) {
  DeviceContext* d = FindDC(dc);
  if (!d) return 0;
  int old = d->map_mode;
  // Refused modes leave the DC unchanged and return 0, the failure value.
  if (mode != MM_TEXT) {
    DebugLine("SetMapMode: only MM_TEXT is supported (asked for %d)", mode);
    return 0;
  }
  d->map_mode = mode;
  return old;
}

int WINAPI GetMapMode(HDC dc) {
  DeviceContext* d = FindDC(dc);
  return d ? d->map_mode : 0;
}

HBITMAP WINAPI CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                                DWORD) {
  // Cleared first, so a caller sees null after any failure.
  if (bits) *bits = nullptr;
  if (!info || (dc && !FindDC(dc))) return nullptr;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 || h.biPlanes != 1 ||
      h.biBitCount != 32 || (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS) ||
      usage != DIB_RGB_COLORS || section) {
    DebugLine("CreateDIBSection: only 32-bit RGB sections in memory are made");
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Widened before the sign is changed, because the most negative 32-bit height has no positive
  // 32-bit counterpart.
  int64_t height = h.biHeight < 0 ? -static_cast<int64_t>(h.biHeight) : h.biHeight;
  // The limit is 2^28 pixels, which is 1 GiB at four bytes each. The product is taken in 64 bits
  // so that it cannot wrap below the limit.
  if (static_cast<int64_t>(h.biWidth) * height > (int64_t{1} << 28)) {
    DebugLine("CreateDIBSection: %d x %lld is too large", h.biWidth, static_cast<long long>(height));
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // A negative height in the header asks for rows stored top-down, a positive one for bottom-up.
  HGDIOBJ b = NewBitmap(h.biWidth, static_cast<int>(height), h.biHeight < 0);
  if (bits) *bits = FindGdiObject(b)->pixels;
  return static_cast<HBITMAP>(b);
}

HBITMAP WINAPI CreateCompatibleBitmap(HDC dc, int width, int height) {
  if (!FindDC(dc) || width <= 0 || height <= 0 || static_cast<int64_t>(width) * height > (1 << 28))
    return nullptr;
  return static_cast<HBITMAP>(NewBitmap(width, height, true));
}

int WINAPI GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info,
                     UINT) {
  GdiObject* b = FindGdiObject(bitmap);
  if (!FindDC(dc) || !b || b->kind != GdiKind::kBitmap || !info) return 0;
  BITMAPINFOHEADER& h = info->bmiHeader;
  // Without a buffer this is a query: the header is filled in from the bitmap and no pixels are
  // copied.
  if (!bits) {
    h.biWidth = b->width;
    h.biHeight = b->height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(b->bits_per_pixel);
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<DWORD>(b->width * b->height * 4);
    return b->height;
  }
  if (h.biBitCount != 32 || h.biWidth != b->width) {
    DebugLine("GetDIBits: only 32-bit reads of the bitmap's own width are made");
    return 0;
  }
  bool top_down = h.biHeight < 0;
  Surface s = {b->pixels, b->width, b->height, b->top_down};
  auto* out = static_cast<uint32_t*>(bits);
  int done = 0;
  for (UINT i = 0; i < lines; ++i) {
    int scan = static_cast<int>(start + i);  // scan line counted from the bottom
    if (scan >= b->height) break;
    // Scan lines count from the bottom while Row() counts from the top. For a height of 10 read
    // whole, i = 0 is scan 0 and y = 9; it goes to output row 0, or to row 9 when the caller asked
    // for top-down.
    int y = b->height - 1 - scan;
    uint32_t* dst = out + static_cast<size_t>(top_down ? lines - 1 - i : i) * b->width;
    std::memcpy(dst, s.Row(y), sizeof(uint32_t) * b->width);
    ++done;
  }
  return done;
}

int WINAPI GetObjectA(HGDIOBJ object, int size, LPVOID out) {
  GdiObject* o = FindGdiObject(object);
  if (!o) return 0;
  if (o->kind == GdiKind::kBitmap) {
    if (!out) return sizeof(BITMAP);
    if (size < static_cast<int>(sizeof(BITMAP))) return 0;
    BITMAP bm = {0, o->width, o->height, o->width * 4, 1, 32, o->pixels};
    if (o->bits_per_pixel == 1) {
      bm.bmBitsPixel = 1;
      // One-bit rows are padded to 16 bits: a width of 16 takes 2 bytes, a width of 17 takes 4.
      // The stored pixels are 32-bit, so no pointer to them is given.
      bm.bmWidthBytes = ((o->width + 15) / 16) * 2;
      bm.bmBits = nullptr;
    }
    std::memcpy(out, &bm, sizeof bm);
    return sizeof(BITMAP);
  }
  return 0;
}

HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object) {
  DeviceContext* d = FindDC(dc);
  GdiObject* o = FindGdiObject(object);
  if (!d || !o) return nullptr;
  HGDIOBJ* slot = o->kind == GdiKind::kBitmap ? &d->bitmap
                  : o->kind == GdiKind::kFont ? &d->font
                                              : &d->brush;
  // Bitmaps go only into memory DCs; windows draw into their own pixels.
  if (o->kind == GdiKind::kBitmap && d->kind != DeviceContext::kMemory) return nullptr;
  HGDIOBJ old = *slot;
  // Selecting what is already selected changes no count.
  if (old == object) return old;
  if (auto it = Objects().find(reinterpret_cast<uintptr_t>(old)); it != Objects().end()) {
    --it->second->selected;
    // The old object may have been deleted while selected. It is freed now, and the handle
    // returned below then no longer names anything.
    if (it->second->deleted && it->second->selected <= 0) FreeObject(old);
  }
  *slot = object;
  ++o->selected;
  return old;
}

BOOL WINAPI DeleteObject(HGDIOBJ object) {
  auto it = Objects().find(reinterpret_cast<uintptr_t>(object));
  if (it == Objects().end() || it->second->deleted) return FALSE;
  // Deleting a stock object reports success and does nothing.
  if (it->second->stock) return TRUE;
  // An object still selected into a DC goes when that DC lets it go.
  if (it->second->selected > 0) {
    it->second->deleted = true;
    return TRUE;
  }
  Objects().erase(it);
  return TRUE;
}

HGDIOBJ WINAPI GetStockObject(int index) { return Stock(index); }

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
  auto o = std::make_unique<GdiObject>();
  o->kind = GdiKind::kBrush;
  o->color = color & 0xFFFFFF;
  return static_cast<HBRUSH>(AddObject(std::move(o)));
}

int WINAPI FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  DeviceContext* d = FindDC(dc);
  if (!d || !rect) return 0;
  uint32_t px = BrushPixel(brush);
  GdiObject* b = FindGdiObject(brush);
  // A null brush paints nothing and counts as success, even when the DC has no surface.
  if (b && b->null_brush) return 1;
  Surface s = DCSurface(*d);
  if (!s.valid()) return 0;
  int x0 = std::max<LONG>(0, rect->left), x1 = std::min<LONG>(s.width, rect->right);
  int y0 = std::max<LONG>(0, rect->top), y1 = std::min<LONG>(s.height, rect->bottom);
  // The max keeps the range empty when the rectangle is inverted or outside: left 50 and right 20
  // fill from 50 to 50.
  for (int y = y0; y < y1; ++y) std::fill(s.Row(y) + x0, s.Row(y) + std::max(x0, x1), px);
  DCChanged(*d);
  return 1;
}

// Drawing writes pixels at once, so no batch is waiting.
BOOL WINAPI GdiFlush() { return TRUE; }
