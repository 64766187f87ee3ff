// The colours the game's frames are checked for, the same in a captured
// frame (alpha 0xFF) and in a screenshot (alpha 0): the blue clear colour,
// the red of the lit objects and the yellow of the status text.
#pragma once

#include <cstdint>

inline bool IsBlue(uint32_t p) { return (p & 0xFFFFFF) == 0x0000FF; }

inline bool IsRed(uint32_t p) {
  const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
  return r > 0x30 && g < 0x10 && b < 0x10;
}

inline bool IsYellow(uint32_t p) {
  const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
  return r > 0xC0 && g > 0xC0 && b < 0x60;
}

// The pixels of [x0, x1) x [y0, y1), cut to the image, that pass the test;
// Image is anything with width, height and At(x, y).
template <class Image>
int CountPixels(const Image& img, int x0, int y0, int x1, int y1, bool (*test)(uint32_t)) {
  int n = 0;
  for (int y = y0 < 0 ? 0 : y0; y < y1 && y < static_cast<int>(img.height); ++y)
    for (int x = x0 < 0 ? 0 : x0; x < x1 && x < static_cast<int>(img.width); ++x) n += test(img.At(x, y));
  return n;
}
