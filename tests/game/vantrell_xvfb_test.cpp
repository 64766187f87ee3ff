// The built program in a real window on an X server of its own: the arena
// shows, the up arrow sent with xdotool steers the player, Esc ends the
// program with exit code 0 and the window size is stored.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "xvfb_session.h"

namespace {

bool IsBlue(uint32_t p) { return p == 0x0000FF; }
bool IsRed(uint32_t p) { return (p >> 16) > 0x30 && ((p >> 8) & 0xFF) < 0x10 && (p & 0xFF) < 0x10; }
bool IsYellow(uint32_t p) { return (p >> 16) > 0xC0 && ((p >> 8) & 0xFF) > 0xC0 && (p & 0xFF) < 0x60; }

int Count(const XvfbSession::Image& img, int x0, int y0, int x1, int y1, bool (*test)(uint32_t)) {
  int n = 0;
  for (int y = y0; y < y1 && y < img.height; ++y)
    for (int x = x0; x < x1 && x < img.width; ++x) n += test(img.At(x, y));
  return n;
}

// The first row of the frame below the window's menu bar.
int FrameTop(const XvfbSession::Image& img) {
  for (int y = 0; y < img.height; ++y)
    if (IsBlue(img.At(img.width - 10, y))) return y;
  return 0;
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
  Sleep(1500);

  const XvfbSession::Image before = x.Capture(window);
  ASSERT_GE(before.width, 500);
  ASSERT_GE(before.height, 375);
  const int top = FrameTop(before);
  EXPECT_GT(Count(before, 0, top, before.width, before.height, IsBlue), 50000);
  EXPECT_GT(Count(before, 0, top, before.width, before.height, IsRed), 5000);
  EXPECT_GT(Count(before, 0, top, before.width, top + 40, IsYellow), 100);          // the two top lines
  EXPECT_GT(Count(before, 0, before.height - 20, before.width, before.height, IsYellow), 100);  // the hint

  // The band just inside the +z wall, empty at the start, holds the player
  // after the up arrow has been held for a while.
  const int band0 = top + 62, band1 = top + 92;
  const int redBefore = Count(before, 100, band0, 400, band1, IsRed);
  x.Xdotool("keydown Up");
  Sleep(3000);
  x.Xdotool("keyup Up");
  const XvfbSession::Image after = x.Capture(window);
  EXPECT_GT(Count(after, 100, band0, 400, band1, IsRed), redBefore + 300);

  x.Xdotool("key Escape");
  EXPECT_EQ(x.WaitForExit(program), 0);

  std::ifstream in(std::string(dir) + "/registry");
  std::stringstream stored;
  stored << in.rdbuf();
  EXPECT_NE(stored.str().find("\"Width\"=dword:000001f4"), std::string::npos) << stored.str();
  EXPECT_NE(stored.str().find("\"Height\"=dword:00000177"), std::string::npos) << stored.str();
  std::system((std::string("rm -rf ") + dir).c_str());
}

}  // namespace
