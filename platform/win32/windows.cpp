// Windows: creation, destruction, styles, rectangles and showing. Each
// top-level window is a backend window whose pixels hold the menu bar and
// then the client area; the frame has no width.
#include <algorithm>
#include <cstring>

#include "backend/video.h"
#include "win32/debug_output.h"
#include "win32/gdi_state.h"
#include "win32/input_state.h"
#include "win32/menu_state.h"
#include "win32/message_queue.h"
#include "win32/resource_state.h"
#include "win32/window_state.h"

namespace platform::win32 {
namespace {

// Keyed by handle value, and handles only grow, so walking the map gives creation order. Entries
// are not erased when a window is destroyed: a Window pointer or reference held across a call to a
// window procedure still points at a record, and only its destroyed flag has to be checked again.
std::map<uintptr_t, std::unique_ptr<Window>>& Windows() {
  static std::map<uintptr_t, std::unique_ptr<Window>> windows;
  return windows;
}

uintptr_t g_next_handle = 0x10000;
HWND g_foreground = nullptr;

// A minimized window reports a size of 0. Otherwise the width is in the low word and the height in
// the high one: 640 x 480 is sent as 0x01E00280.
void SendSize(Window& w) {
  CallProc(w.handle, WM_SIZE, w.minimized ? SIZE_MINIMIZED : SIZE_RESTORED,
           w.minimized ? 0 : MAKELPARAM(ClientWidth(w), ClientHeight(w)));
}

void SendMove(Window& w) {
  RECT c = ClientScreenRect(w);
  CallProc(w.handle, WM_MOVE, 0, MAKELPARAM(c.left, c.top));
}

// Does nothing when the window is already in the wanted state, so WM_SHOWWINDOW goes out only on a
// change. The style bit is set before the message and before FlushPixels, which skips windows
// without it.
void ShowRecord(Window& w, bool show) {
  bool visible = w.style & WS_VISIBLE;
  if (show == visible) return;
  if (show)
    w.style |= WS_VISIBLE;
  else
    w.style &= ~WS_VISIBLE;
  CallProc(w.handle, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
  // The procedure may have destroyed the window while handling the message. Its record remains, so
  // reading the handle is still valid.
  if (!FindWindowRecord(w.handle)) return;
  if (w.backend_id) backend::GetVideo().Show(w.backend_id, show);
  if (show) {
    w.invalid = true;
    FlushPixels(w);
    // A shown window asks for the focus; the window manager may give it later.
    if (w.backend_id && !w.parent && backend::GetVideo().Raise(w.backend_id)) SetForegroundRecord(w.handle);
  } else if (g_foreground == w.handle) {
    SetForegroundRecord(nullptr);
  }
}

void ApplyDecoration(Window& w) {
  if (!w.backend_id) return;
  // WS_CAPTION is two bits, one of them WS_BORDER. Comparing with the whole mask keeps a window
  // that has only the border from being given a title bar.
  bool bordered = (w.style & WS_CAPTION) == WS_CAPTION;
  backend::GetVideo().SetDecorated(w.backend_id, bordered, (w.style & WS_THICKFRAME) != 0);
}

}  // namespace

Window* FindAnyWindowRecord(HWND hWnd) {
  auto it = Windows().find(reinterpret_cast<uintptr_t>(hWnd));
  return it == Windows().end() ? nullptr : it->second.get();
}

Window* FindWindowRecord(HWND hWnd) {
  Window* w = FindAnyWindowRecord(hWnd);
  return w && !w->destroyed ? w : nullptr;
}

Window* FindWindowByBackend(uint32_t id) {
  // Zero is what child controls and windows still being created hold, so it can identify none of
  // them.
  if (!id) return nullptr;
  for (auto& [h, w] : Windows())
    if (!w->destroyed && w->backend_id == id) return w.get();
  return nullptr;
}

// The list is a snapshot: callers may destroy windows while walking it, and the pointers still
// lead to records, though perhaps to destroyed ones.
std::vector<Window*> AllWindows() {
  std::vector<Window*> all;
  for (auto& [h, w] : Windows())
    if (!w->destroyed) all.push_back(w.get());
  return all;
}

bool HasMenuBar(const Window& w) {
  // IsMenu is asked each time because the program can destroy a menu whose handle the window still
  // holds. Since the result depends on full_screen and the menu, changing either also changes the
  // client height.
  return w.menu && !w.parent && !w.full_screen && !(w.style & WS_CHILD) && IsMenu(w.menu);
}

int MenuBarHeight(const Window& w) { return HasMenuBar(w) ? kMenuBarHeight : 0; }

RECT ClientScreenRect(const Window& w) {
  RECT r = w.window;
  r.top += MenuBarHeight(w);
  // A window shorter than its bar gets an empty client area, not a negative one: with a height of
  // 12 and a bar of 20, the bottom is moved down to the top.
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

int ClientWidth(const Window& w) { return std::max<LONG>(0, w.window.right - w.window.left); }

int ClientHeight(const Window& w) {
  RECT c = ClientScreenRect(w);
  return std::max<LONG>(0, c.bottom - c.top);
}

void SizePixels(Window& w) {
  int pw = std::max<LONG>(0, w.window.right - w.window.left);
  int ph = std::max<LONG>(0, w.window.bottom - w.window.top);
  if (pw == w.pixels_w && ph == w.pixels_h) return;
  // The pending rows are placed by the old width and height, so they have to be read back before
  // the buffer is replaced.
  CatchUpPixels(w);
  // Starts as all background, then the part common to both sizes is copied from the top left
  // corner. Going from 640 x 480 to 800 x 400 keeps 640 x 400 and leaves the 160 new columns in
  // the background colour.
  std::vector<uint32_t> fresh(static_cast<size_t>(pw) * ph, BrushPixel(w.cls->background));
  for (int y = 0; y < std::min(ph, w.pixels_h); ++y)
    std::memcpy(&fresh[static_cast<size_t>(y) * pw], &w.pixels[static_cast<size_t>(y) * w.pixels_w],
                sizeof(uint32_t) * std::min(pw, w.pixels_w));
  w.pixels.swap(fresh);
  w.pixels_w = pw;
  w.pixels_h = ph;
}

void FlushPixels(Window& w) {
  if (!w.backend_id || !(w.style & WS_VISIBLE) || w.pixels.empty()) return;
  // First the newest frame is fetched, then the bar is drawn over the top rows, and only then is
  // the result complete enough to present.
  CatchUpPixels(w);
  if (HasMenuBar(w)) PaintMenuBar(w);
  backend::GetVideo().Present(w.backend_id, w.pixels.data(), w.pixels_w, w.pixels_h);
}

LRESULT CallProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = FindWindowRecord(hWnd);
  // Returns 0 without a call for a destroyed window, so a message handler that destroys its window
  // cuts off the messages that follow. A caller cannot tell this 0 from one the procedure
  // returned.
  if (!w || !w->proc) return 0;
  return w->proc(hWnd, msg, wParam, lParam);
}

// The stored handle may belong to a window destroyed since, hence the lookup.
HWND ForegroundWindow() { return FindWindowRecord(g_foreground) ? g_foreground : nullptr; }

void SetForegroundRecord(HWND hWnd) {
  if (hWnd == g_foreground) return;
  HWND old = g_foreground;
  // Set before any message is sent: a handler that asks for the foreground window sees the new
  // one, and a nested call for the same window returns at once.
  g_foreground = hWnd;
  if (FindWindowRecord(old)) {
    CallProc(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(hWnd));
    CallProc(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hWnd), 0);
    // WM_ACTIVATEAPP is sent only when the focus leaves the program or enters it, that is, when
    // one side is null. Going from one of its windows to another sends just the activate and focus
    // messages.
    if (!hWnd) CallProc(old, WM_ACTIVATEAPP, FALSE, 0);
  }
  ForegroundChanged(old, hWnd);
  // Looked up only now, because the old window's handlers may have destroyed the new one.
  if (FindWindowRecord(hWnd)) {
    if (!old) CallProc(hWnd, WM_ACTIVATEAPP, TRUE, 0);
    CallProc(hWnd, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(old));
    CallProc(hWnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  }
}

void CloseProgramWindows() {
  for (Window* w : AllWindows()) {
    HWND h = w->handle;
    // Liveness is checked again for each window, since closing an earlier one may have destroyed
    // later ones in the list.
    if (!w->parent && !w->owner && (w->style & WS_VISIBLE) && FindWindowRecord(h)) CallProc(h, WM_SYSCOMMAND, SC_CLOSE, 0);
  }
}

void ApplyBounds(Window& w, const RECT& requested, BoundsFrom from) {
  HWND h = w.handle;
  const bool user = from == BoundsFrom::kUser;
  RECT bounds = requested;
  // Both differences are taken before any message goes out and before w.window is overwritten;
  // they decide which messages follow.
  bool sized = bounds.right - bounds.left != w.window.right - w.window.left ||
               bounds.bottom - bounds.top != w.window.bottom - w.window.top;
  bool moved = bounds.left != w.window.left || bounds.top != w.window.top;
  if (!sized && !moved) return;
  if (user) CallProc(h, WM_ENTERSIZEMOVE, 0, 0);
  if (!FindWindowRecord(h)) return;
  // Only a user's resize of a top-level window is held to the minimum size. Bounds from the
  // program or the window system are taken as they come.
  if (sized && user && !w.parent) {
    MINMAXINFO info = {};
    info.ptMinTrackSize = {1, 1};
    info.ptMaxTrackSize = {16384, 16384};
    CallProc(h, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    if (!FindWindowRecord(h)) return;
    w.min_track = info.ptMinTrackSize;
    if (w.backend_id) backend::GetVideo().SetMinimumSize(w.backend_id, w.min_track.x, w.min_track.y);
    bool clamped = false;
    // The left and top edges stay and the far edge moves: with a minimum width of 320, bounds from
    // 100 to 400 become 100 to 420.
    if (bounds.right - bounds.left < w.min_track.x) {
      bounds.right = bounds.left + w.min_track.x;
      clamped = true;
    }
    if (bounds.bottom - bounds.top < w.min_track.y) {
      bounds.bottom = bounds.top + w.min_track.y;
      clamped = true;
    }
    // A user's bounds are otherwise not passed on, so without this the window system would keep
    // the size that was too small.
    if (clamped && w.backend_id)
      backend::GetVideo().SetBounds(w.backend_id, bounds.left, bounds.top,
                                    bounds.right - bounds.left, bounds.bottom - bounds.top);
  }
  // Must precede SizePixels and the messages, which all work from the stored rectangle.
  w.window = bounds;
  if (from == BoundsFrom::kProgram && w.backend_id && !w.full_screen)
    backend::GetVideo().SetBounds(w.backend_id, bounds.left, bounds.top,
                                  bounds.right - bounds.left, bounds.bottom - bounds.top);
  if (sized) {
    SizePixels(w);
    w.invalid = true;
    // A minimized window still gets its buffer resized, but WM_SIZE waits until ShowWindow
    // restores it.
    if (!w.minimized) SendSize(w);
  }
  if (!FindWindowRecord(h)) return;
  if (moved) SendMove(w);
  if (!FindWindowRecord(h)) return;
  // Presented after WM_SIZE and WM_MOVE, so that whatever their handlers drew is included.
  if (sized) FlushPixels(w);
  if (user) CallProc(h, WM_EXITSIZEMOVE, 0, 0);
}

void SetWindowFullScreenRecord(Window& w, bool full) {
  if (w.full_screen == full || !w.backend_id) return;
  // Full screen gives the bar's rows to the client area. If the buffer keeps its size and address,
  // PaintMenuBar would take the bar as still painted on return and skip it.
  ForgetPaintedBar(w);
  static std::map<HWND, RECT> saved;
  if (full) {
    saved[w.handle] = w.window;
    // Set before the sizes are worked out, so that the bar's height is already 0 when WM_SIZE
    // reports the client area.
    w.full_screen = true;
    backend::GetVideo().SetFullScreen(w.backend_id, true);
    // The window is as large as the window system has made it so far (all
    // of the desktop, or its old size where no window manager answers); a
    // later answer comes as a resize.
    int width = 0, height = 0;
    backend::GetVideo().WindowSize(w.backend_id, &width, &height);
    w.window = {0, 0, width, height};
    SizePixels(w);
    w.invalid = true;
    SendSize(w);
  } else {
    // Cleared first, because ApplyBounds passes bounds to the window system only for a window that
    // is not full screen.
    w.full_screen = false;
    backend::GetVideo().SetFullScreen(w.backend_id, false);
    RECT r = saved.count(w.handle) ? saved[w.handle] : w.window;
    // An empty rectangle makes ApplyBounds see a change even if the saved bounds equal the
    // full-screen ones. It would otherwise return early, and the client area, now shorter by the
    // bar, would go unreported.
    w.window = {0, 0, 0, 0};
    ApplyBounds(w, r, BoundsFrom::kProgram);
  }
}

}  // namespace platform::win32

using namespace platform::win32;

HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                            int y, int width, int height, HWND parent, HMENU menu,
                            HINSTANCE instance, LPVOID param) {
  auto cls = FindClass(className);
  if (!cls) {
    DebugLine("CreateWindowExA: no window class \"%s\"",
              className && !IS_INTRESOURCE(className) ? className : "?");
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  if (parent && !FindWindowRecord(parent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  bool child = (style & WS_CHILD) != 0;
  auto owned = std::make_unique<Window>();
  Window& w = *owned;
  w.handle = reinterpret_cast<HWND>(g_next_handle);
  g_next_handle += 4;
  w.cls = cls;
  w.proc = cls->proc;
  w.title = windowName ? windowName : "";
  // Visibility is held back until the end, where ShowRecord can see it change and send
  // WM_SHOWWINDOW. Until then FlushPixels also leaves the window alone.
  w.style = style & ~WS_VISIBLE;
  w.ex_style = exStyle;
  if (child)
    w.parent = parent;
  else
    w.owner = parent;
  // The menu argument has two meanings: for a child it is the control's id, for other windows a
  // menu handle or the number of a menu resource to load.
  if (child) {
    w.id = static_cast<int>(reinterpret_cast<uintptr_t>(menu));
  } else if (menu) {
    w.menu = IS_INTRESOURCE(menu) ? LoadMenuA(instance, reinterpret_cast<LPCSTR>(menu)) : menu;
  }
  // A default width replaces the height too, whatever was passed for it; likewise a default x
  // replaces y.
  if (width == CW_USEDEFAULT) {
    width = 640;
    height = 480;
  }
  if (x == CW_USEDEFAULT) {
    x = child ? 0 : 100;
    y = child ? 0 : 100;
  }
  if (child) {
    Window* p = FindWindowRecord(parent);
    RECT pc = ClientScreenRect(*p);
    // A child's position arrives relative to the parent's client area and is stored in screen
    // coordinates. With that area at (100, 120), a child at (10, 5) is stored at (110, 125).
    x += pc.left;
    y += pc.top;
  }
  w.window = {x, y, x + std::max(0, width), y + std::max(0, height)};
  HWND h = w.handle;
  // The record has to be in the map before the first message, as CallProc finds the procedure
  // through it. The move hands over ownership without moving the Window, so w stays valid.
  Windows()[reinterpret_cast<uintptr_t>(h)] = std::move(owned);

  // Filled by position: the structure has height before width and y before x.
  CREATESTRUCTA cs = {param, instance, menu, parent, height, width, y, x,
                      static_cast<LONG>(style), windowName, className, exStyle};
  if (!child) {
    // Asked before WM_NCCREATE, so the procedure must cope with this message arriving first. The
    // defaults stand if it leaves the structure alone; the minimum is kept until the backend
    // window exists.
    MINMAXINFO info = {};
    info.ptMinTrackSize = {1, 1};
    info.ptMaxTrackSize = {16384, 16384};
    CallProc(h, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    w.min_track = info.ptMinTrackSize;
  }
  // Refusal is 0 from WM_NCCREATE or -1 from WM_CREATE, and WM_CREATE is not sent after the first.
  // A window destroyed by its own handler during WM_NCCREATE yields 0 for WM_CREATE and is caught
  // by the lookup below.
  if (!CallProc(h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) ||
      CallProc(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(h);
    DebugLine("CreateWindowExA: the window procedure refused the window");
    return nullptr;
  }
  if (!FindWindowRecord(h)) return nullptr;
  if (!child) {
    // Made only after WM_CREATE has been accepted, so backend_id is 0 while that message is
    // handled. The backend is asked for at least 1 x 1, though the record may hold an empty size.
    w.backend_id = platform::backend::GetVideo().CreateWindow(w.title, x, y, std::max(1, width), std::max(1, height));
    if (!w.backend_id) {
      DebugLine("CreateWindowExA: the window system could not make a window");
      DestroyWindow(h);
      return nullptr;
    }
    platform::backend::GetVideo().SetMinimumSize(w.backend_id, w.min_track.x, w.min_track.y);
    if (Window* owner = FindWindowRecord(w.owner); owner && owner->backend_id)
      platform::backend::GetVideo().SetOwner(w.backend_id, owner->backend_id);
    ApplyDecoration(w);
    if (const IconImage* icon = FindIconImage(cls->icon))
      platform::backend::GetVideo().SetIcon(w.backend_id, icon->argb, icon->width, icon->height);
  }
  SizePixels(w);
  SendSize(w);
  if (!FindWindowRecord(h)) return nullptr;
  SendMove(w);
  if (!FindWindowRecord(h)) return nullptr;
  // Tests the argument, because the record's style had the visible bit removed above.
  if (style & WS_VISIBLE) ShowRecord(w, true);
  return FindWindowRecord(h) ? h : nullptr;
}

BOOL WINAPI DestroyWindow(HWND hWnd) {
  Window* w = FindWindowRecord(hWnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (w->magic != 0x57494E44) return FALSE;
  // The window hears WM_DESTROY while it and its children are still live; the children and owned
  // windows go next, and WM_NCDESTROY comes last.
  CallProc(hWnd, WM_DESTROY, 0, 0);
  for (Window* c : AllWindows())
    if (c->parent == hWnd || c->owner == hWnd) DestroyWindow(c->handle);
  CallProc(hWnd, WM_NCDESTROY, 0, 0);
  // A handler may have called DestroyWindow on this window itself. The lookup that includes
  // destroyed records then finds the work done, and nothing is released twice.
  w = FindAnyWindowRecord(hWnd);
  if (w->destroyed) return TRUE;
  // From here CallProc ignores the window, so the focus change below sends it no messages.
  w->destroyed = true;
  bool had_focus = g_foreground == hWnd;
  // The window owns its menu, which is destroyed with it unless the program has already done so.
  if (w->menu && IsMenu(w->menu)) DestroyMenu(w->menu);
  w->menu = nullptr;
  uint32_t next = w->backend_id ? platform::backend::GetVideo().DestroyWindow(w->backend_id) : 0;
  w->backend_id = 0;
  // The window manager hands the focus on (a dialog's to its owner), at once
  // or in a later report.
  if (had_focus) {
    Window* n = FindWindowByBackend(next);
    SetForegroundRecord(n ? n->handle : nullptr);
  }
  // The record stays in the map for good, so its largest part, the pixels, is given back here.
  w->pixels.clear();
  w->pixels.shrink_to_fit();
  DropMessagesFor(hWnd);
  return TRUE;
}

BOOL WINAPI IsWindow(HWND hWnd) { return FindWindowRecord(hWnd) ? TRUE : FALSE; }

BOOL WINAPI ShowWindow(HWND hWnd, int cmdShow) {
  Window* w = FindWindowRecord(hWnd);
  if (!w) return FALSE;
  // The result tells whether the window was visible before the call, not whether the call worked.
  BOOL was_visible = (w->style & WS_VISIBLE) ? TRUE : FALSE;
  switch (cmdShow) {
    case SW_HIDE: ShowRecord(*w, false); break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
      // A hidden window is first shown, then minimized. Showing runs the window's handlers, which
      // is why it is looked up again before its state changes.
      ShowRecord(*w, true);
      if (FindWindowRecord(hWnd) && !w->minimized) {
        // Set before SendSize, which reads the flag to choose SIZE_MINIMIZED.
        w->minimized = true;
        if (w->backend_id) platform::backend::GetVideo().Minimize(w->backend_id);
        SendSize(*w);
      }
      break;
    default:
      ShowRecord(*w, true);
      // Only these three commands bring a minimized window back; SW_SHOW, for one, makes it
      // visible and leaves it minimized.
      if (FindWindowRecord(hWnd) && w->minimized &&
          (cmdShow == SW_RESTORE || cmdShow == SW_SHOWNORMAL || cmdShow == SW_SHOWMAXIMIZED)) {
        w->minimized = false;
        if (w->backend_id) platform::backend::GetVideo().Restore(w->backend_id);
        w->invalid = true;
        SendSize(*w);
      }
      break;
  }
  return was_visible;
}

BOOL WINAPI UpdateWindow(HWND hWnd) {
  Window* w = FindWindowRecord(hWnd);
  if (!w) return FALSE;
  // Calls the procedure directly, not through the message queue. The flag is not cleared here:
  // that is left to BeginPaint or ValidateRect in the handler.
  if (w->invalid && (w->style & WS_VISIBLE)) CallProc(hWnd, WM_PAINT, 0, 0);
  return TRUE;
}

BOOL WINAPI IsWindowVisible(HWND hWnd) {
  Window* w = FindWindowRecord(hWnd);
  return w && (w->style & WS_VISIBLE) ? TRUE : FALSE;
}

BOOL WINAPI IsIconic(HWND hWnd) {
  Window* w = FindWindowRecord(hWnd);
  return w && w->minimized ? TRUE : FALSE;
}

BOOL WINAPI IsZoomed(HWND) { return FALSE; }

LONG WINAPI GetWindowLongA(HWND hWnd, int index) {
  Window* w = FindWindowRecord(hWnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  switch (index) {
    // The minimized state lives in its own flag and is merged into the style only when asked for;
    // SetWindowLongA strips the bit again.
    case GWL_STYLE: return static_cast<LONG>(w->style | (w->minimized ? WS_MINIMIZE : 0));
    case GWL_EXSTYLE: return static_cast<LONG>(w->ex_style);
    case GWL_ID: return w->id;
    case GWL_USERDATA: return static_cast<LONG>(w->user_data);
    case GWL_HINSTANCE: return static_cast<LONG>(reinterpret_cast<uintptr_t>(w->cls->instance));
    default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
  }
}

LONG WINAPI SetWindowLongA(HWND hWnd, int index, LONG value) {
  Window* w = FindWindowRecord(hWnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  LONG old = GetWindowLongA(hWnd, index);
  switch (index) {
    case GWL_STYLE: {
      DWORD style = static_cast<DWORD>(value) & ~WS_MINIMIZE;
      bool show = style & WS_VISIBLE;
      // Takes the new bits but keeps the old visibility, so that ShowRecord sees a difference and
      // does the showing or hiding with its messages.
      w->style = (style & ~WS_VISIBLE) | (w->style & WS_VISIBLE);
      ApplyDecoration(*w);
      ShowRecord(*w, show);
      break;
    }
    case GWL_EXSTYLE: w->ex_style = static_cast<DWORD>(value); break;
    case GWL_ID: w->id = value; break;
    case GWL_USERDATA: w->user_data = value; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
  }
  return old;
}

DWORD WINAPI GetClassLongA(HWND hWnd, int index) {
  Window* w = FindWindowRecord(hWnd);
  if (!w) return 0;
  switch (index) {
    case GCL_HCURSOR: return static_cast<DWORD>(reinterpret_cast<uintptr_t>(w->cls->cursor));
    case GCL_HICON: return static_cast<DWORD>(reinterpret_cast<uintptr_t>(w->cls->icon));
    case GCL_HBRBACKGROUND:
      return static_cast<DWORD>(reinterpret_cast<uintptr_t>(w->cls->background));
    case GCL_STYLE: return w->cls->style;
    default: return 0;
  }
}

BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT rect) {
  Window* w = FindWindowRecord(hWnd);
  if (!w || !rect) return FALSE;
  *rect = w->window;
  return TRUE;
}

BOOL WINAPI GetClientRect(HWND hWnd, LPRECT rect) {
  Window* w = FindWindowRecord(hWnd);
  if (!w || !rect) return FALSE;
  *rect = {0, 0, ClientWidth(*w), ClientHeight(*w)};
  return TRUE;
}

BOOL WINAPI AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) {
  return AdjustWindowRectEx(rect, style, menu, 0);
}

BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD) {
  if (!rect) return FALSE;
  // The frame has no width, so the bar is the only addition: a client area of {0, 0, 640, 480}
  // with a menu becomes {0, -20, 640, 480}, 500 rows high.
  if (menu && !(style & WS_CHILD)) {
    // A rectangle whose top cannot move up by the bar stays as it is.
    if (rect->top < INT32_MIN + kMenuBarHeight) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    rect->top -= kMenuBarHeight;
  }
  return TRUE;
}

BOOL WINAPI SetWindowPos(HWND hWnd, HWND, int x, int y, int cx, int cy, UINT flags) {
  Window* w = FindWindowRecord(hWnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Hiding comes before the move and showing after it, so the window is not seen changing place in
  // either case.
  if (flags & SWP_HIDEWINDOW) ShowRecord(*w, false);
  if (!FindWindowRecord(hWnd)) return FALSE;
  // A full-screen window keeps its bounds, and the call still succeeds. With both flags set there
  // is nothing to apply.
  if (!w->full_screen && (flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE)) {
    RECT r = w->window;
    if (!(flags & SWP_NOMOVE)) {
      if (w->parent) {
        RECT pc = ClientScreenRect(*FindWindowRecord(w->parent));
        x += pc.left;
        y += pc.top;
      }
      // Moves all four edges together, which keeps the size when SWP_NOSIZE is given.
      OffsetRect(&r, x - r.left, y - r.top);
    }
    if (!(flags & SWP_NOSIZE)) {
      r.right = r.left + std::max(0, cx);
      r.bottom = r.top + std::max(0, cy);
    }
    ApplyBounds(*w, r, BoundsFrom::kProgram);
  }
  if (!FindWindowRecord(hWnd)) return FALSE;
  if (flags & SWP_SHOWWINDOW) ShowRecord(*w, true);
  return TRUE;
}

BOOL WINAPI MoveWindow(HWND hWnd, int x, int y, int width, int height, BOOL) {
  return SetWindowPos(hWnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL WINAPI SetWindowTextA(HWND hWnd, LPCSTR text) {
  Window* w = FindWindowRecord(hWnd);
  if (!w) return FALSE;
  w->title = text ? text : "";
  if (w->backend_id) platform::backend::GetVideo().SetTitle(w->backend_id, w->title);
  return TRUE;
}

int WINAPI GetWindowTextA(HWND hWnd, LPSTR text, int maxCount) {
  Window* w = FindWindowRecord(hWnd);
  if (!w || !text || maxCount <= 0) return 0;
  // Cuts the title to maxCount - 1 characters plus the ending zero, and the length returned is
  // that of the cut text: "Options" with a maxCount of 4 gives "Opt" and 3.
  lstrcpynA(text, w->title.c_str(), maxCount);
  return lstrlenA(text);
}

BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT point) {
  Window* w = FindWindowRecord(hWnd);
  if (!w || !point) return FALSE;
  // The client origin lies below the menu bar: for a window at (100, 100) with a bar, client point
  // (0, 0) is screen point (100, 120).
  RECT c = ClientScreenRect(*w);
  point->x += c.left;
  point->y += c.top;
  return TRUE;
}

BOOL WINAPI ScreenToClient(HWND hWnd, LPPOINT point) {
  Window* w = FindWindowRecord(hWnd);
  if (!w || !point) return FALSE;
  RECT c = ClientScreenRect(*w);
  point->x -= c.left;
  point->y -= c.top;
  return TRUE;
}

HWND WINAPI GetForegroundWindow() { return ForegroundWindow(); }

BOOL WINAPI SetForegroundWindow(HWND hWnd) {
  Window* w = FindWindowRecord(hWnd);
  if (!w) return FALSE;
  // The record changes only if the backend reports the window raised; TRUE is returned for any
  // live window either way.
  if (w->backend_id && platform::backend::GetVideo().Raise(w->backend_id)) SetForegroundRecord(hWnd);
  return TRUE;
}

HWND WINAPI GetActiveWindow() { return ForegroundWindow(); }
HWND WINAPI GetFocus() { return FocusWindow(); }
HWND WINAPI SetFocus(HWND hWnd) { return SetFocusWindow(hWnd); }

HWND WINAPI GetParent(HWND hWnd) {
  Window* w = FindWindowRecord(hWnd);
  if (!w) return nullptr;
  // A child's parent comes first. An owner is returned only while it is live, as the stored handle
  // can outlast it.
  return w->parent ? w->parent : FindWindowRecord(w->owner) ? w->owner : nullptr;
}

BOOL WINAPI EnableWindow(HWND hWnd, BOOL enable) {
  Window* w = FindWindowRecord(hWnd);
  if (!w) return FALSE;
  // Taken before the change: the result is nonzero if the window was disabled until now, not if
  // the call succeeded.
  BOOL was_disabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
  if (enable)
    w->style &= ~WS_DISABLED;
  else
    w->style |= WS_DISABLED;
  return was_disabled;
}

BOOL WINAPI IsWindowEnabled(HWND hWnd) {
  Window* w = FindWindowRecord(hWnd);
  return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

int WINAPI GetSystemMetrics(int index) {
  platform::backend::DisplayMode desk;
  platform::backend::GetVideo().DesktopMode(&desk);
  switch (index) {
    case SM_CXSCREEN: return desk.width;
    case SM_CYSCREEN: return desk.height;
    case SM_CYMENU: return kMenuBarHeight;
    // An index not handled here yields 0 and sets no error.
    default: return 0;
  }
}
