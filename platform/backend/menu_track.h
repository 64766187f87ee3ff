// Menus as a person works them: the menu bar of a window or a popup menu,
// which of its menus are open and which item is lit, and what each mouse and
// key event of the window does to them. Plain logic over plain data; what it
// shows is a list of boxes a UI screen draws.
#pragma once

#include <string>
#include <vector>

#include "backend/ui.h"

namespace platform::backend {

class MenuTrack {
 public:
  enum class Outcome { kOpen, kChosen, kCancelled };

  // The menu bar of a window of w x h pixels, `bar_height` high, with
  // nothing open.
  MenuTrack(const std::vector<UiMenuItem>& bar, int bar_height, int w, int h, const UiScreen& screen);
  // A popup menu open at window pixel (x, y) with nothing lit; it is moved
  // left and up as far as it must to fit the window.
  static MenuTrack Popup(const std::vector<UiMenuItem>& items, int x, int y, int w, int h, const UiScreen& screen);

  // The bar's menu under window pixel (x, y), or -1.
  int MenuAt(int x, int y) const;
  // The bar's menu whose mnemonic (the letter after '&') is `letter`, in
  // either case, or -1.
  int MenuWithMnemonic(char letter) const;
  // Opens a menu of the bar; from the keyboard its first item is lit.
  void OpenMenu(int index, bool from_keyboard);

  // An event of the window (coordinates in window pixels). kChosen: chosen()
  // is the command; kCancelled: the loop ends with nothing chosen.
  Outcome Feed(const Event& e);
  unsigned chosen() const { return chosen_; }

  // What to draw over the window: the bar (for a bar) and the open menus.
  std::vector<UiBox> Boxes() const;

 private:
  struct Row {
    int y = 0, h = 0;
  };
  // One open menu: its items, where it is and which item is lit.
  struct Level {
    std::vector<UiMenuItem> items;
    int x = 0, y = 0, w = 0, h = 0;
    std::vector<Row> rows;
    int lit = -1;
  };

  MenuTrack(const UiScreen& screen, int w, int h) : screen_(&screen), width_(w), height_(h) {}
  void Layout(const std::vector<UiMenuItem>& items, int x, int y, int clamp_x);
  void OpenSubmenu(bool light_first);
  void CloseDeeperThan(size_t depth);
  int ItemAt(const Level& level, int x, int y) const;
  int LevelAt(int x, int y) const;
  bool InBar(int x, int y) const;
  void Step(int delta);
  Outcome Choose(Level& level, int item);
  Outcome Key(int key);
  Outcome Press(int x, int y);
  Outcome Release(int x, int y);
  void Hover(int x, int y);

  const UiScreen* screen_;
  int width_, height_;
  // The bar: its menus and where each lies; empty for a popup.
  std::vector<UiMenuItem> bar_;
  std::vector<int> bar_x_, bar_w_;
  int bar_height_ = 0;
  int open_ = -1;  // the bar's open menu
  std::vector<Level> levels_;
  unsigned chosen_ = 0;
};

// The label with its '&' marks taken out ("&&" is a plain '&'); *mnemonic is
// the index of the marked letter in it, or -1.
std::string MenuLabel(const std::string& text, int* mnemonic);

}  // namespace platform::backend
