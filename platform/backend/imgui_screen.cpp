// The drawn interface on a display: Dear ImGui frames over a window's pixels,
// worked by the window's mouse and key events.
#include "backend/ui.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstring>

namespace platform::backend {
namespace {

// Built on the first call, shared by the contexts of all screens and never deleted, so it outlives
// each of them.
ImFontAtlas& Atlas() {
  static ImFontAtlas* atlas = [] {
    auto* a = new ImFontAtlas;
    a->AddFontDefault();
    a->Build();
    return a;
  }();
  return *atlas;
}

struct AlphaTexture {
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
};

AlphaTexture& Texture() {
  static AlphaTexture t = [] {
    AlphaTexture t;
    Atlas().GetTexDataAsAlpha8(&t.pixels, &t.width, &t.height);
    return t;
  }();
  return t;
}

// Takes out the mnemonic marks: a single '&' before another character is dropped and a pair gives
// one, so "&Save && E&xit" becomes "Save & Exit".
std::string Label(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size() && text[i + 1] != '&') continue;
    if (text[i] == '&') ++i;
    out += text[i];
  }
  return out;
}

// Underlines the letter that '&' marks in `text`, drawn without its marks at
// `at` (screen position of the text).
void UnderlineMnemonic(ImDrawList* draw, ImVec2 at, const std::string& text) {
  // Pairs are stepped over, as they stand for a drawn '&': in "A&&B&C" the search passes index 1
  // and stops at 4.
  size_t mark = text.find('&');
  while (mark != std::string::npos && mark + 1 < text.size() && text[mark + 1] == '&')
    mark = text.find('&', mark + 2);
  if (mark == std::string::npos || mark + 1 >= text.size()) return;
  std::string before = Label(text.substr(0, mark));
  float x0 = at.x + ImGui::CalcTextSize(before.c_str()).x;
  float x1 = x0 + ImGui::CalcTextSize(text.substr(mark + 1, 1).c_str()).x;
  float y = at.y + ImGui::GetFontSize();
  draw->AddLine(ImVec2(x0, y), ImVec2(x1, y), ImGui::GetColorU32(ImGuiCol_Text));
}

// Draws ImGui's triangles over the pixels: per-vertex colour times the font
// texture's alpha, blended over what is there.
void Rasterise(ImDrawData* data, uint32_t* pixels, int w, int h) {
  const AlphaTexture& tex = Texture();
  for (int l = 0; l < data->CmdListsCount; ++l) {
    const ImDrawList* list = data->CmdLists[l];
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      // The clip rectangle is cut to the w by h buffer and the pixel loops stay within it, so no
      // write lands outside pixels.
      int cx0 = std::max(0, static_cast<int>(cmd.ClipRect.x)), cy0 = std::max(0, static_cast<int>(cmd.ClipRect.y));
      int cx1 = std::min(w, static_cast<int>(std::ceil(cmd.ClipRect.z)));
      int cy1 = std::min(h, static_cast<int>(std::ceil(cmd.ClipRect.w)));
      for (unsigned i = 0; i + 2 < cmd.ElemCount; i += 3) {
        const ImDrawVert* v[3];
        for (int k = 0; k < 3; ++k) v[k] = &list->VtxBuffer[list->IdxBuffer[cmd.IdxOffset + i + k] + cmd.VtxOffset];
        // Twice the signed area. Dividing by it makes the weights positive inside for either
        // winding; near zero there is nothing to fill and no usable divisor.
        float area = (v[1]->pos.x - v[0]->pos.x) * (v[2]->pos.y - v[0]->pos.y) -
                     (v[2]->pos.x - v[0]->pos.x) * (v[1]->pos.y - v[0]->pos.y);
        if (std::fabs(area) < 1e-6f) continue;
        int x0 = std::max(cx0, static_cast<int>(std::floor(std::min({v[0]->pos.x, v[1]->pos.x, v[2]->pos.x}))));
        int x1 = std::min(cx1, static_cast<int>(std::ceil(std::max({v[0]->pos.x, v[1]->pos.x, v[2]->pos.x}))));
        int y0 = std::max(cy0, static_cast<int>(std::floor(std::min({v[0]->pos.y, v[1]->pos.y, v[2]->pos.y}))));
        int y1 = std::min(cy1, static_cast<int>(std::ceil(std::max({v[0]->pos.y, v[1]->pos.y, v[2]->pos.y}))));
        for (int y = y0; y < y1; ++y)
          for (int x = x0; x < x1; ++x) {
            float px = x + 0.5f, py = y + 0.5f;
            // Weights of the corners at the pixel's centre. For corners (0,0), (4,0), (0,4) the
            // area is 16, and pixel (0,0) gets 0.75, 0.125 and 0.125.
            float b0 = ((v[1]->pos.x - px) * (v[2]->pos.y - py) - (v[2]->pos.x - px) * (v[1]->pos.y - py)) / area;
            float b1 = ((v[2]->pos.x - px) * (v[0]->pos.y - py) - (v[0]->pos.x - px) * (v[2]->pos.y - py)) / area;
            float b2 = 1.0f - b0 - b1;
            // Half-open on one side, so shared edges are drawn once.
            if (b0 < 0 || b1 < 0 || b2 <= 0) continue;
            float u = b0 * v[0]->uv.x + b1 * v[1]->uv.x + b2 * v[2]->uv.x;
            float t = b0 * v[0]->uv.y + b1 * v[1]->uv.y + b2 * v[2]->uv.y;
            // Nearest texel; u = 1 would give tex.width, one past the row, hence the clamp.
            int tx = std::clamp(static_cast<int>(u * tex.width), 0, tex.width - 1);
            int ty = std::clamp(static_cast<int>(t * tex.height), 0, tex.height - 1);
            float texel = tex.pixels[ty * tex.width + tx] / 255.0f;
            float rgba[4];
            for (int c = 0; c < 4; ++c) {
              float sum = 0;
              // ImGui's packed colour has red in its lowest byte, while the target words have red
              // at bit 16.
              for (int k = 0; k < 3; ++k) sum += (k == 0 ? b0 : k == 1 ? b1 : b2) * ((v[k]->col >> (8 * c)) & 0xFF);
              rgba[c] = sum / 255.0f;
            }
            float a = rgba[3] * texel;
            if (a <= 0.0f) continue;
            uint32_t& dst = pixels[y * w + x];
            float dr = ((dst >> 16) & 0xFF) / 255.0f, dg = ((dst >> 8) & 0xFF) / 255.0f, db = (dst & 0xFF) / 255.0f;
            // Source over destination, rounded by the added half: s = 1 on d = 0 with a = 0.5
            // gives 127.5 + 0.5 = 128.
            auto mix = [a](float s, float d) { return static_cast<uint32_t>((s * a + d * (1 - a)) * 255.0f + 0.5f); };
            // The top byte becomes zero: the target is taken as opaque and keeps no alpha.
            dst = (mix(rgba[0], dr) << 16) | (mix(rgba[1], dg) << 8) | mix(rgba[2], db);
          }
      }
    }
  }
}

}  // namespace

