// The recording program in a real window on an X server of its own: it
// starts, draws frames, takes Esc through the accelerators and closes in the
// hook order of the contract.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

bool OnPath(const char* tool) {
  std::string cmd = std::string("command -v ") + tool + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

std::string Capture(const std::string& cmd) {
  std::string out;
  FILE* pipe = popen(cmd.c_str(), "r");
  if (!pipe) return out;
  char buf[512];
  while (std::fgets(buf, sizeof(buf), pipe)) out += buf;
  pclose(pipe);
  return out;
}

TEST(RecordingAppXvfbTest, RunsInARealWindowAndClosesOnEsc) {
  if (!OnPath("Xvfb") || !OnPath("xdotool")) GTEST_SKIP() << "Xvfb or xdotool not installed";

  const int display = 100 + getpid() % 400;
  const std::string disp = ":" + std::to_string(display);
  pid_t server = fork();
  if (server == 0) {
    execlp("Xvfb", "Xvfb", disp.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(server, 0);
  const std::string env = "env -u SDL_VIDEODRIVER -u VANTRELL_HEADLESS -u SDL_AUDIODRIVER DISPLAY=" + disp;
  bool up = false;
  for (int i = 0; i < 100 && !up; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    up = std::system((env + " xdotool getmouselocation >/dev/null 2>&1").c_str()) == 0;
  }
  if (!up) {
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    GTEST_SKIP() << "Xvfb did not start";
  }

  // The program runs in the background; a guard of many frames ends it if
  // the key never arrives.
  const std::string out = "/tmp/shell-recording-" + std::to_string(getpid()) + ".txt";
  const std::string ready = out + ".ready";
  std::remove(ready.c_str());
  const std::string app =
      std::string(RECORDING_APP_PATH) + " --frames 100000 --ready " + ready + " > " + out + " 2>/dev/null";
  pid_t program = fork();
  if (program == 0) {
    execl("/bin/sh", "sh", "-c", (env + " SDL_AUDIODRIVER=dummy " + app).c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(program, 0);

  std::string window;
  for (int i = 0; i < 200 && window.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    window = Capture(env + " xdotool search --name 'Shell Recording' 2>/dev/null | head -1");
  }
  EXPECT_FALSE(window.empty()) << "the window never appeared";
  // Frames run before the key comes.
  bool running = false;
  for (int i = 0; i < 300 && !running; ++i) {
    running = access(ready.c_str(), F_OK) == 0;
    if (!running) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(running) << "no frames were drawn";
  std::remove(ready.c_str());
  if (!window.empty()) window.erase(window.find_last_not_of("\n") + 1);

  // Esc through the X server's own input (focus first); sent again while the
  // program runs on, as a slow start may miss the first press.
  int status = 0;
  bool ended = false;
  for (int attempt = 0; attempt < 5 && !ended && !window.empty(); ++attempt) {
    std::system((env + " xdotool windowfocus --sync " + window + " >/dev/null 2>&1").c_str());
    std::system((env + " xdotool keydown Escape; sleep 0.1; " + env + " xdotool keyup Escape").c_str());
    for (int i = 0; i < 40 && !ended; ++i) {
      ended = waitpid(program, &status, WNOHANG) == program;
      if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  if (!ended) {
    kill(program, SIGKILL);
    waitpid(program, &status, 0);
  }
  kill(server, SIGTERM);
  waitpid(server, nullptr, 0);
  ASSERT_TRUE(ended) << "the program did not end on Esc";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  std::vector<std::string> calls;
  std::istringstream in(Capture("cat " + out));
  for (std::string line; std::getline(in, line);) calls.push_back(line);
  std::remove(out.c_str());
  ASSERT_GE(calls.size(), 9u);
  EXPECT_EQ("StartUp", calls[0]);
  EXPECT_EQ("CreateDeviceResources", calls[1]);
  EXPECT_EQ("CreateVolatileResources", calls[2]);
  EXPECT_EQ("Advance", calls[3]);
  EXPECT_EQ("Draw", calls[4]);
  const size_t n = calls.size();
  EXPECT_EQ("ReleaseVolatileResources", calls[n - 4]);
  EXPECT_EQ("ReleaseDeviceResources", calls[n - 3]);
  EXPECT_EQ("ShutDown", calls[n - 2]);
  EXPECT_EQ("exit 0", calls[n - 1]);
  // Between start and close only frames ran (a paint of a paused window may
  // add a Draw of its own).
  for (size_t i = 3; i + 4 < n; ++i)
    EXPECT_TRUE(calls[i] == "Advance" || calls[i] == "Draw") << i << ": " << calls[i];
}

}  // namespace
