// Menus worked by mouse and keyboard: the logic of an open menu loop, fed
// the events a window system reports, on a screen of fixed-width letters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/menu_track.h"

namespace backend_test {
namespace {

using platform::backend::Event;
using platform::backend::MenuTrack;
using platform::backend::UiBox;
using platform::backend::UiMenuItem;
using Outcome = MenuTrack::Outcome;

// Letters 7 pixels wide and 13 high; draws nothing.
class LetterScreen : public platform::backend::UiScreen {
 public:
  bool TakesInput() const override { return true; }
  int TextWidth(const std::string& text) const override { return 7 * static_cast<int>(text.size()); }
  int TextHeight() const override { return 13; }
  void DrawBoxes(const std::vector<UiBox>&, uint32_t*, int, int) override {}
  void Feed(const Event&) override {}
  platform::backend::UiResult DialogFrame(const std::vector<platform::backend::UiControl>&, uint32_t*, int,
                                          int) override {
    return {};
  }
};

UiMenuItem Item(const std::string& text, unsigned id, bool enabled = true) {
  UiMenuItem i;
  i.text = text;
  i.id = id;
  i.enabled = enabled;
  return i;
}

UiMenuItem Separator() {
  UiMenuItem i;
  i.separator = true;
  return i;
}

UiMenuItem Menu(const std::string& text, std::vector<UiMenuItem> items) {
  UiMenuItem m = Item(text, 0);
  m.items = std::move(items);
  return m;
}

// The game's File menu, and a second menu with a grayed item and a submenu.
std::vector<UiMenuItem> Bar() {
  return {Menu("&File", {Item("Config &display...", 40002), Separator(), Item("E&xit", 40006)}),
          Menu("&View", {Item("&Grayed", 7, false), Menu("&More", {Item("&Inner", 8), Item("&Other", 9)}),
                         Item("&Last", 10)})};
}

// Scan codes as events carry them.
constexpr int kEsc = 0x01, kEnter = 0x1C, kAlt = 0x38, kUp = 0xC8, kDown = 0xD0, kLeft = 0xCB, kRight = 0xCD;
constexpr int kX = 0x2D, kL = 0x26;

Event Key(int key) {
  Event e;
  e.type = Event::kKeyDown;
  e.key = key;
  return e;
}

Event Mouse(Event::Type type, int x, int y) {
  Event e;
  e.type = type;
  e.x = x;
  e.y = y;
  e.button = 1;
  return e;
}

class MenuTrackTest : public ::testing::Test {
 protected:
  MenuTrack Track() { return MenuTrack(Bar(), 20, 500, 395, screen_); }
  // Where the n-th row of the first open menu is, given its layout: below a
  // 20-pixel bar, 3 pixels of frame, rows of 20 and separators of 7.
  static int RowY(int row, int separators_before = 0) { return 20 + 3 + 20 * (row - separators_before) + 7 * separators_before + 10; }
  LetterScreen screen_;
};

TEST_F(MenuTrackTest, AClickOnTheBarOpensTheMenuAtOnceAndAClickOnAnItemPicksIt) {
  MenuTrack t = Track();
  ASSERT_EQ(t.MenuAt(16, 10), 0);
  ASSERT_EQ(t.MenuAt(60, 10), 1);  // "File" is 42 wide
  t.OpenMenu(t.MenuAt(16, 10), false);
  // The open menu is in the boxes to draw right away, its mnemonics marked.
  int underline = -2;
  for (const UiBox& b : t.Boxes())
    if (b.text == "Config display...") underline = b.underline;
  EXPECT_EQ(underline, 7);
  // The release of the opening click keeps it open; then a click whose
  // press and release come together picks.
  EXPECT_EQ(t.Feed(Mouse(Event::kMouseUp, 16, 10)), Outcome::kOpen);
  EXPECT_EQ(t.Feed(Mouse(Event::kMouseDown, 40, RowY(0))), Outcome::kOpen);
  EXPECT_EQ(t.Feed(Mouse(Event::kMouseUp, 40, RowY(0))), Outcome::kChosen);
  EXPECT_EQ(t.chosen(), 40002u);
}

TEST_F(MenuTrackTest, WhatEndsAnOpenMenuWithoutAPick) {
  struct Case {
    const char* what;
    Event event;
  } cases[] = {
      {"Esc", Key(kEsc)},
      {"Alt", Key(kAlt)},
      {"a click outside the menus", Mouse(Event::kMouseDown, 300, 200)},
      {"a click on the open menu's label", Mouse(Event::kMouseDown, 16, 10)},
      {"a click on the bar beside the labels", Mouse(Event::kMouseDown, 400, 10)},
      {"the window going to the background", [] {
         Event e;
         e.type = Event::kFocusLost;
         return e;
       }()},
  };
  for (const Case& c : cases) {
    MenuTrack t = Track();
    t.OpenMenu(0, false);
    EXPECT_EQ(t.Feed(c.event), Outcome::kCancelled) << c.what;
  }
  // A click on a separator, or a release beside the items, leaves it open.
  MenuTrack t = Track();
  t.OpenMenu(0, false);
  EXPECT_EQ(t.Feed(Mouse(Event::kMouseUp, 40, 20 + 3 + 20 + 3)), Outcome::kOpen);
  EXPECT_EQ(t.Feed(Mouse(Event::kMouseUp, 200, 10)), Outcome::kOpen);
}

TEST_F(MenuTrackTest, TheKeyboardWorksTheMenus) {
  MenuTrack t = Track();
  ASSERT_EQ(t.MenuWithMnemonic('F'), 0);
  ASSERT_EQ(t.MenuWithMnemonic('v'), 1);
  EXPECT_EQ(t.MenuWithMnemonic('q'), -1);
  // Opened from the keyboard the first item is lit; the arrows step over the
  // separator and wrap; Enter takes the lit item.
  t.OpenMenu(0, true);
  EXPECT_EQ(t.Feed(Key(kDown)), Outcome::kOpen);  // past the separator to Exit
  EXPECT_EQ(t.Feed(Key(kDown)), Outcome::kOpen);  // round to the top
  EXPECT_EQ(t.Feed(Key(kUp)), Outcome::kOpen);    // back to Exit
  EXPECT_EQ(t.Feed(Key(kEnter)), Outcome::kChosen);
  EXPECT_EQ(t.chosen(), 40006u);

  // A letter takes the item it marks.
  MenuTrack byLetter = Track();
  byLetter.OpenMenu(0, true);
  EXPECT_EQ(byLetter.Feed(Key(kX)), Outcome::kChosen);
  EXPECT_EQ(byLetter.chosen(), 40006u);

  // Right moves along the bar; a grayed item is lit but not taken; Right on
  // a submenu opens it, Left closes it again.
  MenuTrack view = Track();
  view.OpenMenu(0, true);
  view.Feed(Key(kRight));
  EXPECT_EQ(view.Feed(Key(kEnter)), Outcome::kOpen);  // "Grayed"
  view.Feed(Key(kDown));                              // "More"
  view.Feed(Key(kRight));                             // its "Inner" lit
  view.Feed(Key(kLeft));                              // closed again
  view.Feed(Key(kDown));                              // "Last"
  EXPECT_EQ(view.Feed(Key(kEnter)), Outcome::kChosen);
  EXPECT_EQ(view.chosen(), 10u);

  MenuTrack inner = Track();
  inner.OpenMenu(1, true);
  inner.Feed(Key(kDown));
  inner.Feed(Key(kEnter));  // opens "More" with "Inner" lit
  inner.Feed(Key(kDown));
  EXPECT_EQ(inner.Feed(Key(kEnter)), Outcome::kChosen);
  EXPECT_EQ(inner.chosen(), 9u);
  MenuTrack left = Track();
  left.OpenMenu(0, true);
  left.Feed(Key(kLeft));  // wraps to the last menu
  EXPECT_EQ(left.Feed(Key(kL)), Outcome::kChosen);
  EXPECT_EQ(left.chosen(), 10u);
}

TEST_F(MenuTrackTest, APopupTakesTheMouseAndKeepsInsideTheWindow) {
  const std::vector<UiMenuItem> items = {Item("Config &display...", 40002), Separator(), Item("E&xit", 40006)};
  MenuTrack p = MenuTrack::Popup(items, 100, 100, 500, 395, screen_);
  // Moving lights the item under the mouse; a press and release picks it.
  p.Feed(Mouse(Event::kMouseMove, 125, 112));
  EXPECT_EQ(p.Feed(Mouse(Event::kMouseDown, 125, 112)), Outcome::kOpen);
  EXPECT_EQ(p.Feed(Mouse(Event::kMouseUp, 125, 112)), Outcome::kChosen);
  EXPECT_EQ(p.chosen(), 40002u);

  // Opened by the bottom-right corner it lies left of and above the point.
  MenuTrack corner = MenuTrack::Popup(items, 495, 390, 500, 395, screen_);
  int left = 500, top = 395, right = 0, bottom = 0;
  for (const UiBox& b : corner.Boxes())
    if (b.filled) {
      left = std::min(left, b.x);
      top = std::min(top, b.y);
      right = std::max(right, b.x + b.w);
      bottom = std::max(bottom, b.y + b.h);
    }
  EXPECT_LE(right, 495);
  EXPECT_LE(bottom, 395);
  EXPECT_GE(left, 0);
  EXPECT_GE(top, 0);
  EXPECT_EQ(corner.Feed(Key(kDown)), Outcome::kOpen);
  EXPECT_EQ(corner.Feed(Key(kEnter)), Outcome::kChosen);
  EXPECT_EQ(corner.chosen(), 40002u);
}

}  // namespace
}  // namespace backend_test
