// The recording program: a whole application on the shell, before the game
// exists. It records every hook call, draws a cleared frame, and on exit
// prints the calls, one per line, then "exit <code>".
//
//   shell_recording_app [--frames N] [--ready FILE]
//
// --frames N closes the window through the exit command after N frames
// (a guard for runs that nobody closes); --ready FILE creates FILE once ten
// frames have been drawn.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "recording_shell.h"

int main(int argc, char** argv) {
  int maxFrames = 0;
  const char* ready = nullptr;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--frames") == 0) maxFrames = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--ready") == 0) ready = argv[i + 1];
  }

  RecordingShell app;
  app.m_pszTitle = "Shell Recording";
  app.m_bWantDepth = TRUE;
  app.onHook = [&](RecordingShell::Hook hook, int n) {
    if (hook != RecordingShell::kDraw) return;
    if (maxFrames > 0 && n == maxFrames) PostMessageA(app.m_hWnd, WM_COMMAND, CMD_EXIT, 0);
    if (ready && n == 10) {
      if (FILE* f = std::fopen(ready, "w")) std::fclose(f);
    }
  };

  int code = 0;
  if (SUCCEEDED(app.Launch(GetModuleHandleA(nullptr)))) code = app.RunLoop();
  for (const std::string& call : app.calls) std::printf("%s\n", call.c_str());
  std::printf("exit %d\n", code);
  return code;
}
