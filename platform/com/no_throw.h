// Keeps C++ exceptions inside a platform call, which its callers (written for
// a platform without them) could never catch: a body that runs out of memory
// answers E_OUTOFMEMORY, any other exception E_FAIL. A guarded body is written
// so that what it changed before the throw is undone by its own destructors
// or left consistent.
#pragma once

#include <new>

#include "platform/com.h"

namespace platform::com {

template <class Body>
HRESULT NoThrow(Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
}

}  // namespace platform::com
