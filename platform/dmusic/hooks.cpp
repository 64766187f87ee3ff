#include "dmusic/hooks.h"

namespace platform::dmusic {

Hooks& TheHooks() {
  static Hooks hooks;
  return hooks;
}

HRESULT Injected(const char* call) {
  const Hooks& h = TheHooks();
  return h.fail ? h.fail(call) : S_OK;
}

HRESULT Recorded(const char* call, IUnknown* object, IUnknown* target, HRESULT result) {
  const Hooks& h = TheHooks();
  if (h.record) h.record(CallRecord{call, object, target, result});
  return result;
}

LiveCounts& Live() {
  static LiveCounts counts;
  return counts;
}

}  // namespace platform::dmusic
