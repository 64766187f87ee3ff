// The window system as the platform sees it: windows with pixels, events, the
// display and message boxes. One interface; an SDL2 backend and a headless one.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::backend {

// What the window system reports; coordinates are in screen pixels, window
// positions are the top-left corner of the window's pixels.
struct Event {
  enum Type {
    kNone,
    kClose,          // the user asked to close the window
    kResized,        // the user (or the window manager) gave it a new size: w, h
    kMoved,          // new position: x, y
    kMinimized,
    kRestored,
    kExposed,        // its pixels need drawing again
    kFocusGained,
    kFocusLost,
    kKeyDown,        // key: PC set-1 scan code with 0x80 added for extended keys; repeat
    kKeyUp,
    kMouseMove,      // x, y in window pixels
    kMouseDown,      // button 1 left, 2 middle, 3 right; x, y in window pixels
    kMouseUp,
    kWake,           // nothing but a wake-up
    kQuit,           // Ctrl+C or SIGTERM: the program is asked to quit (no window)
  };
  Type type = kNone;
  uint32_t window = 0;
  int x = 0, y = 0, w = 0, h = 0;
  int key = 0;
  bool repeat = false;
  int button = 0;
};

struct DisplayMode {
  int width;
  int height;
  int refresh;
  int bits;  // 32 or 16
};

enum class MessageBoxIcon { kNone, kError, kWarning, kInformation, kQuestion };

struct MessageBoxButton {
  int id;
  std::string text;
  bool is_default;
  bool is_cancel;
};

class UiScreen;

// Each backend is one table of these calls; what a backend cannot do it
// answers plainly (no box shown, no mouse position known), never by callers
// asking which backend they run on.
class Video {
 public:
  virtual ~Video() = default;

  // Windows are created hidden; ids are never 0.
  virtual uint32_t CreateWindow(const std::string& title, int x, int y, int w, int h) = 0;
  // Returns the window that has the focus at once when this one had it (0:
  // none, or the window manager will report it as kFocusGained).
  virtual uint32_t DestroyWindow(uint32_t id) = 0;
  // A window that belongs to another (a dialog to its program's window): the
  // window manager keeps it above its owner and hands the focus back to the
  // owner when it goes.
  virtual void SetOwner(uint32_t id, uint32_t owner) = 0;
  virtual void SetTitle(uint32_t id, const std::string& title) = 0;
  virtual void SetBounds(uint32_t id, int x, int y, int w, int h) = 0;
  virtual void Show(uint32_t id, bool show) = 0;
  virtual void Minimize(uint32_t id) = 0;
  virtual void Restore(uint32_t id) = 0;
  virtual void SetDecorated(uint32_t id, bool bordered, bool resizable) = 0;
  virtual void SetMinimumSize(uint32_t id, int w, int h) = 0;
  // Desktop full screen on or off. The window manager may answer later, or
  // not at all: the window's real size is reported as kResized when it
  // changes, and WindowSize tells it now.
  virtual void SetFullScreen(uint32_t id, bool full) = 0;
  // The window's size as the window system has it now (its pixels).
  virtual void WindowSize(uint32_t id, int* w, int* h) = 0;
  virtual void SetIcon(uint32_t id, const uint32_t* argb, int w, int h) = 0;
  // Brings the window to the front and asks for the focus. True when the
  // window has it at once; otherwise the window manager reports it as
  // kFocusGained when it agrees to.
  virtual bool Raise(uint32_t id) = 0;
  // Shows w x h pixels (0x00RRGGBB, rows top-down) as the window's content,
  // scaled to the window's real size.
  virtual void Present(uint32_t id, const uint32_t* pixels, int w, int h) = 0;
  // The image the window's next w x h frame goes into (0x00RRGGBB, rows w
  // apart), for the caller to fill (from any thread) and then show with
  // ShowFrameImage: the frame is copied once, straight to where the window
  // system reads it. Null when the backend keeps no such image for the window
  // at that size (the caller shows its pixels with Present).
  virtual uint32_t* FrameImage(uint32_t id, int w, int h) = 0;
  virtual void ShowFrameImage(uint32_t id) = 0;
  // Copies rows [y0, y1) of the frame image last shown (w x h) into the
  // same rows of pixels (w x h); false when there is none of that size.
  virtual bool ReadFrameImage(uint32_t id, uint32_t* pixels, int w, int h, int y0, int y1) = 0;

  // Takes the next event without waiting; false when there is none.
  virtual bool PollEvent(Event* event) = 0;
  // Waits for the next event; false when none can come or on error.
  virtual bool WaitEvent(Event* event) = 0;
  // Wakes a WaitEvent from any thread.
  virtual void Wake() = 0;

  virtual void DesktopMode(DisplayMode* mode) = 0;
  virtual std::vector<DisplayMode> DisplayModes() = 0;
  virtual void SetCursorVisible(bool visible) = 0;
  virtual void WarpMouse(int x, int y) = 0;
  // The mouse in screen pixels; false when the window system cannot tell
  // (the caller keeps the last position its events gave).
  virtual bool GetMouse(int* x, int* y) = 0;

  // Shows a modal box; returns the id of the pressed button, or -1 when no
  // box could be shown.
  virtual int ShowMessageBox(uint32_t parent, const std::string& caption, const std::string& text,
                             MessageBoxIcon icon, const std::vector<MessageBoxButton>& buttons) = 0;

  // A surface for the platform's drawn menus and dialogs in one window.
  virtual std::unique_ptr<UiScreen> NewUiScreen() = 0;
};

// The one backend of the process: headless when VANTRELL_HEADLESS is set or
// SDL's video driver is "dummy" or SDL cannot start; SDL2 otherwise.
Video& GetVideo();

// For tests: force the headless backend before first use.
void UseHeadlessVideo();

// Ctrl+C (SIGINT) and SIGTERM ask the program to quit as closing its window
// does; a second one ends the process at once. The backends report the
// request once, as a kQuit event. Caught from the backend's start on.
void CatchQuitSignals();
bool TakeQuitRequest();

// With no display nothing arrives from a window system, so a wait runs this
// instead (the testing layer's script): it returns false when nothing more
// will come, and the wait then fails.
using IdleHandler = std::function<bool()>;
void SetIdleHandler(IdleHandler handler);

}  // namespace platform::backend
