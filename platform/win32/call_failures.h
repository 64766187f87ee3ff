// Platform calls made to fail on purpose: the testing layer names a call and
// the code it should give, so that the failure paths of the system's code run.
#pragma once

#include <string>

namespace platform::win32 {

// The calls named `call` fail with `code`, `count` times after `skip`
// successful calls (count -1: every call from then on).
void FailCall(const std::string& call, long code, int skip, int count);
void ClearCallFailures();

// True, with the code to give, when this call of `call` is to fail.
bool InjectedFailure(const char* call, long* code);

}  // namespace platform::win32
