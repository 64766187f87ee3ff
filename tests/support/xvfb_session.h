// An X server of a test's own (Xvfb on a free display) and a program run in a
// real window on it, driven with xdotool and captured with xwd.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "x_server.h"

class XvfbSession {
 public:
  // Starts Xvfb; Ready() is false when Xvfb, xdotool or xwd is missing or
  // the server did not come up (the test should then skip).
  XvfbSession();
  ~XvfbSession();
  XvfbSession(const XvfbSession&) = delete;
  XvfbSession& operator=(const XvfbSession&) = delete;

  bool Ready() const { return m_ready; }
  // Runs `command` through the shell with DISPLAY set and the headless
  // variables removed; the extra assignments go before it ("A=1 B=2").
  pid_t Start(const std::string& command, const std::string& assignments = "");
  // Waits for a window whose title matches; its id, or "" after the timeout
  // (long, because a sanitizer build on a loaded machine can take seconds to
  // open its first window; a window that comes is found at once).
  std::string WaitForWindow(const std::string& title, int timeoutMs = 30000);
  // Runs an xdotool command line ("key --window 123 Escape").
  bool Xdotool(const std::string& args);
  // Waits for a started program to end; its exit status, or -1 when it had
  // to be killed after the timeout.
  int WaitForExit(pid_t program, int timeoutMs = 10000);

  struct Image {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB, top row first
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  };
  // The window's pixels (with xwd), empty on failure.
  Image Capture(const std::string& window);

 private:
  std::string Env() const;
  bool m_ready = false;
  XServer m_server;  // ends after the programs the destructor ends
  std::vector<pid_t> m_programs;
  std::string m_display;
};
