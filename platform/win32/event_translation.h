// One event of the window system turned into the messages the platform sends
// or posts for it.
#pragma once

#include "backend/video.h"

namespace platform::win32 {

void TranslateEvent(const backend::Event& event);

}  // namespace platform::win32
