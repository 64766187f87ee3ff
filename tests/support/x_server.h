// An X server of a test's or a benchmark's own: Xvfb on a display it picks
// itself, so that programs running side by side never share one, and real
// windows stay off anyone's desktop. It ends with the object.
#pragma once

#include <sys/types.h>

#include <string>

class XServer {
 public:
  XServer(int width, int height);
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  // False when Xvfb is missing or did not start.
  bool ok() const { return !display_.empty(); }
  // ":n", the DISPLAY of the server.
  const std::string& display() const { return display_; }
  // Points this process's windows at the server: DISPLAY names it and the
  // headless settings are gone.
  void UseInThisProcess() const;

 private:
  pid_t pid_ = -1;
  std::string display_;
};
