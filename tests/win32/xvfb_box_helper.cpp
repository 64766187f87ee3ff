// Shows the error prompt's Yes/No box on the display, prints READY before
// and the answer after.
#include <cstdio>

#include "platform/win32.h"

int main() {
  std::printf("READY\n");
  std::fflush(stdout);
  int answer = MessageBoxA(nullptr, "Error 4434  Contine? (or NO to throw)", "vantrell-box",
                           MB_YESNO | MB_ICONHAND | MB_TASKMODAL);
  std::printf("answer %d\n", answer);
  return 0;
}
