// The window system with no display: windows are records in memory and events
// come only from the testing layer.
#pragma once


#include "backend/video.h"

namespace platform::backend {

class HeadlessVideo : public Video {
 public:
  bool headless() const override { return true; }
  uint32_t CreateWindow(const std::string& title, int x, int y, int w, int h) override;
  void DestroyWindow(uint32_t id) override;
  void SetTitle(uint32_t, const std::string&) override {}
  void SetBounds(uint32_t, int, int, int, int) override {}
  void Show(uint32_t, bool) override {}
  void Minimize(uint32_t) override {}
  void Restore(uint32_t) override {}
  void SetDecorated(uint32_t, bool, bool) override {}
  void SetMinimumSize(uint32_t, int, int) override {}
  void SetFullScreen(uint32_t, bool) override {}
  void SetIcon(uint32_t, const uint32_t*, int, int) override {}
  void Raise(uint32_t) override {}
  void Present(uint32_t, const uint32_t*, int, int) override {}
  bool PollEvent(Event*) override { return false; }
  bool WaitEvent(Event*) override { return false; }
  void Wake() override {}
  void DesktopMode(DisplayMode* mode) override;
  std::vector<DisplayMode> DisplayModes() override;
  void SetCursorVisible(bool) override {}
  void WarpMouse(int x, int y) override { mouse_x_ = x; mouse_y_ = y; }
  void GetMouse(int* x, int* y) override { *x = mouse_x_; *y = mouse_y_; }
  int ShowMessageBox(uint32_t, const std::string&, const std::string&, MessageBoxIcon,
                     const std::vector<MessageBoxButton>&) override { return -1; }

 private:
  uint32_t next_id_ = 1;
  int mouse_x_ = 0, mouse_y_ = 0;
};

}  // namespace platform::backend
