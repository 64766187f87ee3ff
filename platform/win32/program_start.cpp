// The start of a windowed program, as the platform's own start-up code does
// it before the program's entry: the families are wired together, then the
// program's WinMain runs with the command line (the arguments after the
// program's name, joined by spaces).
#include <string>

#include "platform/win32.h"
#include "win32/d3d8_bridge.h"

int main(int argc, char** argv) {
  platform::win32::InstallDirect3DBridge();
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  return WinMain(GetModuleHandleA(nullptr), nullptr, commandLine.data(), SW_SHOWDEFAULT);
}
