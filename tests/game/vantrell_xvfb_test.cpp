// The built program in a real window on an X server of its own: the arena
// shows, the up arrow sent with xdotool steers the player, Esc ends the
// program with exit code 0 and the window size is stored.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "colours.h"
#include "xvfb_session.h"

namespace {

int Count(const XvfbSession::Image& img, int x0, int y0, int x1, int y1, bool (*test)(uint32_t)) {
  return CountPixels(img, x0, y0, x1, y1, test);
}

// The first row of the frame below the window's menu bar.
int FrameTop(const XvfbSession::Image& img) {
  for (int y = 0; y < img.height; ++y)
    if (IsBlue(img.At(img.width - 10, y))) return y;
  return 0;
}

// The row just below the rail along the +z wall, found down the middle
// column; -1 when there is none.
int BelowTopRail(const XvfbSession::Image& img) {
  bool inRail = false;
  for (int y = 0; y < img.height; ++y) {
    const bool red = IsRed(img.At(img.width / 2, y));
    if (inRail && !red) return y;
    inRail = inRail || red;
  }
  return -1;
}

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Starts the program with its registry in `dir` and no sound; its window,
// given the focus, or "" when none appeared.
std::string StartGame(XvfbSession& x, const std::string& dir, pid_t* program) {
  *program = x.Start(VANTRELL_BINARY, "VANTRELL_CONFIG_DIR=" + dir + " SDL_AUDIODRIVER=dummy");
  const std::string window = x.WaitForWindow("Vantrell");
  if (!window.empty()) x.Xdotool("windowfocus --sync " + window);
  return window;
}

TEST(VantrellXvfbTest, PlaysInARealWindowAndStoresItsSizeOnEsc) {
  XvfbSession x;
  if (!x.Ready()) GTEST_SKIP() << "no Xvfb, xdotool or xwd";
  char dir[] = "/tmp/vantrell-xvfb-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);

  // No window manager runs, so the focus is given directly.
  pid_t program = -1;
  const std::string window = StartGame(x, dir, &program);
  ASSERT_FALSE(window.empty()) << "the window never appeared";

  // Frames come slowly in a sanitizer build: wait for the arena to show.
  XvfbSession::Image before;
  int top = 0;
  for (int waited = 0; waited < 20000; waited += 250) {
    before = x.Capture(window);
    top = FrameTop(before);
    if (before.width >= 500 && Count(before, 0, top, before.width, before.height, IsBlue) > 50000 &&
        Count(before, 0, top, before.width, top + 40, IsYellow) > 100)
      break;
    Sleep(250);
  }
  ASSERT_GE(before.width, 500);
  ASSERT_GE(before.height, 375);
  EXPECT_GT(Count(before, 0, top, before.width, before.height, IsBlue), 50000);
  EXPECT_GT(Count(before, 0, top, before.width, before.height, IsRed), 5000);
  EXPECT_GT(Count(before, 0, top, before.width, top + 40, IsYellow), 100);                      // the two top lines
  EXPECT_GT(Count(before, 0, before.height - 20, before.width, before.height, IsYellow), 100);  // the hint

  // The band just inside the +z wall, between the side rails, empty at the
  // start, holds the player once the up arrow has been held for a while.
  const int rail = BelowTopRail(before);
  ASSERT_GT(rail, 0);
  const int band0 = rail + 6, band1 = rail + 36;
  const int redBefore = Count(before, 130, band0, 370, band1, IsRed);
  EXPECT_LT(redBefore, 100);
  x.Xdotool("keydown Up");
  int redAfter = redBefore;
  for (int waited = 0; waited < 20000 && redAfter <= redBefore + 300; waited += 250) {
    Sleep(250);
    redAfter = Count(x.Capture(window), 130, band0, 370, band1, IsRed);
  }
  x.Xdotool("keyup Up");
  EXPECT_GT(redAfter, redBefore + 300);

  x.Xdotool("key Escape");
  EXPECT_EQ(x.WaitForExit(program), 0);

  std::ifstream in(std::string(dir) + "/registry");
  std::stringstream stored;
  stored << in.rdbuf();
  EXPECT_NE(stored.str().find("\"Width\"=dword:000001f4"), std::string::npos) << stored.str();
  EXPECT_NE(stored.str().find("\"Height\"=dword:00000177"), std::string::npos) << stored.str();
  std::system((std::string("rm -rf ") + dir).c_str());
}

// Made as small as the window can be and closed, it opens at that size the
// next time: 100 by 100 pixels, a client area of 100 by 80 below the bar.
TEST(VantrellXvfbTest, AWindowClosedAtItsSmallestSizeReopensAtIt) {
  XvfbSession x;
  if (!x.Ready()) GTEST_SKIP() << "no Xvfb, xdotool or xwd";
  char dir[] = "/tmp/vantrell-xvfb-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  pid_t program = -1;
  std::string window = StartGame(x, dir, &program);
  ASSERT_FALSE(window.empty()) << "the window never appeared";
  // Dragged smaller than it can be, it stops at its smallest size.
  x.Xdotool("windowsize " + window + " 40 40");
  XvfbSession::Image img;
  for (int waited = 0; waited < 5000 && img.width != 100; waited += 100) {
    Sleep(100);
    img = x.Capture(window);
  }
  EXPECT_EQ(img.width, 100);
  EXPECT_EQ(img.height, 100);
  x.Xdotool("key Escape");
  ASSERT_EQ(x.WaitForExit(program), 0);

  window = StartGame(x, dir, &program);
  ASSERT_FALSE(window.empty());
  img = x.Capture(window);
  EXPECT_EQ(img.width, 100);
  EXPECT_EQ(img.height, 100);
  x.Xdotool("key Escape");
  EXPECT_EQ(x.WaitForExit(program), 0);
  std::system((std::string("rm -rf ") + dir).c_str());
}

// What a shell command printed, run on the session's server.
std::string Printed(XvfbSession& x, const std::string& command) {
  char name[] = "/tmp/vantrell-out-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) return "";
  close(fd);
  x.WaitForExit(x.Start("sh -c '" + command + " > " + name + " 2>&1'"), 10000);
  std::ifstream in(name);
  std::stringstream text;
  text << in.rdbuf();
  std::remove(name);
  return text.str();
}

bool IsBarGrey(uint32_t p) { return (p & 0xFFFFFF) == 0xF0F0F0; }

// The window's pixels; a capture can fail while the window is being mapped or
// moved, so it is tried again for a while.
XvfbSession::Image CaptureSoon(XvfbSession& x, const std::string& window) {
  XvfbSession::Image img = x.Capture(window);
  for (int tries = 0; tries < 30 && img.width == 0; ++tries) {
    Sleep(100);
    img = x.Capture(window);
  }
  return img;
}

// Alt+Enter switches to full screen and back. Whatever the window manager
// does with the request, the frame is scaled to the window as it really is:
// under a small real window manager (openbox) the window fills the screen;
// with none it keeps its size; either way the status lines are at its
// corners. Back in the window, the menu bar returns and the window has its
// old size and place.
TEST(VantrellXvfbTest, FullScreenScalesTheFrameToTheWindowWithAndWithoutAWindowManager) {
  for (bool manager : {false, true}) {
    SCOPED_TRACE(manager ? "under openbox" : "with no window manager");
    XvfbSession x;
    if (!x.Ready()) GTEST_SKIP() << "no Xvfb, xdotool or xwd";
    if (manager) {
      if (Printed(x, "command -v openbox").empty()) GTEST_SKIP() << "no openbox";
      // On a loaded machine openbox now and then fails to open the display
      // it was just given; it is started again then.
      bool running = false;
      for (int attempt = 0; attempt < 3 && !running; ++attempt) {
        x.Start("openbox");
        running = !Printed(x, "for i in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | "
                              "grep -q window && echo up && break; sleep 0.1; done")
                       .empty();
      }
      ASSERT_TRUE(running) << "openbox did not start";
      // It says it runs before it takes new windows: a window mapped in
      // between is never managed (and SDL waits for it to show).
      Sleep(1000);
    }
    char dir[] = "/tmp/vantrell-xvfb-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    pid_t program = -1;
    const std::string window = StartGame(x, dir, &program);
    ASSERT_FALSE(window.empty()) << "the window never appeared";
    XvfbSession::Image img;
    for (int waited = 0; waited < 20000; waited += 250) {
      img = x.Capture(window);
      if (img.width > 0 && Count(img, 0, 20, img.width, img.height, IsBlue) > 50000) break;
      Sleep(250);
    }
    // Where the window manager has put it, once it stays there. (xwininfo:
    // xdotool counts a window manager's frame twice.)
    const std::string where = "xwininfo -id " + window + " | grep -E \"Absolute|Width|Height\"";
    std::string before = Printed(x, where);
    for (int waited = 0; waited < 5000; waited += 500) {
      Sleep(500);
      const std::string now = Printed(x, where);
      if (now == before) break;
      before = now;
    }
    img = CaptureSoon(x, window);
    ASSERT_EQ(img.width, 500);
    ASSERT_EQ(img.height, 395);

    // The keys go to the window once it has the focus (a window manager gives
    // it when asked to activate the window).
    x.Xdotool((manager ? "windowactivate --sync " : "windowfocus --sync ") + window);
    x.Xdotool("key alt+Return");
    // Full screen: no menu bar, and the frame's top and bottom status lines in
    // the window's top and bottom rows.
    const int wantWidth = manager ? 1024 : 500, wantHeight = manager ? 768 : 395;
    bool full = false;
    for (int waited = 0; waited < 10000 && !full; waited += 250) {
      Sleep(250);
      img = CaptureSoon(x, window);
      full = img.width == wantWidth && img.height == wantHeight &&
             Count(img, 0, 0, img.width, 4, IsBarGrey) == 0 &&
             Count(img, 0, 0, img.width / 2, img.height / 20, IsYellow) > 30 &&
             Count(img, 0, img.height - img.height / 20, img.width / 2, img.height, IsYellow) > 30;
    }
    EXPECT_TRUE(full) << img.width << " x " << img.height << ", yellow at the top "
                      << Count(img, 0, 0, img.width / 2, img.height / 20, IsYellow) << ", at the bottom "
                      << Count(img, 0, img.height - img.height / 20, img.width / 2, img.height, IsYellow);
    EXPECT_GT(Count(img, 0, 0, img.width, img.height, IsBlue), img.width * img.height / 3);

    x.Xdotool("key alt+Return");
    bool back = false;
    for (int waited = 0; waited < 10000 && !back; waited += 250) {
      Sleep(250);
      img = CaptureSoon(x, window);
      back = img.width == 500 && img.height == 395 && Count(img, 0, 0, img.width, 4, IsBarGrey) > 1000;
    }
    EXPECT_TRUE(back) << img.width << " x " << img.height;
    EXPECT_EQ(Printed(x, where), before);

    x.Xdotool("key Escape");
    EXPECT_EQ(x.WaitForExit(program), 0);
    std::system((std::string("rm -rf ") + dir).c_str());
  }
}

// Ctrl+C in the terminal (SIGINT) and SIGTERM end the program as closing its
// window does: promptly, with exit code 0 and the window size stored.
TEST(VantrellXvfbTest, CtrlCAndSigtermEndItAsClosingTheWindowDoes) {
  XvfbSession x;
  if (!x.Ready()) GTEST_SKIP() << "no Xvfb, xdotool or xwd";
  for (int signal_number : {SIGINT, SIGTERM}) {
    char dir[] = "/tmp/vantrell-xvfb-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    pid_t program = -1;
    const std::string window = StartGame(x, dir, &program);
    ASSERT_FALSE(window.empty()) << "the window never appeared";
    // A size of the user's own (a client area of 640 by 460 below the bar),
    // once the game draws frames.
    for (int waited = 0; waited < 20000; waited += 250) {
      const XvfbSession::Image img = x.Capture(window);
      if (Count(img, 0, 0, img.width, img.height, IsBlue) > 50000) break;
      Sleep(250);
    }
    x.Xdotool("windowsize " + window + " 640 480");
    Sleep(500);
    kill(program, signal_number);
    EXPECT_EQ(x.WaitForExit(program, 3000), 0) << "signal " << signal_number;
    std::ifstream in(std::string(dir) + "/registry");
    std::stringstream stored;
    stored << in.rdbuf();
    EXPECT_NE(stored.str().find("\"Width\"=dword:00000280"), std::string::npos) << stored.str();
    EXPECT_NE(stored.str().find("\"Height\"=dword:000001cc"), std::string::npos) << stored.str();
    std::system((std::string("rm -rf ") + dir).c_str());
  }
}

}  // namespace
