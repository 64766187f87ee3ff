// SDL's scancodes as PC set-1 scan codes (0x80 added for the extended keys).
#pragma once

namespace platform::backend {

// 0 for keys without one.
int PcScanCode(int sdl_scancode);

}  // namespace platform::backend
