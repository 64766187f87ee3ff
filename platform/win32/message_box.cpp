// Message boxes: modal over the platform's windows (only paints reach them
// while a box is up), shown by the window system, or written to stderr and
// answered by the default button when it cannot show one (no display).
#include <cstdio>
#include <string>
#include <vector>

#include "backend/video.h"
#include "win32/message_box_hook.h"
#include "win32/message_queue.h"
#include "win32/window_state.h"

namespace platform::win32 {
namespace {

MessageBoxHook g_hook = nullptr;

// The buttons of each box type, left to right.
const int kButtons[][3] = {
    {IDOK, 0, 0},                     // MB_OK
    {IDOK, IDCANCEL, 0},              // MB_OKCANCEL
    {IDABORT, IDRETRY, IDIGNORE},     // MB_ABORTRETRYIGNORE
    {IDYES, IDNO, IDCANCEL},          // MB_YESNOCANCEL
    {IDYES, IDNO, 0},                 // MB_YESNO
    {IDRETRY, IDCANCEL, 0},           // MB_RETRYCANCEL
};

const char* ButtonText(int id) {
  switch (id) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDABORT: return "Abort";
    case IDRETRY: return "Retry";
    case IDIGNORE: return "Ignore";
    case IDYES: return "Yes";
    case IDNO: return "No";
    default: return "?";
  }
}

UINT Kind(UINT type) {
  UINT kind = type & MB_TYPEMASK;
  return kind > 5 ? 0 : kind;
}

int ShowOnDisplay(HWND owner, const char* text, const char* caption, UINT type) {
  UINT kind = Kind(type);
  int def = DefaultMessageBoxAnswer(type);
  std::vector<backend::MessageBoxButton> buttons;
  for (int id : kButtons[kind])
    if (id)
      buttons.push_back({id, ButtonText(id), id == def,
                         id == IDCANCEL || (id == IDNO && kind == 4) || (kind == 0 && id == IDOK)});
  backend::MessageBoxIcon icon = backend::MessageBoxIcon::kNone;
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND: icon = backend::MessageBoxIcon::kError; break;
    case MB_ICONQUESTION: icon = backend::MessageBoxIcon::kQuestion; break;
    case MB_ICONEXCLAMATION: icon = backend::MessageBoxIcon::kWarning; break;
    case MB_ICONASTERISK: icon = backend::MessageBoxIcon::kInformation; break;
    default: break;
  }
  Window* w = FindWindowRecord(owner);
  return backend::GetVideo().ShowMessageBox(w ? w->backend_id : 0, caption, text, icon, buttons);
}

}  // namespace

void SetMessageBoxHook(MessageBoxHook hook) { g_hook = hook; }

int DefaultMessageBoxAnswer(UINT type) {
  UINT kind = Kind(type);
  UINT def = (type & MB_DEFMASK) >> 8;
  if (def > 2 || !kButtons[kind][def]) def = 0;
  return kButtons[kind][def];
}

}  // namespace platform::win32

int WINAPI MessageBoxA(HWND owner, LPCSTR lpText, LPCSTR lpCaption, UINT type) {
  const char* text = lpText ? lpText : "";
  const char* caption = lpCaption ? lpCaption : "Error";
  int answer;
  {
    platform::win32::ModalScope modal;
    if (platform::win32::g_hook) {
      answer = platform::win32::g_hook(owner, text, caption, type);
    } else {
      answer = platform::win32::ShowOnDisplay(owner, text, caption, type);
      if (answer <= 0) {
        answer = platform::win32::DefaultMessageBoxAnswer(type);
        std::fprintf(stderr, "[%s] %s (answered %d)\n", caption, text, answer);
      }
    }
    // Whatever arrived while the box was up: paints go through, the rest
    // waits for the box to go.
    platform::win32::PumpEvents();
    platform::win32::SendPendingPaints();
  }
  return answer;
}
