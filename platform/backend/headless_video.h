// The window system with no display: windows are records in memory, events
// come only from the testing layer, and a wait runs the idle handler. It is
// its own window manager: a shown or raised window takes the focus at once,
// and a dialog that goes hands it back to its owner.
#pragma once

#include <map>

#include "backend/video.h"

namespace platform::backend {

class HeadlessVideo : public Video {
 public:
  uint32_t CreateWindow(const std::string& title, int x, int y, int w, int h) override;
  uint32_t DestroyWindow(uint32_t id) override;
  void SetOwner(uint32_t id, uint32_t owner) override;
  void SetTitle(uint32_t, const std::string&) override {}
  void SetBounds(uint32_t id, int x, int y, int w, int h) override;
  void Show(uint32_t id, bool show) override;
  void Minimize(uint32_t) override {}
  void Restore(uint32_t) override {}
  void SetDecorated(uint32_t, bool, bool) override {}
  void SetMinimumSize(uint32_t, int, int) override {}
  void SetFullScreen(uint32_t id, bool full) override;
  void WindowSize(uint32_t id, int* w, int* h) override;
  void SetIcon(uint32_t, const uint32_t*, int, int) override {}
  bool Raise(uint32_t id) override;
  void Present(uint32_t, const uint32_t*, int, int) override {}
  uint32_t* FrameImage(uint32_t, int, int) override { return nullptr; }
  void ShowFrameImage(uint32_t) override {}
  bool ReadFrameImage(uint32_t, uint32_t*, int, int, int, int) override { return false; }
  bool PollEvent(Event* event) override;
  bool WaitEvent(Event* event) override;
  void Wake() override {}
  void DesktopMode(DisplayMode* mode) override;
  std::vector<DisplayMode> DisplayModes() override;
  void SetCursorVisible(bool) override {}
  void WarpMouse(int, int) override {}
  bool GetMouse(int*, int*) override { return false; }
  int ShowMessageBox(uint32_t, const std::string&, const std::string&, MessageBoxIcon,
                     const std::vector<MessageBoxButton>&) override { return -1; }
  std::unique_ptr<UiScreen> NewUiScreen() override;

 private:
  struct Record {
    uint32_t owner = 0;
    bool shown = false;
    int w = 0, h = 0;
    bool full_screen = false;
  };
  uint32_t next_id_ = 1;
  std::map<uint32_t, Record> windows_;
  uint32_t focus_ = 0;
};

}  // namespace platform::backend
