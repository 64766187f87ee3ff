#include "backend/menu_track.h"

#include <algorithm>
#include <cctype>

namespace platform::backend {
namespace {

// Sizes in pixels.
constexpr int kBarPad = 7;        // each side of a label on the bar
constexpr int kRowPad = 7;        // added to the text height for an item's row
constexpr int kSeparatorRow = 7;
constexpr int kFrame = 3;         // border and inset around a menu's rows
constexpr int kGutter = 20;       // left of the labels: the check marks
constexpr int kShortcutGap = 24;  // between a label and its shortcut
constexpr int kRightPad = 16;     // right of the longest line: the submenu mark
constexpr int kMinMenuWidth = 80;

// Colours, 0x00RRGGBB.
constexpr uint32_t kBarColour = 0xF0F0F0;
constexpr uint32_t kMenuColour = 0xFFFFFF;
constexpr uint32_t kBorderColour = 0xA0A0A0;
constexpr uint32_t kSeparatorColour = 0xD7D7D7;
constexpr uint32_t kLitColour = 0xCCE4F7;
constexpr uint32_t kTextColour = 0x000000;
constexpr uint32_t kGrayedColour = 0x8D8D8D;

// PC set-1 scan codes (extended keys with 0x80 added), as events carry them.
constexpr int kEscape = 0x01, kEnter = 0x1C, kPadEnter = 0x9C, kLeftAlt = 0x38, kRightAlt = 0xB8, kF10 = 0x44;
constexpr int kUp = 0xC8, kDown = 0xD0, kLeft = 0xCB, kRight = 0xCD;

// The letter or digit of a scan code, 0 for other keys.
char KeyLetter(int key) {
  static const char kRows[][11] = {"1234567890", "qwertyuiop", "asdfghjkl", "zxcvbnm"};
  static const int kFirst[] = {0x02, 0x10, 0x1E, 0x2C};
  for (int r = 0; r < 4; ++r) {
    int i = key - kFirst[r];
    if (i >= 0 && i < static_cast<int>(std::char_traits<char>::length(kRows[r]))) return kRows[r][i];
  }
  return 0;
}

char Mnemonic(const std::string& text) {
  int at = -1;
  std::string label = MenuLabel(text, &at);
  return at >= 0 ? static_cast<char>(std::tolower(static_cast<unsigned char>(label[at]))) : 0;
}

bool Selectable(const UiMenuItem& item) { return !item.separator && item.enabled; }

UiBox Fill(int x, int y, int w, int h, uint32_t colour) {
  UiBox b;
  b.x = x, b.y = y, b.w = w, b.h = h, b.filled = true, b.fill = colour;
  return b;
}

UiBox Text(int x, int y, const std::string& text, uint32_t colour, int underline = -1) {
  UiBox b;
  b.x = x, b.y = y, b.text = text, b.text_colour = colour, b.underline = underline;
  return b;
}

}  // namespace

std::string MenuLabel(const std::string& text, int* mnemonic) {
  std::string out;
  *mnemonic = -1;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) {
      ++i;
      if (text[i] != '&' && *mnemonic < 0) *mnemonic = static_cast<int>(out.size());
    } else if (text[i] == '&') {
      continue;  // a mark with nothing after it
    }
    out += text[i];
  }
  return out;
}

MenuTrack::MenuTrack(const std::vector<UiMenuItem>& bar, int bar_height, int w, int h, const UiScreen& screen)
    : MenuTrack(screen, w, h) {
  bar_ = bar;
  bar_height_ = bar_height;
  int x = 0;
  for (const UiMenuItem& item : bar_) {
    int mark = -1;
    const int width = 2 * kBarPad + screen.TextWidth(MenuLabel(item.text, &mark));
    bar_x_.push_back(x);
    bar_w_.push_back(width);
    x += width;
  }
}

