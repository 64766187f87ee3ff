// The error box texts as the user reads them, written out here once so the
// tests check the shell's own table against them.
#pragma once

#include <string>

#include "shell/shell_codes.h"

// Holds the expected wording of the message boxes: ErrorText maps a result code to its message,
// and the two notices are the endings a test appends to it. A full expected box is therefore a sum
// such as ErrorText(hr) + kReferenceNotice. The strings are compared exactly, line breaks and
// double spaces included.
inline const std::string kExitNotice = "\n\nThis program will now exit.";
// Starts with a blank line because it follows directly on a message that has no line break at its
// end.
inline const std::string kReferenceNotice =
    "\n\nSwitching to the reference rasterizer,\na software device that implements the entire\n"
    "Direct3D feature set, but runs very slowly.";

inline std::string ErrorText(HRESULT hr) {
  // HRESULT is signed and failure codes have the top bit set, so E_OUTOFMEMORY is -2147024882 as a
  // long. The cast turns it into 0x8007000E, which the unsigned labels can match.
  switch (static_cast<uint32_t>(hr)) {
    case 0x82000001u:
      return "Could not initialize Direct3D. You may\nwant to check that the latest version of\n"
             "DirectX is correctly installed on your\nsystem.  Also make sure that this program\n"
             "was compiled with header files that match\nthe installed DirectX DLLs.";
    case 0x82000003u: return "Could not find any compatible Direct3D\ndevices.";
    case 0x82000004u:
      return "This program cannot run in a desktop\nwindow with the current display settings.\n"
             "Please change your desktop settings to a\n16- or 32-bit display mode and re-run this\nsample.";
    case 0x82000005u: return "No hardware-accelerated Direct3D devices\nwere found.";
    case 0x82000006u:
      return "This program requires functionality that is\nnot available on your Direct3D hardware\naccelerator.";
    case 0x82000007u:
      return "Your Direct3D hardware accelerator cannot\nrender into a window.\nPress F2 while the app is "
             "running to see a\nlist of available devices and modes.";
    case 0x82000008u:
      return "Your Direct3D hardware accelerator cannot\nrender into a window with the current\ndesktop "
             "display settings.\nPress F2 while the app is running to see a\nlist of available devices "
             "and modes.";
    case 0x82000009u:
      return "This program requires functionality that is\nnot available on your Direct3D hardware\n"
             "accelerator with the current desktop display\nsettings.\nPress F2 while the app is running "
             "to see a\nlist of available devices and modes.";
    case 0x8200000Au:
      return "A D3D object has a non-zero reference\ncount (meaning things were not properly\ncleaned up).";
    case 0x8200000Bu: return "Could not load required media.";
    case 0x8200000Cu: return "Could not reset the Direct3D device.";
    case 0x8200000Du:
      return "Warning: Nothing will be rendered.\nThe reference rendering device was selected, but your\n"
             "computer only has a reduced-functionality reference device\ninstalled.  Install the "
             "graphics SDK to get the full\nreference device.\n";
    // The standard E_OUTOFMEMORY; the next label is Direct3D's own code for exhausted video
    // memory.
    case 0x8007000Eu: return "Not enough memory.";
    case 0x8876017Cu: return "Not enough video memory.";
    // Codes without a label land here, among them plain E_FAIL, which the device creation test
    // relies on.
    default: return "Generic application error. Enable\ndebug output for detailed information.";
  }
}
