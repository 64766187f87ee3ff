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

// Runs a helper program: `before` runs at once, `after` once it printed READY.
// Returns what it printed after READY; *ok tells whether it exited 0.
std::string RunHelper(const char* helper, const char* before, const char* after, bool* ok) {
  *ok = false;
  // A helper that misses its input must not hang the test.
  std::string command = std::string("timeout 30 ") + helper;
  FILE* out = popen(command.c_str(), "r");
  if (!out) return "cannot start";
  if (before) std::system((std::string("timeout 20 sh -c '") + before + "'").c_str());
  char line[256] = {};
  if (!fgets(line, sizeof line, out) || std::string(line) != "READY\n") {
    pclose(out);
    return std::string("no READY: ") + line;
  }
  std::system((std::string("timeout 20 sh -c '") + after + "'").c_str());
  std::string rest;
  while (fgets(line, sizeof line, out)) rest += line;
  int status = pclose(out);
  *ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return rest;
}

TEST_F(RealWindow, XdotoolKeyArrivesAsTheDirectInputKeyByte) {
  bool ok;
  // Give the window the input focus; the helper takes the keyboard and says READY.
  std::string got = RunHelper(VANTRELL_XVFB_KEY_HELPER,
                              "xdotool search --sync --name vantrell-xvfb-test windowfocus --sync >/dev/null 2>&1",
                              "xdotool keydown z; sleep 0.3; xdotool keyup z", &ok);
  EXPECT_EQ(got, "Z\n");
  EXPECT_TRUE(ok);
}

TEST_F(RealWindow, ClickingTheMenuBarPostsTheCommandAfterTheMenuLoop) {
  bool ok;
  // "File" on the bar, then its first item, "Config display...".
  std::string got = RunHelper(
      VANTRELL_XVFB_MENU_HELPER, nullptr,
      "sleep 0.5; xdotool search --sync --onlyvisible --name vantrell-xvfb-menu windowfocus --sync "
      "mousemove --window %1 16 10 "
      "sleep 0.2 click 1 sleep 0.3 mousemove --window %1 40 31 sleep 0.3 click 1 >/dev/null 2>&1",
      &ok);
  EXPECT_EQ(got, "enter exit command 40002\n");
  EXPECT_TRUE(ok);
}

TEST_F(RealWindow, RightClickingPicksFromTheContextMenu) {
  bool ok;
  // A right click at (100, 100) of the window; the popup's first item lies just below it.
  std::string got = RunHelper(
      VANTRELL_XVFB_MENU_HELPER, nullptr,
      "sleep 0.5; xdotool search --sync --onlyvisible --name vantrell-xvfb-menu windowfocus --sync "
      "mousemove --window %1 100 100 sleep 0.2 click 3 sleep 0.3 mousemove --window %1 125 112 "
      "sleep 0.3 click 1 >/dev/null 2>&1",
      &ok);
  EXPECT_EQ(got, "context enter exit command 40002\n");
  EXPECT_TRUE(ok);
}

TEST_F(RealWindow, GetMessageSleepsUntilAnotherThreadPosts) {
  bool ok;
  std::string got = RunHelper(VANTRELL_XVFB_WAIT_HELPER, nullptr, "true", &ok);
  EXPECT_EQ(got, "message 42 waited yes busy no\n");
  EXPECT_TRUE(ok);
}

TEST_F(RealWindow, TheMessageBoxAnswersWithTheButtonPressed) {
  bool ok;
  // Esc presses the box's cancel button, which for Yes/No is No.
  // (The box's window is found by its name in the tree: xdotool's search misses it.)
  std::string got = RunHelper(VANTRELL_XVFB_BOX_HELPER, nullptr,
                              "for i in 1 2 3 4 5 6 7 8 9 10; do W=$(xwininfo -root -tree | grep -o "
                              "\"0x[0-9a-f]* .vantrell-box.\" | cut -d\" \" -f1); [ -n \"$W\" ] && break; "
                              "sleep 0.3; done; xdotool windowfocus --sync $W sleep 0.2 key Escape >/dev/null 2>&1",
                              &ok);
  EXPECT_EQ(got, "answer 7\n");
  EXPECT_TRUE(ok);
}

TEST_F(RealWindow, TheDialogsCancelButtonEndsItWithIdCancel) {
  bool ok;
  // "Cancel" lies at 210,30 (50 x 14 dialog units): about 368..455 x 49..71 pixels.
  // Clicked until the dialog is gone, in case a click comes before it is drawn.
  std::string got = RunHelper(VANTRELL_XVFB_DIALOG_HELPER, nullptr,
                              "for i in 1 2 3 4 5 6 7 8 9 10; do xdotool search --onlyvisible --name "
                              "\"Select Device\" windowfocus mousemove --window %1 410 60 sleep 0.2 click 1 "
                              ">/dev/null 2>&1 || break; sleep 0.5; done",
                              &ok);
  EXPECT_EQ(got, "command 2\nresult 2\n");
  EXPECT_TRUE(ok);
}

}  // namespace