MenuTrack MenuTrack::Popup(const std::vector<UiMenuItem>& items, int x, int y, int w, int h,
                           const UiScreen& screen) {
  MenuTrack track(screen, w, h);
  // Where there is no room on the right it opens to the left of the point.
  track.Layout(items, x, y, x);
  return track;
}

int MenuTrack::MenuAt(int x, int y) const {
  if (!InBar(x, y)) return -1;
  for (size_t i = 0; i < bar_.size(); ++i)
    if (x >= bar_x_[i] && x < bar_x_[i] + bar_w_[i]) return static_cast<int>(i);
  return -1;
}

int MenuTrack::MenuWithMnemonic(char letter) const {
  const char wanted = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
  for (size_t i = 0; i < bar_.size(); ++i)
    if (wanted && Mnemonic(bar_[i].text) == wanted) return static_cast<int>(i);
  return -1;
}

void MenuTrack::OpenMenu(int index, bool from_keyboard) {
  if (index < 0 || index >= static_cast<int>(bar_.size())) return;
  open_ = index;
  levels_.clear();
  const UiMenuItem& menu = bar_[index];
  if (!menu.enabled || menu.items.empty()) return;
  // Below its label; where the window has no room on the right, it keeps
  // to the window's right edge.
  Layout(menu.items, bar_x_[index], bar_height_, width_);
  if (from_keyboard) Step(+1);
}

void MenuTrack::Layout(const std::vector<UiMenuItem>& items, int x, int y, int flip_right) {
  const int text_height = screen_->TextHeight();
  int widest = 0, height = 2 * kFrame;
  for (const UiMenuItem& item : items) {
    int mark = -1;
    int line = screen_->TextWidth(MenuLabel(item.text, &mark));
    if (!item.shortcut.empty()) line += kShortcutGap + screen_->TextWidth(item.shortcut);
    widest = std::max(widest, line);
    height += item.separator ? kSeparatorRow : text_height + kRowPad;
  }
  Level level;
  level.items = items;
  level.w = std::max(kMinMenuWidth, kGutter + widest + kRightPad);
  level.h = height;
  if (x + level.w > width_) x = flip_right - level.w;
  level.x = std::clamp(x, 0, std::max(0, width_ - level.w));
  level.y = std::clamp(y, 0, std::max(0, height_ - level.h));
  int row_y = level.y + kFrame;
  for (const UiMenuItem& item : items) {
    const int h = item.separator ? kSeparatorRow : text_height + kRowPad;
    level.rows.push_back({row_y, h});
    row_y += h;
  }
  levels_.push_back(std::move(level));
}

void MenuTrack::OpenSubmenu(bool light_first) {
  const Level& parent = levels_.back();
  const UiMenuItem& item = parent.items[parent.lit];
  // Beside its item, overlapping the parent a little; to the left of the
  // parent where there is no room on the right.
  Layout(item.items, parent.x + parent.w - kFrame, parent.rows[parent.lit].y - kFrame, parent.x + kFrame);
  if (light_first) Step(+1);
}

void MenuTrack::CloseDeeperThan(size_t depth) {
  if (levels_.size() > depth + 1) levels_.resize(depth + 1);
}

int MenuTrack::ItemAt(const Level& level, int x, int y) const {
  if (x < level.x || x >= level.x + level.w) return -1;
  for (size_t i = 0; i < level.rows.size(); ++i)
    if (y >= level.rows[i].y && y < level.rows[i].y + level.rows[i].h)
      return level.items[i].separator ? -1 : static_cast<int>(i);
  return -1;
}

int MenuTrack::LevelAt(int x, int y) const {
  for (size_t i = levels_.size(); i-- > 0;) {
    const Level& l = levels_[i];
    if (x >= l.x && x < l.x + l.w && y >= l.y && y < l.y + l.h) return static_cast<int>(i);
  }
  return -1;
}

