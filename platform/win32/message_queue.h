// The thread's message queue and the events of the window system waiting to
// become messages.
#pragma once

#include "backend/video.h"
#include "platform/win32.h"

namespace platform::win32 {

// Takes the window system's waiting events and turns them into messages
// (sent at once, or posted). Inside a modal loop only paints go through; the
// rest wait for the loop to end.
void PumpEvents();
// Adds an event as if the window system had reported it (the testing layer),
// or puts one back at the front of the waiting events.
void InjectEvent(const backend::Event& event, bool front = false);
// Takes the first waiting input event of a window (mouse, keys, its close or
// its loss of the focus), for a modal loop of its own.
bool TakePendingInput(uint32_t window, backend::Event* event);
bool IsInputEvent(const backend::Event& event);
// Sends WM_PAINT to every window that needs it (modal loops).
void SendPendingPaints();

// A modal loop is running (a message box, a dialog, a menu); `window` is the
// one window whose input still goes through, if any.
class ModalScope {
 public:
  explicit ModalScope(HWND window = nullptr);
  ~ModalScope();
  ModalScope(const ModalScope&) = delete;
  ModalScope& operator=(const ModalScope&) = delete;

 private:
  HWND previous_;
};
bool InModalLoop();

// A quit asked (Ctrl+C, SIGTERM) that has not been carried out yet: the
// modal loops end when they see it, and once none runs the program's windows
// are closed as the user would close them.
bool QuitPending();

// Forgets the posted messages of a destroyed window.
void DropMessagesFor(HWND hWnd);

// The number of the last message retrieved, for GetMessageTime.
void NoteMessageTime();

}  // namespace platform::win32
