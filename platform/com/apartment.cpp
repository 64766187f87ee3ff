// COM start-up per thread. Objects here are free-threaded, so starting COM is
// only the count that CoCreateInstance checks: a thread that never started it
// is refused, as the platform refuses it.
#include "com/apartment.h"

namespace platform::com {
namespace {
thread_local int starts = 0;
}

bool ThreadHasCom() { return starts > 0; }

}  // namespace platform::com

HRESULT WINAPI CoInitialize(LPVOID) {
  return ++platform::com::starts == 1 ? S_OK : S_FALSE;
}

void WINAPI CoUninitialize() {
  if (platform::com::starts > 0) --platform::com::starts;
}
