#include "backend/x11_frames.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>

namespace platform::backend {

struct X11Frames::Image {
  XImage* image = nullptr;
  XShmSegmentInfo shm = {};
  bool attached = false;
  bool busy = false;  // put, and the server has not said it is done with it
};

struct X11Frames::Target {
  GC gc = nullptr;
  bool usable = true;  // false: no such images for this window (its visual, no shared memory)
  int w = 0, h = 0;    // the images' size
  Image images[2];
  int next = 0;   // the image the next frame goes into
  int last = -1;  // the image put last, -1 for none yet
};

namespace {

Display* Dpy(void* d) { return static_cast<Display*>(d); }

// Set while an attach is tried: the server's refusal arrives as an error.
bool g_attach_failed = false;
extern "C" int OnAttachError(Display*, XErrorEvent*) {
  g_attach_failed = true;
  return 0;
}

// Asks the server to map the segment; false when it cannot (another
// machine's server, or one that may not see this process's memory).
bool Attach(Display* d, XShmSegmentInfo* shm) {
  XSync(d, False);
  g_attach_failed = false;
  int (*previous)(Display*, XErrorEvent*) = XSetErrorHandler(&OnAttachError);
  const bool sent = XShmAttach(d, shm) != 0;
  XSync(d, False);
  XSetErrorHandler(previous);
  return sent && !g_attach_failed;
}

}  // namespace

X11Frames::X11Frames(void* display) : display_(display) {
  completion_ = XShmGetEventBase(Dpy(display_)) + ShmCompletion;
}

std::unique_ptr<X11Frames> X11Frames::Open(void* display) {
  if (!display) return nullptr;
  Display* d = XOpenDisplay(XDisplayString(Dpy(display)));
  if (!d) return nullptr;
  if (!XShmQueryExtension(d)) {
    XCloseDisplay(d);
    return nullptr;
  }
  return std::unique_ptr<X11Frames>(new X11Frames(d));
}

X11Frames::~X11Frames() {
  WaitForServer();
  for (auto& [window, target] : targets_) {
    Release(*target);
    if (target->gc) XFreeGC(Dpy(display_), target->gc);
  }
  XCloseDisplay(Dpy(display_));
}

void X11Frames::Release(Target& t) {
  for (Image& i : t.images) {
    if (i.attached) XShmDetach(Dpy(display_), &i.shm);
    if (i.image) {
      i.image->data = nullptr;  // the segment's, not Xlib's to free
      XDestroyImage(i.image);
    }
    if (i.shm.shmaddr) shmdt(i.shm.shmaddr);
    i = Image();
  }
  t.w = t.h = 0;
}

void X11Frames::TakeCompletions() {
  Display* d = Dpy(display_);
  while (XEventsQueued(d, QueuedAfterReading) > 0) {
    XEvent e;
    XNextEvent(d, &e);
    if (e.type != completion_) continue;
    const ShmSeg seg = reinterpret_cast<XShmCompletionEvent&>(e).shmseg;
    for (auto& [window, target] : targets_)
      for (Image& i : target->images)
        if (i.attached && i.shm.shmseg == seg) i.busy = false;
  }
}

void X11Frames::WaitForServer() {
  // Once the server has answered, it has done every put sent before: all
  // images are free, whether or not a put failed.
  XSync(Dpy(display_), False);
  TakeCompletions();
  for (auto& [window, target] : targets_)
    for (Image& i : target->images) i.busy = false;
}

bool X11Frames::Prepare(unsigned long window, Target& t, int w, int h) {
  Display* d = Dpy(display_);
  WaitForServer();
  Release(t);
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, window, &a)) return false;
  if (!t.gc) t.gc = XCreateGC(d, window, 0, nullptr);
  for (Image& i : t.images) {
    i.image = XShmCreateImage(d, a.visual, static_cast<unsigned>(a.depth), ZPixmap, nullptr, &i.shm,
                              static_cast<unsigned>(w), static_cast<unsigned>(h));
    if (!i.image) break;
    // The frame's pixels go in as they are: 0x00RRGGBB in 32-bit words.
    const XImage& x = *i.image;
    if (a.depth != 24 || x.bits_per_pixel != 32 || x.byte_order != LSBFirst || x.red_mask != 0xFF0000 ||
        x.green_mask != 0xFF00 || x.blue_mask != 0xFF)
      break;
    i.shm.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(x.bytes_per_line) * h, IPC_CREAT | 0600);
    if (i.shm.shmid < 0) break;
    void* at = shmat(i.shm.shmid, nullptr, 0);
    if (at == reinterpret_cast<void*>(-1)) {
      shmctl(i.shm.shmid, IPC_RMID, nullptr);
      break;
    }
    i.shm.shmaddr = i.image->data = static_cast<char*>(at);
    i.shm.readOnly = True;
    i.attached = Attach(d, &i.shm);
    // Gone from the system once both sides have let go of it.
    shmctl(i.shm.shmid, IPC_RMID, nullptr);
    if (!i.attached) break;
  }
  if (!t.images[1].attached) {
    // Not to be tried again for every frame: the window is shown some other way.
    t.usable = false;
    Release(t);
    return false;
  }
  t.w = w;
  t.h = h;
  t.next = 0;
  t.last = -1;
  return true;
}

uint32_t* X11Frames::NextImage(unsigned long window, int w, int h) {
  std::unique_ptr<Target>& slot = targets_[window];
  if (!slot) slot = std::make_unique<Target>();
  Target& t = *slot;
  if (!t.usable) return nullptr;
  if ((t.w != w || t.h != h) && !Prepare(window, t, w, h)) return nullptr;
  if (t.images[t.next].image->bytes_per_line != w * 4) return nullptr;
  TakeCompletions();
  if (t.images[t.next].busy) WaitForServer();
  return reinterpret_cast<uint32_t*>(t.images[t.next].image->data);
}

void X11Frames::Put(unsigned long window) {
  auto it = targets_.find(window);
  if (it == targets_.end() || !it->second->w) return;
  Target& t = *it->second;
  Image& i = t.images[t.next];
  Display* d = Dpy(display_);
  XShmPutImage(d, window, t.gc, i.image, 0, 0, 0, 0, static_cast<unsigned>(t.w), static_cast<unsigned>(t.h), True);
  XFlush(d);
  i.busy = true;
  t.last = t.next;
  t.next ^= 1;
}

bool X11Frames::ReadLast(unsigned long window, uint32_t* pixels, int w, int h, int y0, int y1) const {
  auto it = targets_.find(window);
  if (it == targets_.end()) return false;
  const Target& t = *it->second;
  if (t.last < 0 || t.w != w || t.h != h || y0 < 0 || y1 > h || y0 >= y1) return false;
  // The server only reads it: it may go on doing so.
  const size_t from = static_cast<size_t>(y0) * w, to = static_cast<size_t>(y1) * w;
  const uint32_t* image = reinterpret_cast<const uint32_t*>(t.images[t.last].image->data);
  std::copy(image + from, image + to, pixels + from);
  return true;
}

bool X11Frames::Show(unsigned long window, const uint32_t* pixels, int w, int h) {
  uint32_t* image = NextImage(window, w, h);
  if (!image) return false;
  std::memcpy(image, pixels, static_cast<size_t>(w) * h * 4);
  Put(window);
  return true;
}

void X11Frames::Forget(unsigned long window) {
  auto it = targets_.find(window);
  if (it == targets_.end()) return;
  WaitForServer();
  Release(*it->second);
  if (it->second->gc) XFreeGC(Dpy(display_), it->second->gc);
  targets_.erase(it);
}

}  // namespace platform::backend
