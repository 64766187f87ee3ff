// The platform's own drawn interface (the menu bar, popup menus and dialog
// controls) made with Dear ImGui and drawn into a window's pixels by a small
// software rasteriser. Plain data in, the user's choice out.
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

class UiScreen {
 public:
  UiScreen();
  ~UiScreen();
  UiScreen(const UiScreen&) = delete;
  UiScreen& operator=(const UiScreen&) = delete;

  // Mouse and key events of the window (coordinates in window pixels).
  void Feed(const Event& e);

  // One frame of each kind, drawn over w x h pixels (0x00RRGGBB). `open`
  // tells whether a menu is still open after the frame.
  UiResult MenuBarFrame(const std::vector<UiMenuItem>& bar, int bar_height, uint32_t* pixels, int w, int h,
                        bool* open);
  UiResult PopupFrame(const std::vector<UiMenuItem>& items, int x, int y, uint32_t* pixels, int w, int h,
                      bool* open);
  UiResult DialogFrame(const std::vector<UiControl>& controls, uint32_t* pixels, int w, int h);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform::backend
