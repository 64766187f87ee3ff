// Real windows on an X server of the test's own, worked with xdotool as a
// person would: keys reach DirectInput and the window, the menu bar and the
// context menu take the mouse and the keyboard, a message box and a dialog
// answer their buttons, GetMessageA sleeps until something arrives, and
// presented frames are what the window shows.
// Skipped when Xvfb, xdotool or xwd is missing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "xvfb_session.h"

namespace {

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

class RealWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!x_.Ready()) GTEST_SKIP() << "no Xvfb, xdotool or xwd";
    char name[] = "/tmp/vantrell-helper-XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    out_ = name;
  }
  void TearDown() override {
    if (!out_.empty()) std::remove(out_.c_str());
  }

  std::string Printed() const {
    std::ifstream in(out_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Starts a helper program; true once it printed READY.
  bool Start(const char* helper) {
    helper_ = x_.Start(std::string(helper) + " > " + out_);
    for (int waited = 0; waited < 15000; waited += 50) {
      if (Printed().rfind("READY\n", 0) == 0) return true;
      Sleep(50);
    }
    return false;
  }

  // What the helper printed after READY once it ended, and its exit code.
  std::string Finish(int* code) {
    *code = x_.WaitForExit(helper_, 15000);
    const std::string all = Printed();
    return all.size() >= 6 ? all.substr(6) : all;
  }

  // The first visible window of that title, waited for.
  std::string Window(const std::string& title) {
    for (int waited = 0; waited < 10000; waited += 100) {
      if (x_.Xdotool("search --onlyvisible --name '" + title + "'")) return x_.WaitForWindow(title);
      Sleep(100);
    }
    return "";
  }

  // A click whose press and release come together (as xdotool sends them),
  // at (x, y) of the window.
  void Click(const std::string& window, int x, int y, int button = 1) {
    x_.Xdotool("mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y));
    x_.Xdotool("click " + std::to_string(button));
  }

  XvfbSession x_;
  std::string out_;
  pid_t helper_ = -1;
};

// Pixels of the colour of an open menu (its white body) in a box of the image.
int MenuPixels(const XvfbSession::Image& img, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1 && y < img.height; ++y)
    for (int x = x0; x < x1 && x < img.width; ++x) n += (img.At(x, y) & 0xFFFFFF) == 0xFFFFFF;
  return n;
}

TEST_F(RealWindow, XdotoolKeyArrivesAsTheDirectInputKeyByte) {
  // The helper takes the keyboard once its window has the focus, and says READY.
  helper_ = x_.Start(std::string(VANTRELL_XVFB_KEY_HELPER) + " > " + out_);
  const std::string w = x_.WaitForWindow("vantrell-xvfb-test");
  ASSERT_FALSE(w.empty());
  x_.Xdotool("windowfocus --sync " + w);
  for (int waited = 0; waited < 10000 && Printed().rfind("READY\n", 0) != 0; waited += 50) Sleep(50);
  x_.Xdotool("keydown z");
  Sleep(300);
  x_.Xdotool("keyup z");
  int code = 0;
  EXPECT_EQ(Finish(&code), "Z\n");
  EXPECT_EQ(code, 0);
}

TEST_F(RealWindow, AQuickClickOnTheBarShowsTheMenuAtOnceAndAQuickClickOnAnItemPicks) {
  ASSERT_TRUE(Start(VANTRELL_XVFB_MENU_HELPER));
  const std::string w = Window("vantrell-xvfb-menu");
  ASSERT_FALSE(w.empty());
  // "File", pressed and released together; then nothing more happens until
  // the menu has been seen drawn.
  Click(w, 16, 10);
  int shown = 0;
  for (int waited = 0; waited < 5000 && shown < 1000; waited += 100) {
    Sleep(100);
    shown = MenuPixels(x_.Capture(w), 0, 22, 120, 70);
  }
  EXPECT_GE(shown, 1000) << "the open menu was not drawn";
  // Its first item, "Config display...", clicked the same way.
  Click(w, 40, 31);
  int code = 0;
  EXPECT_EQ(Finish(&code), "enter exit command 40002\n");
  EXPECT_EQ(code, 0);
}

TEST_F(RealWindow, EscAltAndAClickOutsideCloseAnOpenMenuAndTheKeyboardWorksIt) {
  ASSERT_TRUE(Start(VANTRELL_XVFB_MENU_HELPER));
  const std::string w = Window("vantrell-xvfb-menu");
  ASSERT_FALSE(w.empty());
  x_.Xdotool("windowfocus --sync " + w);
  // Opened by the mouse three times and closed by Esc, by Alt and by a click
  // beside the menu; then Alt+F opens it with its first item lit, Down
  // steps over the separator to Exit, and Enter takes it.
  for (const char* close : {"key Escape", "key alt", ""}) {
    Click(w, 16, 10);
    Sleep(300);
    if (*close)
      x_.Xdotool(close);
    else
      Click(w, 250, 150);
    Sleep(300);
  }
  x_.Xdotool("key alt+f");
  Sleep(300);
  x_.Xdotool("key Down");
  Sleep(200);
  x_.Xdotool("key Return");
  int code = 0;
  EXPECT_EQ(Finish(&code), "enter exit enter exit enter exit enter exit command 40006\n");
  EXPECT_EQ(code, 0);
}

TEST_F(RealWindow, TheContextMenuClosesOnEscAndAQuickClickPicksFromIt) {
  ASSERT_TRUE(Start(VANTRELL_XVFB_MENU_HELPER));
  const std::string w = Window("vantrell-xvfb-menu");
  ASSERT_FALSE(w.empty());
  x_.Xdotool("windowfocus --sync " + w);
  // A right click at (100, 100) of the window; the popup's first item lies
  // just below it.
  Click(w, 100, 100, 3);
  Sleep(300);
  x_.Xdotool("key Escape");
  Sleep(300);
  Click(w, 100, 100, 3);
  Sleep(300);
  Click(w, 125, 112);
  int code = 0;
  EXPECT_EQ(Finish(&code), "context enter exit context enter exit command 40002\n");
  EXPECT_EQ(code, 0);
}

TEST_F(RealWindow, GetMessageSleepsUntilAnotherThreadPosts) {
  ASSERT_TRUE(Start(VANTRELL_XVFB_WAIT_HELPER));
  int code = 0;
  EXPECT_EQ(Finish(&code), "message 42 waited yes busy no\n");
  EXPECT_EQ(code, 0);
}

TEST_F(RealWindow, TheMessageBoxAnswersWithTheButtonPressed) {
  ASSERT_TRUE(Start(VANTRELL_XVFB_BOX_HELPER));
  // Esc presses the box's cancel button, which for Yes/No is No. (The box's
  // window is found by its name in the tree: xdotool's search misses it.)
  const pid_t keys = x_.Start(
      "sh -c 'for i in $(seq 30); do W=$(xwininfo -root -tree | grep -o \"0x[0-9a-f]* .vantrell-box.\" | "
      "cut -d\" \" -f1); [ -n \"$W\" ] && break; sleep 0.3; done; xdotool windowfocus --sync $W sleep 0.2 "
      "key Escape'");
  x_.WaitForExit(keys, 15000);
  int code = 0;
  EXPECT_EQ(Finish(&code), "answer 7\n");
  EXPECT_EQ(code, 0);
}

TEST_F(RealWindow, TheDialogsCancelButtonEndsItWithIdCancel) {
  ASSERT_TRUE(Start(VANTRELL_XVFB_DIALOG_HELPER));
  // The helper says READY before the dialog is on the screen: wait for it.
  const std::string d = Window("Select Device");
  ASSERT_FALSE(d.empty());
  // "Cancel" lies at 210,30 (50 x 14 dialog units): about 368..455 x 49..71
  // pixels. Pressed and released together.
  x_.Xdotool("windowfocus --sync " + d);
  Click(d, 410, 60);
  int code = 0;
  EXPECT_EQ(Finish(&code), "command 2\nresult 2\n");
  EXPECT_EQ(code, 0);
}

// The frame helper's pattern.
uint32_t Pattern(int x, int y, int seed) {
  return static_cast<uint32_t>((x * 7 + seed * 50) & 0xFF) << 16 | static_cast<uint32_t>((y * 5 + seed * 90) & 0xFF) << 8 |
         static_cast<uint32_t>((x ^ y) & 0xFF);
}

// Client pixels (below the 20-pixel menu bar) that differ from `want`.
template <typename Want>
int Wrong(const XvfbSession::Image& img, int w, int h, Want want) {
  if (img.width != w || img.height != h + 20) return w * h;
  int wrong = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) wrong += (img.At(x, y + 20) & 0xFFFFFF) != want(x, y);
  return wrong;
}

