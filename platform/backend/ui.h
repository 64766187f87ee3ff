// The platform's own drawn interface (the menu bar, popup menus and dialog
// controls): plain data in, the user's choice out. On a display it is made
// with Dear ImGui and drawn into a window's pixels by a small software
// rasteriser; with no display it is a plain screen nobody works.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "backend/video.h"

namespace platform::backend {

struct UiMenuItem {
  std::string text;      // '&' marks the mnemonic
  std::string shortcut;  // shown on the right
  unsigned id = 0;
  bool separator = false;
  bool enabled = true;
  bool checked = false;
  std::vector<UiMenuItem> items;  // a submenu when not empty
};

struct UiControl {
  enum Kind { kButton, kDefaultButton, kRadio, kCheckBox, kGroupBox, kStatic, kCombo };
  Kind kind = kStatic;
  int id = 0;
  int x = 0, y = 0, w = 0, h = 0;  // pixels in the window
  std::string text;
  std::vector<std::string> items;
  int selected = -1;
  bool checked = false;
  bool enabled = true;
  bool focused = false;  // has the keyboard focus (drawn with a focus frame)
};

struct UiResult {
  enum Type { kNone, kCommand, kPick, kClick, kCancel } type = kNone;
  int id = 0;     // command or control id
  int index = 0;  // kPick: the entry
};

// The drawn interface of one window. Frames are drawn over the window's
// pixels; what the user did in a frame comes back as its result.
class UiScreen {
 public:
  virtual ~UiScreen() = default;

  // Whether a person can work this screen: false where no input comes from a
  // window system, and menus are then never tracked.
  virtual bool TakesInput() const = 0;

  // Mouse and key events of the window (coordinates in window pixels).
  virtual void Feed(const Event& e) = 0;

  // One frame of each kind, drawn over w x h pixels (0x00RRGGBB). `open`
  // tells whether a menu is still open after the frame.
  virtual UiResult MenuBarFrame(const std::vector<UiMenuItem>& bar, int bar_height, uint32_t* pixels, int w,
                                int h, bool* open) = 0;
  virtual UiResult PopupFrame(const std::vector<UiMenuItem>& items, int x, int y, uint32_t* pixels, int w, int h,
                              bool* open) = 0;
  virtual UiResult DialogFrame(const std::vector<UiControl>& controls, uint32_t* pixels, int w, int h) = 0;
};

// Menus and dialogs drawn with Dear ImGui, worked by the window's events.
std::unique_ptr<UiScreen> NewImGuiScreen();
// No one to work it: the menu bar is a plain strip, nothing else is drawn
// and nothing is ever chosen.
std::unique_ptr<UiScreen> NewPlainScreen();

}  // namespace platform::backend
