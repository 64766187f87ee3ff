// Frames shown in X windows through images in memory shared with the X
// server, on a connection of their own. A frame is copied once, into an
// image the server reads straight from, and the program goes on with the
// next frame while the server shows this one: each window has two images,
// one being shown while the other is filled. (SDL's window surface costs a
// second copy and waits for the server after every frame.)
#pragma once

#include <cstdint>
#include <map>
#include <memory>

namespace platform::backend {

class X11Frames {
 public:
  // A connection to the server of `display` (an X Display); null where that
  // server cannot share memory with this process (no MIT-SHM, a remote
  // display).
  static std::unique_ptr<X11Frames> Open(void* display);
  ~X11Frames();
  X11Frames(const X11Frames&) = delete;
  X11Frames& operator=(const X11Frames&) = delete;

  // Shows w x h pixels (0x00RRGGBB, rows top-down, w apart) as the content
  // of the X window. False when the window cannot be shown this way (a
  // visual other than 24-bit true colour in 32-bit pixels, or no shared
  // memory to be had): the caller shows it some other way.
  bool Show(unsigned long window, const uint32_t* pixels, int w, int h);
  // Show in two steps, for a caller that fills the image itself: the image
  // the window's next w x h frame goes into (rows w apart; null as Show
  // fails), then that image shown.
  uint32_t* NextImage(unsigned long window, int w, int h);
  void Put(unsigned long window);
  // Copies rows [y0, y1) of the image last put (w x h) into the same rows of
  // pixels; false when there is none of that size.
  bool ReadLast(unsigned long window, uint32_t* pixels, int w, int h, int y0, int y1) const;
  // Waits until the server is done with the window's images and frees them;
  // called before the window itself goes.
  void Forget(unsigned long window);

 private:
  struct Image;
  struct Target;
  explicit X11Frames(void* display);
  bool Prepare(unsigned long window, Target& t, int w, int h);
  void Release(Target& t);
  void TakeCompletions();
  void WaitForServer();

  void* display_;  // our own Display
  int completion_ = 0;  // the event type of a finished shared-memory put
  std::map<unsigned long, std::unique_ptr<Target>> targets_;
};

}  // namespace platform::backend
