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
#include <string>

#include "recording_shell.h"

namespace {

// What follows `option` on the command line, or NULL.
const char* OptionText(const char* commandLine, const char* option) {
  const char* at = std::strstr(commandLine, option);
  return at ? at + std::strlen(option) : nullptr;
}

}  // namespace

INT WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, INT) {
  const char* frames = OptionText(commandLine, "--frames ");
  const int maxFrames = frames ? std::atoi(frames) : 0;
  std::string readyFile;
  if (const char* ready = OptionText(commandLine, "--ready ")) readyFile.assign(ready, std::strcspn(ready, " "));
  const char* ready = readyFile.empty() ? nullptr : readyFile.c_str();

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
