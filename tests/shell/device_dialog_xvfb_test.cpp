// The recording program on an X server of its own: F2 opens the "Select
// Device" dialog in a window of its own, Esc closes it as Cancel (the device
// stays), and Esc again closes the program.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace {

void Nap(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

pid_t Spawn(const std::string& command) {
  pid_t pid = fork();
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

class DisplaySession {
 public:
  DisplaySession() = default;
  ~DisplaySession() {
    for (pid_t p : {program_, server_})
      if (p > 0) {
        kill(p, SIGKILL);
        waitpid(p, nullptr, 0);
      }
  }

  // The server picks a free display itself and says which.
  bool Start() {
    if (std::system("command -v Xvfb >/dev/null && command -v xdotool >/dev/null") != 0) return false;
    const std::string file = "/tmp/device-dialog-display-" + std::to_string(getpid());
    std::remove(file.c_str());
    server_ = Spawn("Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>" + file + " 2>/dev/null");
    for (int i = 0; i < 200 && display_.empty(); ++i, Nap(50)) {
      std::ifstream in(file);
      std::string number;
      if (std::getline(in, number) && !in.eof()) display_ = ":" + number;
    }
    std::remove(file.c_str());
    if (display_.empty()) return false;
    env_ = "env -u SDL_VIDEODRIVER -u VANTRELL_HEADLESS SDL_AUDIODRIVER=dummy DISPLAY=" + display_ + " ";
    return Run("xdotool getmouselocation");
  }

  bool Run(const std::string& command) { return std::system((env_ + command + " >/dev/null 2>&1").c_str()) == 0; }

  // The id of the visible window with this title, or "" after `tries` looks.
  std::string Window(const std::string& title, int tries) {
    for (int i = 0; i < tries; ++i, Nap(50)) {
      std::string out;
      if (FILE* p = popen((env_ + "xdotool search --onlyvisible --name '" + title + "' 2>/dev/null").c_str(), "r")) {
        char line[64];
        if (std::fgets(line, sizeof line, p)) out = line;
        pclose(p);
      }
      if (!out.empty()) return out.substr(0, out.find('\n'));
    }
    return "";
  }

  void Key(const std::string& window, const std::string& key) {
    Run("xdotool windowfocus --sync " + window);
    Run("xdotool keydown " + key + " sleep 0.1 keyup " + key);
  }

  void StartProgram(const std::string& command) { program_ = Spawn(env_ + command); }

  // Waits for the program's end; its exit status, or -1 while it runs on.
  int Ended(int tries) {
    int status = 0;
    for (int i = 0; i < tries; ++i, Nap(50))
      if (waitpid(program_, &status, WNOHANG) == program_) {
        program_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
      }
    return -1;
  }

 private:
  std::string display_, env_;
  pid_t server_ = -1, program_ = -1;
};

std::string Tail(const std::string& path) {
  std::ifstream in(path);
  std::string all, line;
  while (std::getline(in, line)) all = (all + line + "\n").substr(all.size() > 400 ? all.size() - 400 : 0);
  return all;
}

TEST(DeviceDialogXvfbTest, F2OpensTheDialogAndEscClosesItAsCancel) {
  DisplaySession x;
  if (!x.Start()) GTEST_SKIP() << "no Xvfb or xdotool";
  const std::string out = "/tmp/device-dialog-xvfb-" + std::to_string(getpid());
  const std::string ready = out + ".ready";
  std::remove(ready.c_str());
  x.StartProgram("stdbuf -oL " + std::string(RECORDING_APP_PATH) + " --frames 100000 --ready " + ready + " > " + out +
                 " 2>" + out + ".err");
  std::string main_window = x.Window("Shell Recording", 200);
  ASSERT_FALSE(main_window.empty());
  for (int i = 0; i < 200 && access(ready.c_str(), F_OK) != 0; ++i) Nap(50);

  // Each key goes once: a key sent again would wait behind the modal dialog
  // and act after it.
  x.Key(main_window, "F2");
  std::string dialog = x.Window("Select Device", 300);
  ASSERT_FALSE(dialog.empty()) << "F2 opened no dialog";
  x.Key(dialog, "Escape");
  bool closed = false;
  for (int i = 0; i < 300 && !closed; ++i) closed = x.Window("Select Device", 1).empty();
  EXPECT_TRUE(closed) << "Esc left the dialog open";
  EXPECT_EQ(-1, x.Ended(10)) << "the program went with the dialog";

  int code = -1;
  for (int attempt = 0; attempt < 5 && code < 0 && x.Window("Select Device", 1).empty(); ++attempt) {
    x.Key(main_window, "Escape");
    code = x.Ended(60);
  }
  EXPECT_EQ(0, code) << Tail(out) << Tail(out + ".err");
  // Cancel created nothing anew: the device resources were released once, at the close.
  std::ifstream in(out);
  int releases = 0;
  for (std::string line; std::getline(in, line);) releases += line == "ReleaseDeviceResources";
  EXPECT_EQ(1, releases);
  std::remove(out.c_str());
  std::remove(ready.c_str());
}

}  // namespace
