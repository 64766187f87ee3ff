// Stands in for the platform's start of a windowed program.
#include "game/game_app.h"

int main() {
  char commandLine[1] = {0};
  return WinMain(GetModuleHandleA(nullptr), nullptr, commandLine, SW_SHOWDEFAULT);
}