// A screen with an ImGui context of its own. Feed stores input in it; DrawBoxes and DialogFrame
// each run one whole frame, from Begin to End, into the caller's pixels.
class ImGuiScreen : public UiScreen {
 public:
  ImGuiScreen();
  ~ImGuiScreen() override;
  ImGuiScreen(const ImGuiScreen&) = delete;
  ImGuiScreen& operator=(const ImGuiScreen&) = delete;

  bool TakesInput() const override { return true; }
  int TextWidth(const std::string& text) const override;
  int TextHeight() const override;
  void DrawBoxes(const std::vector<UiBox>& boxes, uint32_t* pixels, int w, int h) override;
  void Feed(const Event& e) override;
  UiResult DialogFrame(const std::vector<UiControl>& controls, uint32_t* pixels, int w, int h) override;

 private:
  // Owned from constructor to destructor. ImGui's functions work on the current context, so Feed
  // and Begin select this one first.
  ImGuiContext* context_ = nullptr;
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

ImGuiScreen::ImGuiScreen() {
  Texture();
  // Setting up needs the new context current; the one before, possibly null, is put back at the
  // end so that making a screen does not disturb another.
  ImGuiContext* previous = ImGui::GetCurrentContext();
  context_ = ImGui::CreateContext(&Atlas());
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  // These values index KeysDown, where Feed stores e.key as it comes, so they must be the codes
  // the events carry.
  io.KeyMap[ImGuiKey_Tab] = 0x0F;
  io.KeyMap[ImGuiKey_LeftArrow] = 0xCB;
  io.KeyMap[ImGuiKey_RightArrow] = 0xCD;
  io.KeyMap[ImGuiKey_UpArrow] = 0xC8;
  io.KeyMap[ImGuiKey_DownArrow] = 0xD0;
  io.KeyMap[ImGuiKey_Space] = 0x39;
  io.KeyMap[ImGuiKey_Enter] = 0x1C;
  io.KeyMap[ImGuiKey_Escape] = 0x01;
  ImGui::StyleColorsLight();
  ImGui::GetStyle().AntiAliasedLines = false;
  ImGui::SetCurrentContext(previous);
}

// The atlas was passed in from outside, so destroying the context leaves it for other screens.
ImGuiScreen::~ImGuiScreen() { ImGui::DestroyContext(context_); }

void ImGuiScreen::Feed(const Event& e) {
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  switch (e.type) {
    case Event::kMouseMove: io.MousePos = ImVec2(static_cast<float>(e.x), static_cast<float>(e.y)); break;
    case Event::kMouseDown:
    case Event::kMouseUp:
      io.MousePos = ImVec2(static_cast<float>(e.x), static_cast<float>(e.y));
      // Event buttons 1, 2 and 3 go to ImGui's 0 (left), 2 (middle) and 1 (right); other numbers
      // only move the pointer.
      if (e.button >= 1 && e.button <= 3) io.MouseDown[e.button == 1 ? 0 : e.button == 3 ? 1 : 2] = e.type == Event::kMouseDown;
      break;
    case Event::kKeyDown:
    case Event::kKeyUp:
      if (e.key >= 0 && e.key < 512) io.KeysDown[e.key] = e.type == Event::kKeyDown;
      break;
    default: break;
  }
}

namespace {
void Begin(ImGuiContext* context, std::chrono::steady_clock::time_point* last, int w, int h) {
  ImGui::SetCurrentContext(context);
  ImGuiIO& io = ImGui::GetIO();
  auto now = std::chrono::steady_clock::now();
  float dt = std::chrono::duration<float>(now - *last).count();
  *last = now;
  // ImGui needs a step above zero, so two frames at the same instant count as 0.0001 s; after a
  // ten second pause the step is 0.5 s.
  io.DeltaTime = dt > 0.0001f ? std::min(dt, 0.5f) : 0.0001f;
  io.DisplaySize = ImVec2(static_cast<float>(w), static_cast<float>(h));
  ImGui::NewFrame();
}

void End(uint32_t* pixels, int w, int h) {
  ImGui::Render();
  Rasterise(ImGui::GetDrawData(), pixels, w, h);
}
}  // namespace

// The font's own measure, so a size can be asked before any frame.
int ImGuiScreen::TextWidth(const std::string& text) const {
  ImFont* font = Atlas().Fonts[0];
  return static_cast<int>(std::ceil(font->CalcTextSizeA(font->FontSize, FLT_MAX, 0.0f, text.c_str()).x));
}

int ImGuiScreen::TextHeight() const { return static_cast<int>(std::ceil(Atlas().Fonts[0]->FontSize)); }

// Boxes are painted in list order, so a later one covers an earlier one; nothing is cleared first,
// and pixels no box touches keep their colour.
void ImGuiScreen::DrawBoxes(const std::vector<UiBox>& boxes, uint32_t* pixels, int w, int h) {
  Begin(context_, &last_, w, h);
  ImDrawList* draw = ImGui::GetBackgroundDrawList();
  auto colour = [](uint32_t rgb) { return IM_COL32((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF, 255); };
  for (const UiBox& b : boxes) {
    if (b.filled)
      draw->AddRectFilled(ImVec2(static_cast<float>(b.x), static_cast<float>(b.y)),
                          ImVec2(static_cast<float>(b.x + b.w), static_cast<float>(b.y + b.h)), colour(b.fill));
    if (b.text.empty()) continue;
    const ImVec2 at(static_cast<float>(b.x), static_cast<float>(b.y));
    draw->AddText(at, colour(b.text_colour), b.text.c_str());
    if (b.underline >= 0 && b.underline < static_cast<int>(b.text.size())) {
      // The index counts bytes of the text as drawn: 2 in "Open" gives the widths of "Op" and
      // "Ope", so the line is under the e.
      const float x0 = at.x + TextWidth(b.text.substr(0, static_cast<size_t>(b.underline)));
      const float x1 = at.x + TextWidth(b.text.substr(0, static_cast<size_t>(b.underline) + 1));
      const float y = at.y + static_cast<float>(TextHeight());
      draw->AddRectFilled(ImVec2(x0, y - 1), ImVec2(x1, y), colour(b.text_colour));
    }
  }
  End(pixels, w, h);
}

// The controls are rebuilt from the list each frame and the list is not changed: a click or pick
// is only reported, for the caller to apply. One result is returned, so a later control's replaces
// an earlier one's.
UiResult ImGuiScreen::DialogFrame(const std::vector<UiControl>& controls, uint32_t* pixels, int w, int h) {
  Begin(context_, &last_, w, h);
  UiResult result;
  // With the window at the origin and as large as the screen, control positions serve both as
  // window positions and as the screen positions draw takes.
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(static_cast<float>(w), static_cast<float>(h)));
  ImGui::Begin("dialog", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoBringToFrontOnFocus);
  ImDrawList* draw = ImGui::GetWindowDrawList();
  for (const UiControl& c : controls) {
    // Tells apart controls that share an id: id 5 at index 3 gives 323. Values cannot clash while
    // the list has at most 64 controls, and a control must keep its index for ImGui to know it
    // again next frame.
    ImGui::PushID(c.id * 64 + static_cast<int>(&c - controls.data()));
    ImVec2 at(static_cast<float>(c.x), static_cast<float>(c.y));
    std::string label = Label(c.text);
    if (!c.enabled) ImGui::BeginDisabled();
    switch (c.kind) {
      case UiControl::kGroupBox: {
        float top = at.y + ImGui::GetFontSize() / 2;
        draw->AddRect(ImVec2(at.x, top), ImVec2(at.x + c.w, at.y + c.h), ImGui::GetColorU32(ImGuiCol_Border));
        ImVec2 size = ImGui::CalcTextSize(label.c_str());
        // Clears a gap in the frame behind the title, 2 pixels wider on each side: a 40 pixel
        // title at +8 gets +6 to +50. It must come between the frame and the text.
        draw->AddRectFilled(ImVec2(at.x + 6, at.y), ImVec2(at.x + 10 + size.x, at.y + size.y),
                            ImGui::GetColorU32(ImGuiCol_WindowBg));
        draw->AddText(ImVec2(at.x + 8, at.y), ImGui::GetColorU32(ImGuiCol_Text), label.c_str());
        break;
      }
      case UiControl::kStatic:
        ImGui::SetCursorPos(at);
        ImGui::TextUnformatted(label.c_str());
        // GetItemRectMin is about the last item, so this must directly follow the text.
        UnderlineMnemonic(draw, ImGui::GetItemRectMin(), c.text);
        break;
      case UiControl::kButton:
      case UiControl::kDefaultButton:
        ImGui::SetCursorPos(at);
        if (ImGui::Button(label.c_str(), ImVec2(static_cast<float>(c.w), static_cast<float>(c.h)))) {
          result.type = UiResult::kClick;
          result.id = c.id;
        }
        break;
      case UiControl::kRadio:
      case UiControl::kCheckBox:
        ImGui::SetCursorPos(at);
        // Checkbox flips the bool it is given, so it works on a copy and c stays as the caller set
        // it.
        if (c.kind == UiControl::kRadio ? ImGui::RadioButton(label.c_str(), c.checked) : [&] {
              bool v = c.checked;
              return ImGui::Checkbox(label.c_str(), &v);
            }()) {
          result.type = UiResult::kClick;
          result.id = c.id;
        }
        // The label begins right of the mark, a square of frame height, after the inner spacing
        // and below the frame's padding.
        UnderlineMnemonic(draw,
                          ImVec2(ImGui::GetItemRectMin().x + ImGui::GetFrameHeight() +
                                     ImGui::GetStyle().ItemInnerSpacing.x,
                                 ImGui::GetItemRectMin().y + ImGui::GetStyle().FramePadding.y),
                          c.text);
        break;
      case UiControl::kCombo: {
        ImGui::SetCursorPos(at);
        ImGui::SetNextItemWidth(static_cast<float>(c.w));
        // A selection outside the list, such as -1, shows an empty box instead of indexing items.
        const char* shown = c.selected >= 0 && c.selected < static_cast<int>(c.items.size())
                                ? c.items[c.selected].c_str()
                                : "";
        if (ImGui::BeginCombo("##combo", shown)) {
          for (int i = 0; i < static_cast<int>(c.items.size()); ++i)
            if (ImGui::Selectable(c.items[i].c_str(), i == c.selected)) {
              result.type = UiResult::kPick;
              result.id = c.id;
              result.index = i;
            }
          ImGui::EndCombo();
        }
        break;
      }
    }
    if (!c.enabled) ImGui::EndDisabled();
    if (c.focused)
      draw->AddRect(ImVec2(at.x - 2, at.y - 2), ImVec2(at.x + c.w + 2, at.y + c.h + 2), IM_COL32(0, 84, 153, 255));
    ImGui::PopID();
  }
  // Escape replaces a click of the same frame and reports id 2. Enter counts only when no control
  // reported anything, and presses the enabled default button, the last one if there are several.
  if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape))) result = {UiResult::kCancel, 2, 0};
  else if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter)) && result.type == UiResult::kNone)
    for (const UiControl& c : controls)
      if (c.kind == UiControl::kDefaultButton && c.enabled) result = {UiResult::kClick, c.id, 0};
  ImGui::End();
  End(pixels, w, h);
  return result;
}

std::unique_ptr<UiScreen> NewImGuiScreen() { return std::make_unique<ImGuiScreen>(); }

}  // namespace platform::backend
