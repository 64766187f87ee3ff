/*
 * Classifies pixel formats and converts pixels between their stored layout and A8R8G8B8. The row
 * functions copy whole rows where the layouts agree and otherwise step by BytesPerPixel, calling
 * ReadPixel or WritePixel for each pixel. Those two unpack with Widen and pack with Narrow, which
 * must stay inverse to each other so that a stored channel survives a read and a write. Adding a
 * format means extending the size table, the usage predicates and both conversion switches
 * together.
 */
#include "d3d8/format.h"

#include <cstring>

namespace platform::d3d8 {
namespace {

// Widens an n-bit channel to 8 bits by replicating its top bits.
inline uint32_t Widen(uint32_t v, int bits) {
  // Replication maps zero to 0 and the largest value to 255. With 5 bits, 31 gives 248 | 7 = 255
  // and 16 gives 128 | 4 = 132; a plain shift would leave white at 248. For 2 and 4 bits the
  // multiplication does the same: 2 * 0x55 = 170.
  switch (bits) {
    case 1: return v ? 0xFF : 0;
    case 2: return v * 0x55;
    case 3: return (v << 5) | (v << 2) | (v >> 1);
    case 4: return v * 0x11;
    case 5: return (v << 3) | (v >> 2);
    case 6: return (v << 2) | (v >> 4);
    default: return v;
  }
}

// Drops the low bits without rounding, so it undoes Widen exactly: 132 >> 3 is 16 again. The input
// must already fit in 8 bits.
inline uint32_t Narrow(uint32_t v8, int bits) { return v8 >> (8 - bits); }

// These four go through memcpy because a pixel pointer need not be aligned for the wider type.
inline uint16_t Load16(const uint8_t* p) { uint16_t v; std::memcpy(&v, p, 2); return v; }
inline void Store16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
inline uint32_t Load32(const uint8_t* p) { uint32_t v; std::memcpy(&v, p, 4); return v; }
inline void Store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// Channels are not masked, so a value above 255 would spill into its neighbour.
inline uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}

}  // namespace

UINT BytesPerPixel(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_D32:
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4:
      return 4;
    case D3DFMT_R8G8B8:
      return 3;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A8R3G3B2:
    case D3DFMT_A8L8:
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE:
    case D3DFMT_D15S1:
      return 2;
    case D3DFMT_R3G3B2:
    case D3DFMT_A8:
    case D3DFMT_L8:
    case D3DFMT_A4L4:
      return 1;
    default:
      return 0;
  }
}

bool IsTextureFormat(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_R8G8B8:
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_R3G3B2:
    case D3DFMT_A8R3G3B2:
    case D3DFMT_A8:
    case D3DFMT_L8:
    case D3DFMT_A8L8:
    case D3DFMT_A4L4:
      return true;
    default:
      return false;
  }
}

bool IsRenderTargetFormat(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
      return true;
    default:
      return false;
  }
}

bool IsDepthFormat(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE:
    case D3DFMT_D15S1:
    case D3DFMT_D24X8:
    case D3DFMT_D24S8:
    case D3DFMT_D24X4S4:
    case D3DFMT_D32:
      return true;
    default:
      return false;
  }
}

bool IsDisplayFormat(D3DFORMAT format) {
  return format == D3DFMT_X8R8G8B8 || format == D3DFMT_R5G6B5 || format == D3DFMT_X1R5G5B5;
}

// Besides an exact match, the back buffer may add alpha to a display format of the same colour
// layout. R5G6B5 has no such partner and matches only itself.
bool IsBackBufferFormatFor(D3DFORMAT display, D3DFORMAT back) {
  if (back == display) return IsRenderTargetFormat(back);
  if (display == D3DFMT_X8R8G8B8) return back == D3DFMT_A8R8G8B8;
  if (display == D3DFMT_X1R5G5B5) return back == D3DFMT_A1R5G5B5;
  return false;
}

bool HasAlpha(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_A8R3G3B2:
    case D3DFMT_A8:
    case D3DFMT_A8L8:
    case D3DFMT_A4L4:
      return true;
    default:
      return false;
  }
}

