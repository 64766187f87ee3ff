/*
 * Keeps a mutex-guarded table of pending failures by call name, plus the last frame and device
 * list as function-local statics created on first use.
 */
#include "d3d8/test_hooks.h"

#include <map>
#include <mutex>

namespace platform::d3d8 {
namespace {

struct Injected {
  HRESULT result;
  int skip;
};

std::mutex& Lock() {
  static std::mutex m;
  return m;
}

std::map<std::string, Injected>& Table() {
  static std::map<std::string, Injected> t;
  return t;
}

}  // namespace

void InjectFailure(const std::string& call, HRESULT result, int skip) {
  std::lock_guard<std::mutex> g(Lock());
  // A second injection for the same call replaces the first, including its skip count.
  Table()[call] = {result, skip};
}

void ClearInjectedFailures() {
  std::lock_guard<std::mutex> g(Lock());
  Table().clear();
}

HRESULT TakeInjectedFailure(const char* call) {
  std::lock_guard<std::mutex> g(Lock());
  auto it = Table().find(call);
  if (it == Table().end()) return S_OK;
  // With skip 2, two calls succeed, the third fails and removes the entry, and the fourth
  // succeeds.
  if (it->second.skip > 0) {
    --it->second.skip;
    return S_OK;
  }
  HRESULT r = it->second.result;
  Table().erase(it);
  return r;
}

PresentedFrame& LastPresentedFrame() {
  static PresentedFrame f;
  return f;
}

std::vector<Device*>& LiveDevices() {
  static std::vector<Device*> d;
  return d;
}

}  // namespace platform::d3d8
