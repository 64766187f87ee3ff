#include "testing/install.h"

#include "testing/testing.h"

namespace platform::testing {

void Install() {
  InstallDirect3D();
  InstallDialogs();
  InstallMessageBoxes();
  InstallPopupMenus();
}

}  // namespace platform::testing
