// Whether the calling thread has started COM (CoInitialize not yet matched by
// as many CoUninitialize calls).
#pragma once

#include "platform/com.h"

namespace platform::com {

bool ThreadHasCom();

}  // namespace platform::com
