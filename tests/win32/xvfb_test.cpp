// A real window on an X server: a key pressed with xdotool arrives as the
// DirectInput key byte and as WM_KEYDOWN. Skipped when Xvfb or xdotool is
// missing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

bool Have(const char* tool) {
  std::string cmd = std::string("command -v ") + tool + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// An X server of our own for the test's life, on a display number taken from
// the pid.
class RealWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Have("Xvfb") || !Have("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    int display = 100 + getpid() % 800;
    std::string name = ":" + std::to_string(display);
    xvfb_ = fork();
    if (xvfb_ == 0) {
      execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", "800x600x24", "-nolisten", "tcp", nullptr);
      _exit(127);
    }
    std::string socket = "/tmp/.X11-unix/X" + std::to_string(display);
    for (int i = 0; i < 100 && access(socket.c_str(), F_OK) != 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(access(socket.c_str(), F_OK), 0) << "Xvfb did not start";
    setenv("DISPLAY", name.c_str(), 1);
    unsetenv("VANTRELL_HEADLESS");
    setenv("SDL_VIDEODRIVER", "x11", 1);
  }
  void TearDown() override {
    if (xvfb_ > 0) {
      kill(xvfb_, SIGTERM);
      waitpid(xvfb_, nullptr, 0);
    }
  }
  pid_t xvfb_ = 0;
};

TEST_F(RealWindow, XdotoolKeyArrivesAsTheDirectInputKeyByte) {
  FILE* out = popen(VANTRELL_XVFB_KEY_HELPER, "r");
  ASSERT_NE(out, nullptr);
  // Give the window the input focus, then wait for the helper to take the keyboard.
  std::string focus = "xdotool search --sync --name vantrell-xvfb-test windowfocus --sync >/dev/null 2>&1";
  EXPECT_EQ(std::system(focus.c_str()), 0);
  char line[128] = {};
  ASSERT_NE(fgets(line, sizeof line, out), nullptr);
  EXPECT_STREQ(line, "READY\n");
  std::system("xdotool keydown z; sleep 0.3; xdotool keyup z");
  std::string rest;
  while (fgets(line, sizeof line, out)) rest += line;
  int status = pclose(out);
  EXPECT_EQ(rest, "Z\n");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << rest;
}

TEST_F(RealWindow, ClickingTheMenuBarPostsTheCommandAfterTheMenuLoop) {
  FILE* out = popen(VANTRELL_XVFB_MENU_HELPER, "r");
  ASSERT_NE(out, nullptr);
  char line[256] = {};
  ASSERT_NE(fgets(line, sizeof line, out), nullptr);
  EXPECT_STREQ(line, "READY\n");
  // "File" on the bar, then its first item, "Config display...".
  std::system(
      "xdotool search --sync --name vantrell-xvfb-menu windowfocus --sync mousemove --window %1 16 10 "
      "sleep 0.2 click 1 sleep 0.3 mousemove --window %1 40 31 sleep 0.3 click 1 >/dev/null 2>&1");
  std::string rest;
  while (fgets(line, sizeof line, out)) rest += line;
  int status = pclose(out);
  EXPECT_EQ(rest, "enter exit command 40002\n");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << rest;
}

}  // namespace
