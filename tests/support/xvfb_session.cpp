/*
 * Runs programs against a private X server and watches them from outside through command-line
 * tools. The constructor polls until the server answers, and tests check Ready() before going
 * further. Start forks a program and remembers its pid; WaitForWindow yields the window id that
 * Xdotool commands and Capture work with; WaitForExit reaps the program. The commands share the
 * prefix built by Env, which points them at this server. Programs still running at the end are
 * killed by the destructor.
 */
#include "xvfb_session.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

bool OnPath(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Returns an empty string both when the command cannot be started and when it prints nothing;
// callers take empty as failure.
std::string Output(const std::string& cmd) {
  std::string out;
  if (FILE* pipe = popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    pclose(pipe);
  }
  return out;
}

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The casts to uint8_t come first because char may be signed: a byte of 0xFF would otherwise widen
// to 0xFFFFFFFF and spoil the higher bytes.
uint32_t Read32(const std::string& d, size_t at) {
  return (uint32_t(uint8_t(d[at])) << 24) | (uint32_t(uint8_t(d[at + 1])) << 16) |
         (uint32_t(uint8_t(d[at + 2])) << 8) | uint32_t(uint8_t(d[at + 3]));
}

}  // namespace

XvfbSession::XvfbSession() : m_server(1024, 768) {
  if (!OnPath("Xvfb") || !OnPath("xdotool") || !OnPath("xwd") || !m_server.ok()) return;
  m_display = m_server.display();
  // Up to 100 attempts with 50 ms between them, so about five seconds of waiting plus the time the
  // attempts take.
  for (int i = 0; i < 100 && !m_ready; ++i) {
    m_ready = std::system((Env() + " xdotool getmouselocation >/dev/null 2>&1").c_str()) == 0;
    if (!m_ready) Sleep(50);
  }
}

XvfbSession::~XvfbSession() {
  // A program a failed test left running ends with its server.
  for (pid_t program : m_programs) {
    // Zero means a child that is still running. One already reaped by WaitForExit gives -1 and is
    // left alone, as its pid may belong to another process by now.
    if (waitpid(program, nullptr, WNOHANG) == 0) {
      kill(program, SIGKILL);
      waitpid(program, nullptr, 0);
    }
  }
}

std::string XvfbSession::Env() const {
  return "env -u SDL_VIDEODRIVER -u SDL_AUDIODRIVER -u VANTRELL_HEADLESS DISPLAY=" + m_display;
}

pid_t XvfbSession::Start(const std::string& command, const std::string& assignments) {
  pid_t child = fork();
  if (child == 0) {
    // exec replaces the shell, so the pid returned is the program's own and signals and waits
    // reach it directly.
    const std::string line = "exec " + Env() + " " + assignments + " " + command;
    execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  if (child > 0) m_programs.push_back(child);
  return child;
}

std::string XvfbSession::WaitForWindow(const std::string& title, int timeoutMs) {
  for (int waited = 0; waited < timeoutMs; waited += 50) {
    // The title is a pattern for xdotool and stands in single quotes in the shell line, so it must
    // not contain one. If several windows match, the first listed is taken.
    std::string id = Output(Env() + " xdotool search --name '" + title + "' 2>/dev/null | head -1");
    if (!id.empty()) {
      id.erase(id.find_last_not_of("\n") + 1);
      return id;
    }
    Sleep(50);
  }
  return "";
}

bool XvfbSession::Xdotool(const std::string& args) {
  return std::system((Env() + " xdotool " + args + " >/dev/null 2>&1").c_str()) == 0;
}

int XvfbSession::WaitForExit(pid_t program, int timeoutMs) {
  int status = 0;
  for (int waited = 0; waited < timeoutMs; waited += 50) {
    // A program ended by a signal has no exit status and gives -1, the same as a timeout.
    if (waitpid(program, &status, WNOHANG) == program) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    Sleep(50);
  }
  kill(program, SIGKILL);
  waitpid(program, &status, 0);
  return -1;
}

XvfbSession::Image XvfbSession::Capture(const std::string& window) {
  // An XWD file: a big-endian header, the window name, the colour map, then
  // the pixels (ZPixmap, 32 bits per pixel on a 24-bit screen).
  Image image;
  const std::string d = Output(Env() + " xwd -silent -id " + window + " 2>/dev/null");
  if (d.size() < 100) return image;
  const uint32_t headerSize = Read32(d, 0), width = Read32(d, 16), height = Read32(d, 20);
  const uint32_t byteOrder = Read32(d, 28), bitsPerPixel = Read32(d, 44), bytesPerLine = Read32(d, 48);
  const uint32_t colours = Read32(d, 76);
  // The pixels follow the colour map, whose entries take 12 bytes each: 256 of them after a
  // 107-byte header put the first pixel at 3179.
  const size_t start = headerSize + static_cast<size_t>(colours) * 12;
  if (bitsPerPixel != 32 || width == 0 || height == 0 || d.size() < start + size_t(bytesPerLine) * height)
    return image;
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  image.pixels.resize(size_t(width) * height);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      // Rows are stepped by the stated line length, which may be larger than width * 4.
      const size_t at = start + size_t(y) * bytesPerLine + size_t(x) * 4;
      const uint8_t b0 = uint8_t(d[at]), b1 = uint8_t(d[at + 1]), b2 = uint8_t(d[at + 2]), b3 = uint8_t(d[at + 3]);
      // Byte order 0 is least significant byte first. Bytes 33 22 11 00 in that order, or 00 11 22
      // 33 in the other, both give 0x112233.
      image.pixels[size_t(y) * width + x] =
          byteOrder == 0 ? (uint32_t(b2) << 16 | uint32_t(b1) << 8 | b0) : (uint32_t(b1) << 16 | uint32_t(b2) << 8 | b3);
    }
  return image;
}
