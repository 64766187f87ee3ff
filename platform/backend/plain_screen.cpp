// The drawn interface where nobody can work it (no display): the menu bar is
// a plain strip so the window's pixels keep their layout, and nothing else is
// drawn or chosen.
#include "backend/ui.h"

namespace platform::backend {
namespace {

constexpr uint32_t kBarColour = 0xF0F0F0;

class PlainScreen : public UiScreen {
 public:
  bool TakesInput() const override { return false; }
  void Feed(const Event&) override {}

  UiResult MenuBarFrame(const std::vector<UiMenuItem>&, int bar_height, uint32_t* pixels, int w, int h,
                        bool* open) override {
    for (int y = 0; y < bar_height && y < h; ++y)
      for (int x = 0; x < w; ++x) pixels[static_cast<size_t>(y) * w + x] = kBarColour;
    if (open) *open = false;
    return {};
  }

  UiResult PopupFrame(const std::vector<UiMenuItem>&, int, int, uint32_t*, int, int, bool* open) override {
    if (open) *open = false;
    return {};
  }

  UiResult DialogFrame(const std::vector<UiControl>&, uint32_t*, int, int) override { return {}; }
};

}  // namespace

std::unique_ptr<UiScreen> NewPlainScreen() { return std::make_unique<PlainScreen>(); }

}  // namespace platform::backend
