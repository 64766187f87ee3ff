#include "win32/message_box_hook.h"

#include <cstdio>

namespace platform {
namespace {
MessageBoxHook g_hook = nullptr;
}

void SetMessageBoxHook(MessageBoxHook hook) { g_hook = hook; }

int DefaultMessageBoxAnswer(UINT type) {
  static const int kButtons[][3] = {
      {IDOK, IDOK, IDOK},              // MB_OK
      {IDOK, IDCANCEL, IDCANCEL},      // MB_OKCANCEL
      {IDABORT, IDRETRY, IDIGNORE},    // MB_ABORTRETRYIGNORE
      {IDYES, IDNO, IDCANCEL},         // MB_YESNOCANCEL
      {IDYES, IDNO, IDNO},             // MB_YESNO
      {IDRETRY, IDCANCEL, IDCANCEL},   // MB_RETRYCANCEL
  };
  UINT kind = type & MB_TYPEMASK;
  if (kind > 5) kind = 0;
  UINT def = (type & MB_DEFMASK) >> 8;
  if (def > 2) def = 0;
  return kButtons[kind][def];
}

}  // namespace platform

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  if (platform::g_hook) return platform::g_hook(owner, text ? text : "", caption ? caption : "", type);
  int answer = platform::DefaultMessageBoxAnswer(type);
  std::fprintf(stderr, "[%s] %s (answered %d)\n", caption ? caption : "Error", text ? text : "", answer);
  return answer;
}