TEST_F(RealWindow, TheLastFramePresentedIsWhatTheWindowShowsPixelForPixel) {
  const std::string next = out_ + ".next";
  ASSERT_TRUE(Start((std::string(VANTRELL_XVFB_FRAME_HELPER) + " " + next).c_str()));
  const std::string w = Window("vantrell-xvfb-frame");
  ASSERT_FALSE(w.empty());
  // Two frames were presented: the second is shown, under the menu bar,
  // with the square drawn over it in the window's own pixels.
  XvfbSession::Image img;
  int wrong = -1;
  for (int waited = 0; waited < 3000 && wrong != 0; waited += 100) {
    if (waited) Sleep(100);
    img = x_.Capture(w);
    wrong = Wrong(img, 320, 240, [](int x, int y) {
      return x >= 10 && x < 30 && y >= 10 && y < 30 ? 0u : Pattern(x, y, 2);
    });
  }
  EXPECT_EQ(wrong, 0) << img.width << " x " << img.height;
  if (img.height >= 20) {
    int bar_pattern = 0;
    for (int x = 0; x < 320; ++x) bar_pattern += (img.At(x, 10) & 0xFFFFFF) == Pattern(x, 0, 2);
    EXPECT_LT(bar_pattern, 10) << "the menu bar was drawn over";
  }
  // Smaller, then one plain frame: it fills the new client area.
  std::fclose(std::fopen(next.c_str(), "w"));
  for (int waited = 0; waited < 5000 && Printed().find("RESIZED") == std::string::npos; waited += 50) Sleep(50);
  wrong = -1;
  for (int waited = 0; waited < 3000 && wrong != 0; waited += 100) {
    if (waited) Sleep(100);
    img = x_.Capture(w);
    wrong = Wrong(img, 200, 150, [](int, int) { return 0x336699u; });
  }
  EXPECT_EQ(wrong, 0) << img.width << " x " << img.height;
  std::remove(next.c_str());
  int code = 0;
  Finish(&code);
  EXPECT_EQ(code, 0);
}

}  // namespace
