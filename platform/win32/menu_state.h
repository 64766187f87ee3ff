// Menus: items with their commands and submenus, the menu bar drawn at the top
// of a window and the modal tracking of the bar and of popups.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "win32/window_state.h"

namespace platform::win32 {

struct MenuItem {
  UINT flags = 0;  // MF_POPUP, MF_SEPARATOR, MF_GRAYED, MF_CHECKED
  UINT id = 0;
  std::string text;
  HMENU submenu = nullptr;
};

struct Menu {
  bool popup = false;
  std::vector<MenuItem> items;
};

Menu* FindMenu(HMENU menu);
bool IsMenu(HMENU menu);
// Whether `id` is an enabled command somewhere in the menu tree.
bool MenuHasCommand(HMENU menu, UINT id);

// Draws the window's menu bar into the top rows of its pixels.
void PaintMenuBar(Window& w);
// The bar's rows were drawn over (in full screen they are the client's): the
// next PaintMenuBar draws the bar again.
void ForgetPaintedBar(Window& w);
// The user pressed the mouse on the menu bar at window x: tracks the bar
// where the window's UI screen takes input.
void TrackMenuBar(Window& w, int x);
// Alt and a letter: opens the bar's menu with that mnemonic, its first item
// lit, where the window's UI screen takes input.
void TrackMenuBarByKey(Window& w, char letter);

// Runs a menu loop that ends with `command` (0: cancelled): WM_ENTERMENULOOP,
// WM_EXITMENULOOP, then WM_COMMAND posted when a command was chosen.
void FinishMenuLoop(HWND owner, UINT command, bool popup);

// The testing layer chooses popup commands: given the popup, return the
// command picked (0 to cancel). Unset, the popup is shown to the user.
using PopupChooser = std::function<UINT(HMENU popup, int x, int y)>;
void SetPopupChooser(PopupChooser chooser);

// Shows the popup and waits for a pick; 0 when cancelled or when nobody can
// work the window's UI screen.
UINT RunPopupMenu(HWND owner, HMENU menu, int x, int y);
}  // namespace platform::win32
