// The window manager's records: classes, windows and the thread's message
// queue. Internal to the win32 family and the families built on it.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace platform::win32 {

struct WindowClass {
  std::string name;
  UINT style = 0;
  WNDPROC proc = nullptr;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
};

struct Menu;

struct Window {
  uint32_t magic = 0x57494E44;  // "WIND"
  HWND handle = nullptr;
  std::shared_ptr<WindowClass> cls;
  WNDPROC proc = nullptr;
  std::string title;
  DWORD style = 0;
  DWORD ex_style = 0;
  HWND parent = nullptr;          // child windows: the parent
  HWND owner = nullptr;           // owned top-level windows (dialogs): the owner
  int id = 0;                    // control id for children
  LONG_PTR user_data = 0;
  RECT window = {0, 0, 0, 0};    // screen coordinates
  bool destroyed = false;
  bool minimized = false;
  bool full_screen = false;
  bool invalid = false;          // needs WM_PAINT
  HMENU menu = nullptr;
  uint32_t backend_id = 0;       // 0 for child controls
  POINT min_track = {1, 1};
  std::vector<uint32_t> pixels;  // the whole window (menu bar, then client)
  int pixels_w = 0, pixels_h = 0;
  // Rows of the last frame presented that went straight into the backend's
  // frame image (none: 0): `pixels` holds them once CatchUpPixels has read
  // them back.
  int image_top = 0, image_rows = 0;
};

// The height of the menu bar drawn at the top of a window with a menu.
constexpr int kMenuBarHeight = 20;

Window* FindWindowRecord(HWND hWnd);        // live windows only
// The registered class of that name or atom; null if there is none.
std::shared_ptr<WindowClass> FindClass(LPCSTR name);
Window* FindAnyWindowRecord(HWND hWnd);     // destroyed ones too (their record stays)
Window* FindWindowByBackend(uint32_t id);
std::vector<Window*> AllWindows();          // live, in creation order

// Whether the window's menu bar is shown (a menu, a top-level window, not full screen).
bool HasMenuBar(const Window& w);
int MenuBarHeight(const Window& w);
// Client rectangle in screen coordinates.
RECT ClientScreenRect(const Window& w);
int ClientWidth(const Window& w);
int ClientHeight(const Window& w);

// Makes the window's pixel buffer match its size (new pixels take the class
// background).
void SizePixels(Window& w);
// Shows the window's pixels on the display (composing the menu bar).
void FlushPixels(Window& w);
// Brings `pixels` up to what the window shows, before they are read or
// drawn into (a presented frame may have gone to the display only).
void CatchUpPixels(Window& w);

// Calls the window procedure (nothing for a destroyed window).
LRESULT CallProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The window with the keyboard focus (the foreground window), or NULL.
HWND ForegroundWindow();
void SetForegroundRecord(HWND hWnd);

// Closes the program's visible top-level windows (not the owned ones) as the
// user's close box does (WM_SYSCOMMAND, SC_CLOSE).
void CloseProgramWindows();

// Where new bounds come from: the user's move or size (wrapped in the
// move/size loop), the program (passed on to the window system), or the
// window system itself (its answer to a request: nothing to pass on).
enum class BoundsFrom { kUser, kProgram, kWindowSystem };
// Applies a new size and position: updates the rectangles and pixels and
// sends the messages.
void ApplyBounds(Window& w, const RECT& bounds, BoundsFrom from);

}  // namespace platform::win32
