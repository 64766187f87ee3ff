// The program's compiled-in resources and the built-in cursor and icon images.
#pragma once

#include <memory>
#include <vector>

#include "platform/rc.h"
#include "platform/win32.h"

namespace platform::win32 {

const rc::Resource* FindModuleResource(LPCSTR name, LPCSTR type);

struct IconImage {
  int width;
  int height;
  const uint32_t* argb;
  int hot_x = 0, hot_y = 0;
  // Made by CreateIconIndirect: copies of the bitmaps it was given, rows
  // top-down (the mask holds the AND mask above the XOR mask when there is no
  // colour bitmap), and the picture they make, which argb points to.
  bool made = false;
  int mask_height = 0;
  std::vector<uint32_t> mask_pixels{}, color_pixels{}, own_argb{};
};
// The image behind an HICON or HCURSOR, or NULL.
const IconImage* FindIconImage(HICON icon);
// A new handle for a made image; RemoveIconImage forgets a made image again
// (false for any other handle).
HICON AddIconImage(std::unique_ptr<IconImage> image);
bool RemoveIconImage(HICON icon);

}  // namespace platform::win32
