// The last keyboard read and the six steering flags taken from it.
#pragma once

#include "platform/win32.h"

struct KeyboardReading {
  BYTE keys[256];  // one byte per DirectInput key code; bit 7 set while down
  bool bUp;
  bool bDown;
  bool bLeft;
  bool bRight;
  bool bX;
  bool bZ;
};
