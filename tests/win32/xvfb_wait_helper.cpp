// Waits in GetMessageA for a message another thread posts a second later,
// and prints READY, then the message and the processor time the wait took.
#include <time.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/win32.h"
#include "xvfb_helper_window.h"

namespace {
LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

double CpuMilliseconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}
}  // namespace

int main() {
  HWND h = xvfb_helper::OpenWindow("vantrell-xvfb-wait", &Proc, false);
  if (!h) return 2;
  // Let the window settle: paint it and take what the window system sent.
  MSG msg;
  DWORD start = timeGetTime();
  while (timeGetTime() - start < 500) {
    xvfb_helper::Pump();
    Sleep(10);
  }
  std::printf("READY\n");
  std::fflush(stdout);
  std::thread poster([] {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    PostMessageA(nullptr, WM_USER + 7, 42, 0);
  });
  double cpu = CpuMilliseconds();
  DWORD wall = timeGetTime();
  BOOL got = GetMessageA(&msg, nullptr, 0, 0);
  cpu = CpuMilliseconds() - cpu;
  wall = timeGetTime() - wall;
  poster.join();
  std::printf("%s %u waited %s busy %s\n", got && msg.message == WM_USER + 7 ? "message" : "other",
              static_cast<unsigned>(msg.wParam), wall >= 900 ? "yes" : "no", cpu > 200 ? "yes" : "no");
  return 0;
}
