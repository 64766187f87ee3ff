// The parts of the test layer's installation, one per family it stands in
// for; Install (testing.h) runs them all.
#pragma once

namespace platform::testing {

void InstallDirect3D();
void InstallDialogs();
void InstallMessageBoxes();
void InstallMusic();
void InstallPopupMenus();

}  // namespace platform::testing
