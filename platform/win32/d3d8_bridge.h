// The Direct3D family reaches the window system through its window bridge;
// this fills the bridge in with the window layer's windows and displays. The
// platform's start of a program calls it, before the program runs (the
// testing layer's installation does the same for tests).
#pragma once

namespace platform::win32 {

void InstallDirect3DBridge();

}  // namespace platform::win32
