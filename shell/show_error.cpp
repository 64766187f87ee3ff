/*
 * Shows a result code to the user and, when it is fatal, ends the run. MessageFor picks the text,
 * and ShowError adds an ending for the kind and puts up the box. A fatal kind then sends WM_CLOSE,
 * so HandleMessage has torn the shell down by the time ShowError returns.
 */
#include <cstdio>

#include "shell/app_shell.h"

namespace {

// Returns string literals, which the caller need not free, and has an answer for every code. A new
// shell code without a case here falls to the generic text, as does the E_FAIL that Launch passes
// when no window can be made.
const char* MessageFor(HRESULT hr) {
  switch (hr) {
    case SHELLERR_NO_DIRECT3D:
      return "Could not initialize Direct3D. You may\nwant to check that the latest version of\n"
             "DirectX is correctly installed on your\nsystem.  Also make sure that this program\n"
             "was compiled with header files that match\nthe installed DirectX DLLs.";
    case SHELLERR_NO_USABLE_DEVICE:
      return "Could not find any compatible Direct3D\ndevices.";
    case SHELLERR_NO_WINDOWED_DEVICE:
      return "This program cannot run in a desktop\nwindow with the current display settings.\n"
             "Please change your desktop settings to a\n16- or 32-bit display mode and re-run this\n"
             "sample.";
    case SHELLERR_NO_HARDWARE:
      return "No hardware-accelerated Direct3D devices\nwere found.";
    case SHELLERR_HARDWARE_UNSUITABLE:
      return "This program requires functionality that is\nnot available on your Direct3D hardware\n"
             "accelerator.";
    case SHELLERR_HARDWARE_NO_WINDOW:
      return "Your Direct3D hardware accelerator cannot\nrender into a window.\n"
             "Press F2 while the app is running to see a\nlist of available devices and modes.";
    case SHELLERR_HARDWARE_NO_DESKTOP:
      return "Your Direct3D hardware accelerator cannot\nrender into a window with the current\n"
             "desktop display settings.\n"
             "Press F2 while the app is running to see a\nlist of available devices and modes.";
    case SHELLERR_HARDWARE_UNSUITABLE_DESKTOP:
      return "This program requires functionality that is\nnot available on your Direct3D hardware\n"
             "accelerator with the current desktop display\nsettings.\n"
             "Press F2 while the app is running to see a\nlist of available devices and modes.";
    case SHELLERR_DEVICE_STILL_REFERENCED:
      return "A D3D object has a non-zero reference\ncount (meaning things were not properly\n"
             "cleaned up).";
    case SHELLERR_MEDIA_MISSING:
      return "Could not load required media.";
    case SHELLERR_RESET_FAILED:
      return "Could not reset the Direct3D device.";
    case SHELLERR_NULL_REFERENCE_DEVICE:
      return "Warning: Nothing will be rendered.\nThe reference rendering device was selected, but "
             "your\ncomputer only has a reduced-functionality reference device\ninstalled.  Install "
             "the graphics SDK to get the full\nreference device.\n";
    // This code and the next come from the system and from Direct3D, not from the shell's own
    // list, and can be passed straight on by a failing step.
    case E_OUTOFMEMORY:
      return "Not enough memory.";
    case D3DERR_OUTOFVIDEOMEMORY:
      return "Not enough video memory.";
    default:
      return "Generic application error. Enable\ndebug output for detailed information.";
  }
}

// The two leading line breaks put a blank line between the message and this notice.
const char kFatalSuffix[] = "\n\nThis program will now exit.";
const char kReferenceSuffix[] =
    "\n\nSwitching to the reference rasterizer,\na software device that implements the entire\n"
    "Direct3D feature set, but runs very slowly.";

}  // namespace

HRESULT AppShell::ShowError(HRESULT hr, DWORD dwKind) {
  // The longest message with the longest suffix stays below 400 characters. snprintf would cut a
  // longer text and still terminate it.
  char text[512];
  const char* suffix = "";
  // At most one of these two tests matches; a plain warning keeps the empty suffix.
  if (dwKind == ERRKIND_FATAL) suffix = kFatalSuffix;
  if (dwKind == ERRKIND_SWITCHED_TO_REF) suffix = kReferenceSuffix;
  std::snprintf(text, sizeof(text), "%s%s", MessageFor(hr), suffix);

  if (dwKind == ERRKIND_FATAL) {
    // The box has no owner, so the shell's window stays enabled and goes on getting messages while
    // it is open. The user may close that window meanwhile, so its state is tested only after the
    // box returns.
    MessageBoxA(nullptr, text, m_pszTitle, MB_ICONERROR);
    // Once torn down the window is gone; a second fatal box closes nothing.
    if (m_hWnd && !m_bTornDown) SendMessageA(m_hWnd, WM_CLOSE, 0, 0);
  } else {
    // Nothing is closed here, so the caller decides how to go on after a warning.
    MessageBoxA(nullptr, text, m_pszTitle, MB_ICONWARNING);
  }
  // The code comes back unchanged, which lets Launch show an error and return it in one statement.
  return hr;
}
