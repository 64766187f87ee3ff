// One event of the window system turned into the messages the platform sends
// or posts for it.
#pragma once

#include "backend/video.h"

namespace platform::win32 {

void TranslateEvent(const backend::Event& event);

struct Window;
// An input event that the platform's own modal loop takes (the menus), so no
// message is posted for it: the key, button and cursor state still follow it,
// and are right once the loop ends.
void NoteInputState(Window& w, const backend::Event& event);

}  // namespace platform::win32
