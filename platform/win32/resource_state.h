// The program's compiled-in resources and the built-in cursor and icon images.
#pragma once

#include "platform/rc.h"
#include "platform/win32.h"

namespace platform {

const rc::Resource* FindModuleResource(LPCSTR name, LPCSTR type);

struct IconImage {
  int width;
  int height;
  const uint32_t* argb;
  int hot_x = 0, hot_y = 0;
};
// The image behind an HICON or HCURSOR, or NULL.
const IconImage* FindIconImage(HICON icon);

}  // namespace platform
