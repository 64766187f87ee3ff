/*
 * Holds the live counts and the countdown of failing Restore calls, marks the current device's
 * voices lost under the mixer's lock, and turns failures planned in win32 into HRESULTs.
 */
#include "dsound/test_hooks.h"

#include "dsound/device.h"
#include "win32/call_failures.h"

namespace platform::dsound {
namespace {

std::atomic<int> g_restore_lost{0};

}  // namespace

LiveCounts& Live() {
  static LiveCounts counts;
  return counts;
}

void LoseAllBuffers() {
  std::shared_ptr<Device> device = Device::Current();
  if (!device) return;
  Mixer& mixer = device->mixer();
  std::lock_guard<std::mutex> hold(mixer.lock());
  for (Voice* v : mixer.voices()) {
    v->lost = true;
    v->playing = false;
  }
}

void AnswerRestoreLost(int times) { g_restore_lost = times < 0 ? 0 : times; }

bool TakeRestoreLost() {
  int left = g_restore_lost.load();
  // A failed exchange reloads left, so concurrent callers each use up a count of their own and the
  // value can't drop below zero.
  while (left > 0)
    if (g_restore_lost.compare_exchange_weak(left, left - 1)) return true;
  return false;
}

bool Planned(const char* call, HRESULT* code) {
  long planned = 0;
  if (!win32::InjectedFailure(call, &planned)) return false;
  *code = static_cast<HRESULT>(planned);
  return true;
}

bool PlannedQueryInterface(void** out, HRESULT* code) {
  if (!Planned("QueryInterface", code)) return false;
  if (out) *out = nullptr;
  return true;
}

}  // namespace platform::dsound
