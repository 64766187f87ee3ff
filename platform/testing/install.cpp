#include "testing/install.h"

#include "testing/testing.h"
#include "win32/d3d8_bridge.h"

namespace platform::testing {

void Install() {
  // As the platform's start of a program does.
  win32::InstallDirect3DBridge();
  InstallDirect3D();
  InstallDialogs();
  InstallMessageBoxes();
  InstallMusic();
  InstallPopupMenus();
}

}  // namespace platform::testing
