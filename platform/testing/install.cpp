#include "testing/install.h"

#include "testing/testing.h"

namespace platform::testing {

void Install() {
  InstallDirect3D();
  InstallDialogs();
  InstallMessageBoxes();
  InstallMusic();
  InstallPopupMenus();
}

}  // namespace platform::testing