bool MenuTrack::InBar(int x, int y) const {
  return !bar_.empty() && x >= 0 && x < width_ && y >= 0 && y < bar_height_;
}

void MenuTrack::Step(int delta) {
  Level& level = levels_.back();
  const int n = static_cast<int>(level.items.size());
  int at = level.lit < 0 ? (delta > 0 ? -1 : n) : level.lit;
  for (int tries = 0; tries < n; ++tries) {
    at = (at + delta + n) % n;
    if (!level.items[at].separator) {
      level.lit = at;
      return;
    }
  }
}

MenuTrack::Outcome MenuTrack::Choose(Level& level, int item) {
  const UiMenuItem& it = level.items[item];
  if (!Selectable(it)) return Outcome::kOpen;
  level.lit = item;
  if (!it.items.empty()) {
    CloseDeeperThan(static_cast<size_t>(&level - levels_.data()));
    OpenSubmenu(true);
    return Outcome::kOpen;
  }
  chosen_ = it.id;
  return Outcome::kChosen;
}

MenuTrack::Outcome MenuTrack::Feed(const Event& e) {
  switch (e.type) {
    case Event::kKeyDown: return Key(e.key);
    case Event::kMouseMove: Hover(e.x, e.y); return Outcome::kOpen;
    case Event::kMouseDown: return Press(e.x, e.y);
    case Event::kMouseUp: return Release(e.x, e.y);
    // Menus close when their window goes to the background.
    case Event::kFocusLost: return Outcome::kCancelled;
    default: return Outcome::kOpen;
  }
}

MenuTrack::Outcome MenuTrack::Key(int key) {
  if (key == kEscape || key == kLeftAlt || key == kRightAlt || key == kF10) return Outcome::kCancelled;
  const int menus = static_cast<int>(bar_.size());
  if (levels_.empty()) {
    // A bar menu that is a command of its own (or grayed): Enter takes it.
    if ((key == kEnter || key == kPadEnter) && open_ >= 0 && Selectable(bar_[open_]) && bar_[open_].items.empty()) {
      chosen_ = bar_[open_].id;
      return Outcome::kChosen;
    }
    if (menus && (key == kLeft || key == kRight)) OpenMenu((open_ + (key == kLeft ? menus - 1 : 1)) % menus, true);
    return Outcome::kOpen;
  }
  Level& level = levels_.back();
  switch (key) {
    case kUp: Step(-1); return Outcome::kOpen;
    case kDown: Step(+1); return Outcome::kOpen;
    case kLeft:
      if (levels_.size() > 1)
        levels_.pop_back();
      else if (menus)
        OpenMenu((open_ + menus - 1) % menus, true);
      return Outcome::kOpen;
    case kRight:
      if (level.lit >= 0 && Selectable(level.items[level.lit]) && !level.items[level.lit].items.empty())
        OpenSubmenu(true);
      else if (menus)
        OpenMenu((open_ + 1) % menus, true);
      return Outcome::kOpen;
    case kEnter:
    case kPadEnter: return level.lit >= 0 ? Choose(level, level.lit) : Outcome::kOpen;
    default: break;
  }
  // A letter takes the item it marks.
  if (const char letter = KeyLetter(key))
    for (size_t i = 0; i < level.items.size(); ++i)
      if (Selectable(level.items[i]) && Mnemonic(level.items[i].text) == letter)
        return Choose(level, static_cast<int>(i));
  return Outcome::kOpen;
}

void MenuTrack::Hover(int x, int y) {
  if (InBar(x, y)) {
    // With a menu open, moving along the bar opens the one under the mouse.
    const int menu = MenuAt(x, y);
    if (menu >= 0 && menu != open_ && open_ >= 0) OpenMenu(menu, false);
    return;
  }
  const int at = LevelAt(x, y);
  if (at < 0) return;
  Level& level = levels_[at];
  const int item = ItemAt(level, x, y);
  if (item == level.lit && levels_.size() > static_cast<size_t>(at) + 1) return;  // its submenu stays open
  CloseDeeperThan(static_cast<size_t>(at));
  level.lit = item;
  if (item >= 0 && Selectable(level.items[item]) && !level.items[item].items.empty()) OpenSubmenu(false);
}

