/*
 * Keeps failure plans by call name: FailCall sets one, and InjectedFailure consults it and counts
 * it down each time the named call asks. A mutex guards the map, while an atomic flag mirrors
 * whether it holds plans, so a call can skip the lock when there are none.
 */
#include "win32/call_failures.h"

#include <atomic>
#include <map>
#include <mutex>

namespace platform::win32 {
namespace {

struct Plan {
  long code;
  int skip;
  int count;
};

struct Failures {
  std::mutex lock;
  std::map<std::string, Plan> plans;
  std::atomic<bool> any{false};  // the fast path of every call when nothing is planned
};

Failures& State() {
  static Failures* failures = new Failures;  // the audio thread may ask during exit
  return *failures;
}

}  // namespace

void FailCall(const std::string& call, long code, int skip, int count) {
  Failures& f = State();
  std::lock_guard<std::mutex> hold(f.lock);
  if (count == 0)
    f.plans.erase(call);
  else
    f.plans[call] = Plan{code, skip < 0 ? 0 : skip, count};
  f.any = !f.plans.empty();
}

void ClearCallFailures() {
  Failures& f = State();
  std::lock_guard<std::mutex> hold(f.lock);
  f.plans.clear();
  f.any = false;
}

bool InjectedFailure(const char* call, long* code) {
  Failures& f = State();
  if (!f.any.load(std::memory_order_relaxed)) return false;
  std::lock_guard<std::mutex> hold(f.lock);
  auto it = f.plans.find(call);
  if (it == f.plans.end()) return false;
  Plan& plan = it->second;
  if (plan.skip > 0) {
    --plan.skip;
    return false;
  }
  *code = plan.code;
  // Only a positive count runs down; a negative one lasts until cleared. With skip 1 and count 2,
  // the first call passes, the next two fail and the fourth passes. The code is read first because
  // erasing ends the life of plan.
  if (plan.count > 0 && --plan.count == 0) f.plans.erase(it);
  f.any = !f.plans.empty();
  return true;
}

}  // namespace platform::win32
