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
  enum Type { kNone, kPick, kClick, kCancel } type = kNone;
  int id = 0;     // control id
  int index = 0;  // kPick: the entry
};

// A box of a drawn menu: a filled rectangle, a text, or both. A text's
// top-left corner is at (x, y); `underline` is the index of its letter to
// underline (the mnemonic), or -1.
struct UiBox {
  int x = 0, y = 0, w = 0, h = 0;
  bool filled = false;
  uint32_t fill = 0;  // 0x00RRGGBB
  std::string text;
  uint32_t text_colour = 0;
  int underline = -1;
};

// The drawn interface of one window: menus as boxes laid out by the menu
// logic (backend/menu_track.h), dialogs as frames of controls drawn over the
// window's pixels, with what the user did in a frame as its result.
class UiScreen {
 public:
  virtual ~UiScreen() = default;

  // Whether a person can work this screen: false where no input comes from a
  // window system, and menus are then never tracked.
  virtual bool TakesInput() const = 0;

  // The size of a line of text as drawn, in pixels.
  virtual int TextWidth(const std::string& text) const = 0;
  virtual int TextHeight() const = 0;
  // Draws the boxes, in order, over w x h pixels (0x00RRGGBB).
  virtual void DrawBoxes(const std::vector<UiBox>& boxes, uint32_t* pixels, int w, int h) = 0;

  // Mouse and key events of a dialog's window (coordinates in window pixels).
  virtual void Feed(const Event& e) = 0;
  // One frame of a dialog, drawn over w x h pixels.
  virtual UiResult DialogFrame(const std::vector<UiControl>& controls, uint32_t* pixels, int w, int h) = 0;
};

// Menus and dialogs drawn with Dear ImGui, dialogs worked by the window's
// events.
std::unique_ptr<UiScreen> NewImGuiScreen();
// No one to work it: boxes are plain fills (the menu bar a plain strip),
// texts and dialogs are not drawn, and nothing is ever chosen.
std::unique_ptr<UiScreen> NewPlainScreen();

}  // namespace platform::backend