MenuTrack::Outcome MenuTrack::Press(int x, int y) {
  if (InBar(x, y)) {
    const int menu = MenuAt(x, y);
    // The open menu's own label closes it, as does the bar beside the labels.
    if (menu < 0 || menu == open_) return Outcome::kCancelled;
    OpenMenu(menu, false);
    return Outcome::kOpen;
  }
  // Inside a menu the item is taken on release; a press anywhere else
  // closes the menus.
  return LevelAt(x, y) >= 0 ? Outcome::kOpen : Outcome::kCancelled;
}

MenuTrack::Outcome MenuTrack::Release(int x, int y) {
  const int at = LevelAt(x, y);
  if (at >= 0) {
    const int item = ItemAt(levels_[at], x, y);
    if (item >= 0) return Choose(levels_[at], item);
    return Outcome::kOpen;
  }
  // A bar menu that is a command of its own is taken where it was pressed.
  if (open_ >= 0 && MenuAt(x, y) == open_ && levels_.empty() && Selectable(bar_[open_]) &&
      bar_[open_].items.empty()) {
    chosen_ = bar_[open_].id;
    return Outcome::kChosen;
  }
  return Outcome::kOpen;
}

std::vector<UiBox> MenuTrack::Boxes() const {
  std::vector<UiBox> boxes;
  const int text_height = screen_->TextHeight();
  if (!bar_.empty()) {
    boxes.push_back(Fill(0, 0, width_, bar_height_, kBarColour));
    for (size_t i = 0; i < bar_.size(); ++i) {
      if (static_cast<int>(i) == open_) boxes.push_back(Fill(bar_x_[i], 0, bar_w_[i], bar_height_, kLitColour));
      int mark = -1;
      std::string label = MenuLabel(bar_[i].text, &mark);
      boxes.push_back(Text(bar_x_[i] + kBarPad, (bar_height_ - text_height) / 2, label,
                           bar_[i].enabled ? kTextColour : kGrayedColour, mark));
    }
  }
  for (const Level& level : levels_) {
    boxes.push_back(Fill(level.x, level.y, level.w, level.h, kBorderColour));
    boxes.push_back(Fill(level.x + 1, level.y + 1, level.w - 2, level.h - 2, kMenuColour));
    for (size_t i = 0; i < level.items.size(); ++i) {
      const UiMenuItem& item = level.items[i];
      const Row& row = level.rows[i];
      if (item.separator) {
        boxes.push_back(Fill(level.x + kFrame + 2, row.y + row.h / 2, level.w - 2 * kFrame - 4, 1, kSeparatorColour));
        continue;
      }
      if (static_cast<int>(i) == level.lit)
        boxes.push_back(Fill(level.x + kFrame, row.y, level.w - 2 * kFrame, row.h, kLitColour));
      const uint32_t colour = item.enabled ? kTextColour : kGrayedColour;
      const int text_y = row.y + (row.h - text_height) / 2;
      if (item.checked) boxes.push_back(Fill(level.x + 8, row.y + row.h / 2 - 3, 6, 6, colour));
      int mark = -1;
      const std::string label = MenuLabel(item.text, &mark);
      boxes.push_back(Text(level.x + kGutter, text_y, label, colour, mark));
      if (!item.shortcut.empty())
        boxes.push_back(Text(level.x + level.w - kRightPad - screen_->TextWidth(item.shortcut), text_y,
                             item.shortcut, colour));
      if (!item.items.empty()) boxes.push_back(Text(level.x + level.w - kRightPad + 4, text_y, ">", colour));
    }
  }
  return boxes;
}

}  // namespace platform::backend
