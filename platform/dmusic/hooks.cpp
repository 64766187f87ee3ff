#include "dmusic/hooks.h"

namespace platform::dmusic {

Hooks& TheHooks() {
  static Hooks hooks;
  return hooks;
}

// The hooks run inside platform calls, so nothing they throw may leave:
// a hook that cannot run (out of memory) injects and records nothing.
HRESULT Injected(const char* call) {
  const Hooks& h = TheHooks();
  try {
    return h.fail ? h.fail(call) : S_OK;
  } catch (...) {
    return S_OK;
  }
}

HRESULT Recorded(const char* call, IUnknown* object, IUnknown* target, HRESULT result) {
  const Hooks& h = TheHooks();
  try {
    if (h.record) h.record(CallRecord{call, object, target, result});
  } catch (...) {
  }
  return result;
}

LiveCounts& Live() {
  static LiveCounts counts;
  return counts;
}

}  // namespace platform::dmusic