// Depth formats fall to the default and read as 0, since their values are not colours.
uint32_t ReadPixel(D3DFORMAT format, const uint8_t* p) {
  switch (format) {
    case D3DFMT_A8R8G8B8:
      return Load32(p);
    case D3DFMT_X8R8G8B8:
      return Load32(p) | 0xFF000000u;
    case D3DFMT_R8G8B8:
      return Argb(0xFF, p[2], p[1], p[0]);
    case D3DFMT_R5G6B5: {
      // For example 0x8410 splits into 16, 32 and 16, which widen to 132, 130 and 132, giving
      // 0xFF848284.
      uint32_t v = Load16(p);
      return Argb(0xFF, Widen(v >> 11, 5), Widen((v >> 5) & 63, 6), Widen(v & 31, 5));
    }
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: {
      uint32_t v = Load16(p);
      // The X formats share the layout of their A twins, but their spare bits are ignored and
      // alpha is forced to 255.
      uint32_t a = format == D3DFMT_A1R5G5B5 ? Widen(v >> 15, 1) : 0xFF;
      return Argb(a, Widen((v >> 10) & 31, 5), Widen((v >> 5) & 31, 5), Widen(v & 31, 5));
    }
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4: {
      uint32_t v = Load16(p);
      uint32_t a = format == D3DFMT_A4R4G4B4 ? Widen(v >> 12, 4) : 0xFF;
      return Argb(a, Widen((v >> 8) & 15, 4), Widen((v >> 4) & 15, 4), Widen(v & 15, 4));
    }
    case D3DFMT_R3G3B2: {
      uint32_t v = p[0];
      return Argb(0xFF, Widen(v >> 5, 3), Widen((v >> 2) & 7, 3), Widen(v & 3, 2));
    }
    case D3DFMT_A8R3G3B2: {
      uint32_t v = Load16(p);
      return Argb(v >> 8, Widen((v >> 5) & 7, 3), Widen((v >> 2) & 7, 3), Widen(v & 3, 2));
    }
    case D3DFMT_A8:
      // An alpha-only texel reads as black with its alpha; WritePixel in turn discards the colour.
      return Argb(p[0], 0, 0, 0);
    case D3DFMT_L8:
      return Argb(0xFF, p[0], p[0], p[0]);
    case D3DFMT_A8L8:
      return Argb(p[1], p[0], p[0], p[0]);
    case D3DFMT_A4L4: {
      uint32_t l = Widen(p[0] & 15, 4);
      return Argb(Widen(p[0] >> 4, 4), l, l, l);
    }
    default:
      return 0;
  }
}

void WritePixel(D3DFORMAT format, uint32_t argb, uint8_t* p) {
  uint32_t a = argb >> 24, r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
      // The X8 byte keeps the incoming alpha; ReadPixel overrides it with 255.
      Store32(p, argb);
      break;
    case D3DFMT_R8G8B8:
      p[0] = (uint8_t)b; p[1] = (uint8_t)g; p[2] = (uint8_t)r;
      break;
    case D3DFMT_R5G6B5:
      Store16(p, (uint16_t)((Narrow(r, 5) << 11) | (Narrow(g, 6) << 5) | Narrow(b, 5)));
      break;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
      // One alpha bit is the top bit of the 8, so 128 and above store 1 and read back as 255,
      // while 127 stores 0.
      Store16(p, (uint16_t)((Narrow(a, 1) << 15) | (Narrow(r, 5) << 10) | (Narrow(g, 5) << 5) | Narrow(b, 5)));
      break;
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
      Store16(p, (uint16_t)((Narrow(a, 4) << 12) | (Narrow(r, 4) << 8) | (Narrow(g, 4) << 4) | Narrow(b, 4)));
      break;
    case D3DFMT_R3G3B2:
      p[0] = (uint8_t)((Narrow(r, 3) << 5) | (Narrow(g, 3) << 2) | Narrow(b, 2));
      break;
    case D3DFMT_A8R3G3B2:
      Store16(p, (uint16_t)((a << 8) | (Narrow(r, 3) << 5) | (Narrow(g, 3) << 2) | Narrow(b, 2)));
      break;
    case D3DFMT_A8:
      p[0] = (uint8_t)a;
      break;
    case D3DFMT_L8:
      // Luminance is a weighted sum. The weights add up to 256, so the shift divides by their
      // total, and 128 rounds to nearest: white gives (65280 + 128) >> 8 = 255, pure red 77.
      p[0] = (uint8_t)((r * 77 + g * 150 + b * 29 + 128) >> 8);
      break;
    case D3DFMT_A8L8:
      p[0] = (uint8_t)((r * 77 + g * 150 + b * 29 + 128) >> 8);
      p[1] = (uint8_t)a;
      break;
    case D3DFMT_A4L4:
      p[0] = (uint8_t)((Narrow(a, 4) << 4) | Narrow((r * 77 + g * 150 + b * 29 + 128) >> 8, 4));
      break;
    default:
      break;
  }
}

void ReadRow(D3DFORMAT format, const uint8_t* src, uint32_t* dst, UINT width) {
  // X8R8G8B8 cannot take this shortcut, because its alpha byte must be forced to 255. WriteRow can
  // copy both.
  if (format == D3DFMT_A8R8G8B8) {
    std::memcpy(dst, src, width * 4u);
    return;
  }
  UINT bpp = BytesPerPixel(format);
  for (UINT x = 0; x < width; ++x) dst[x] = ReadPixel(format, src + x * bpp);
}

void WriteRow(D3DFORMAT format, const uint32_t* src, uint8_t* dst, UINT width) {
  if (format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8) {
    std::memcpy(dst, src, width * 4u);
    return;
  }
  UINT bpp = BytesPerPixel(format);
  for (UINT x = 0; x < width; ++x) WritePixel(format, src[x], dst + x * bpp);
}

}  // namespace platform::d3d8
