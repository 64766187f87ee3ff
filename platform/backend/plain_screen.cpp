// The drawn interface where nobody can work it (no display): boxes are plain
// fills, so the menu bar is a plain strip and the window's pixels keep their
// layout; texts and dialogs are not drawn and nothing is chosen.
#include "backend/ui.h"

#include <algorithm>

namespace platform::backend {
namespace {

// The widths of the display's menu font (7 by 13 pixels a letter), so a
// layout is the same with or without a display.
class PlainScreen : public UiScreen {
 public:
  bool TakesInput() const override { return false; }
  int TextWidth(const std::string& text) const override { return 7 * static_cast<int>(text.size()); }
  int TextHeight() const override { return 13; }

  void DrawBoxes(const std::vector<UiBox>& boxes, uint32_t* pixels, int w, int h) override {
    for (const UiBox& b : boxes) {
      if (!b.filled) continue;
      for (int y = std::max(0, b.y); y < std::min(h, b.y + b.h); ++y)
        for (int x = std::max(0, b.x); x < std::min(w, b.x + b.w); ++x)
          pixels[static_cast<size_t>(y) * w + x] = b.fill;
    }
  }

  void Feed(const Event&) override {}
  UiResult DialogFrame(const std::vector<UiControl>&, uint32_t*, int, int) override { return {}; }
};

}  // namespace

std::unique_ptr<UiScreen> NewPlainScreen() { return std::make_unique<PlainScreen>(); }

}  // namespace platform::backend
