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

TEST(VantrellXvfbTest, PlaysInARealWindowAndStoresItsSizeOnEsc) {
  XvfbSession x;
  if (!x.Ready()) GTEST_SKIP() << "no Xvfb, xdotool or xwd";
  char dir[] = "/tmp/vantrell-xvfb-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);

  const pid_t program = x.Start(VANTRELL_BINARY, std::string("VANTRELL_CONFIG_DIR=") + dir + " SDL_AUDIODRIVER=dummy");
  const std::string window = x.WaitForWindow("Vantrell");
  ASSERT_FALSE(window.empty()) << "the window never appeared";
  // No window manager runs, so the focus is given directly.
  x.Xdotool("windowfocus --sync " + window);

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
  const std::string env = std::string("VANTRELL_CONFIG_DIR=") + dir + " SDL_AUDIODRIVER=dummy";
  pid_t program = x.Start(VANTRELL_BINARY, env);
  std::string window = x.WaitForWindow("Vantrell");
  ASSERT_FALSE(window.empty()) << "the window never appeared";
  x.Xdotool("windowfocus --sync " + window);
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

  program = x.Start(VANTRELL_BINARY, env);
  window = x.WaitForWindow("Vantrell");
  ASSERT_FALSE(window.empty());
  img = x.Capture(window);
  EXPECT_EQ(img.width, 100);
  EXPECT_EQ(img.height, 100);
  x.Xdotool("windowfocus --sync " + window);
  x.Xdotool("key Escape");
  EXPECT_EQ(x.WaitForExit(program), 0);
  std::system((std::string("rm -rf ") + dir).c_str());
}

// Ctrl+C in the terminal (SIGINT) and SIGTERM end the program as closing its
// window does: promptly, with exit code 0 and the window size stored.
TEST(VantrellXvfbTest, CtrlCAndSigtermEndItAsClosingTheWindowDoes) {
  for (int signal_number : {SIGINT, SIGTERM}) {
    XvfbSession x;
    if (!x.Ready()) GTEST_SKIP() << "no Xvfb, xdotool or xwd";
    char dir[] = "/tmp/vantrell-xvfb-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const pid_t program =
        x.Start(VANTRELL_BINARY, std::string("VANTRELL_CONFIG_DIR=") + dir + " SDL_AUDIODRIVER=dummy");
    const std::string window = x.WaitForWindow("Vantrell");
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
