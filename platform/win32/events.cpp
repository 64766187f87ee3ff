// Events and the waits on them. Every event shares one lock and one condition
// variable: waits on several events at once need no more, and signals come
// from few places (the caller's threads and the audio thread).
#include "win32/events.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <vector>

namespace platform::win32 {
namespace {

struct Event {
  bool manual_reset;
  bool signalled;
};

struct Events {
  std::mutex lock;
  std::condition_variable changed;
  // Live events; a closed or stray handle is refused without being read.
  std::set<Event*> live;
};

Events& State() {
  static Events* events = new Events;  // never destroyed: the audio thread may signal late
  return *events;
}

Event* Find(HANDLE handle) {
  auto* e = static_cast<Event*>(handle);
  return State().live.count(e) ? e : nullptr;
}

// The index of the first signalled event among `events` (all of them with
// `all`), taking the signals of auto-reset events; -1 when not ready.
int TakeReady(const std::vector<Event*>& events, bool all) {
  if (all) {
    for (Event* e : events)
      if (!e->signalled) return -1;
    for (Event* e : events)
      if (!e->manual_reset) e->signalled = false;
    return 0;
  }
  for (size_t i = 0; i < events.size(); ++i)
    if (events[i]->signalled) {
      if (!events[i]->manual_reset) events[i]->signalled = false;
      return static_cast<int>(i);
    }
  return -1;
}

DWORD Wait(const HANDLE* handles, DWORD count, bool all, DWORD milliseconds) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  Events& s = State();
  std::unique_lock<std::mutex> hold(s.lock);
  std::vector<Event*> events;
  for (DWORD i = 0; i < count; ++i) {
    Event* e = Find(handles[i]);
    if (!e) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    events.push_back(e);
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    // A handle closed while we wait ends the wait as failed.
    for (Event* e : events)
      if (!s.live.count(e)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
      }
    int ready = TakeReady(events, all);
    if (ready >= 0) return WAIT_OBJECT_0 + static_cast<DWORD>(ready);
    if (milliseconds == 0) return WAIT_TIMEOUT;
    if (milliseconds == INFINITE) {
      s.changed.wait(hold);
    } else if (s.changed.wait_until(hold, deadline) == std::cv_status::timeout) {
      ready = TakeReady(events, all);
      return ready >= 0 ? WAIT_OBJECT_0 + static_cast<DWORD>(ready) : WAIT_TIMEOUT;
    }
  }
}

// Sets or clears an event.
BOOL Change(HANDLE handle, bool signalled) {
  Events& s = State();
  {
    std::lock_guard<std::mutex> hold(s.lock);
    Event* e = Find(handle);
    if (!e) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    e->signalled = signalled;
  }
  if (signalled) s.changed.notify_all();
  return TRUE;
}

}  // namespace

bool CloseEventHandle(HANDLE handle) {
  Events& s = State();
  {
    std::lock_guard<std::mutex> hold(s.lock);
    Event* e = Find(handle);
    if (!e) return false;
    s.live.erase(e);
    delete e;
  }
  s.changed.notify_all();
  return true;
}

int LiveEventCount() {
  std::lock_guard<std::mutex> hold(State().lock);
  return static_cast<int>(State().live.size());
}

}  // namespace platform::win32

HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR) {
  auto& s = platform::win32::State();
  auto* e = new platform::win32::Event{manualReset != FALSE, initialState != FALSE};
  std::lock_guard<std::mutex> hold(s.lock);
  s.live.insert(e);
  return e;
}

BOOL WINAPI SetEvent(HANDLE event) { return platform::win32::Change(event, true); }

BOOL WINAPI ResetEvent(HANDLE event) { return platform::win32::Change(event, false); }

DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  return platform::win32::Wait(&handle, 1, false, milliseconds);
}

DWORD WINAPI WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll,
                                    DWORD milliseconds) {
  return platform::win32::Wait(handles, count, waitAll != FALSE, milliseconds);
}
