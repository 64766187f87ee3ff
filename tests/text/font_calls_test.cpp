// What the texture font asks of the device: the recorded text states, the
// frame around every drawing operation and the batches of glyphs.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/text/call_log_device.h"
#include "tests/text/device_fixture.h"
#include "text/texture_font.h"

namespace {

class FontCallsTest : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    log_ = std::make_unique<CallLogDevice>(device_);
  }
  void TearDown() override {
    log_.reset();
    DeviceFixture::TearDown();
  }
  std::unique_ptr<TextureFont> ReadyFont(DWORD style) {
    auto font = std::make_unique<TextureFont>("Arial", 12, style);
    EXPECT_EQ(font->CreateDeviceResources(log_.get()), S_OK);
    EXPECT_EQ(font->CreateVolatileResources(), S_OK);
    log_->calls.clear();
    return font;
  }
  std::unique_ptr<CallLogDevice> log_;
};

// Both blocks record the same 30 states; the depth test follows the style.
TEST_F(FontCallsTest, BothStateBlocksRecordTheThirtyTextStates) {
  for (DWORD style : {0u, FONTSTYLE_DEPTHTEST}) {
    SCOPED_TRACE(style);
    TextureFont font("Arial", 12, style);
    ASSERT_EQ(font.CreateDeviceResources(log_.get()), S_OK);
    log_->calls.clear();
    ASSERT_EQ(font.CreateVolatileResources(), S_OK);
    const std::vector<LoggedCall>& calls = log_->calls;
    ASSERT_EQ(calls.size(), 1u + 2 * 32);
    EXPECT_EQ(calls[0].name, "CreateVertexBuffer");
    EXPECT_EQ(calls[0].a, 8400u);
    EXPECT_EQ(calls[0].b, static_cast<DWORD>(D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC));
    EXPECT_EQ(calls[0].c, static_cast<DWORD>(D3DPOOL_DEFAULT));
    for (int block = 0; block < 2; ++block) {
      const size_t begin = 1 + block * 32;
      EXPECT_EQ(calls[begin].name, "BeginStateBlock");
      EXPECT_EQ(calls[begin + 1].name, "SetTexture");
      EXPECT_EQ(calls[begin + 2].name, "SetRenderState");
      EXPECT_EQ(calls[begin + 2].a, static_cast<DWORD>(D3DRS_ZENABLE));
      EXPECT_EQ(calls[begin + 2].b, style ? 1u : 0u);
      EXPECT_EQ(calls[begin + 31].name, "EndStateBlock");
      EXPECT_NE(calls[begin + 31].a, 0u);
      for (size_t i = 1; i < 31; ++i) {  // the same calls in both
        EXPECT_EQ(calls[1 + i].name, calls[33 + i].name);
        EXPECT_EQ(calls[1 + i].a, calls[33 + i].a);
        EXPECT_EQ(calls[1 + i].b, calls[33 + i].b);
        EXPECT_EQ(calls[1 + i].c, calls[33 + i].c);
      }
    }
    EXPECT_NE(calls[32].a, calls[64].a);  // two distinct blocks
  }
}

// Every drawing operation saves the caller's states, applies the text
// states, sets its vertex format and stream, and puts the caller's states
// back; an empty text draws nothing.
TEST_F(FontCallsTest, EveryDrawingIsFramedBySavingAndRestoringStates) {
  auto font = ReadyFont(0);
  ASSERT_EQ(font->DrawString(0, 0, 0xFFFFFF00, ""), S_OK);
  const std::vector<LoggedCall> frame = log_->calls;
  ASSERT_EQ(frame.size(), 6u);
  EXPECT_EQ(frame[0].name, "CaptureStateBlock");
  EXPECT_EQ(frame[1].name, "ApplyStateBlock");
  EXPECT_NE(frame[0].a, frame[1].a);
  EXPECT_EQ(frame[2].name, "SetVertexShader");
  EXPECT_EQ(frame[2].a, 0x144u);
  EXPECT_EQ(frame[3].name, "SetPixelShader");
  EXPECT_EQ(frame[4].name, "SetStreamSource");
  EXPECT_EQ(frame[4].c, 28u);
  EXPECT_EQ(frame[5].name, "ApplyStateBlock");
  EXPECT_EQ(frame[5].a, frame[0].a);

  log_->calls.clear();
  ASSERT_EQ(font->DrawString3D("", TEXTDRAW_SMOOTH | TEXTDRAW_TWOSIDED), S_OK);
  const std::vector<LoggedCall>& smooth = log_->calls;
  ASSERT_EQ(smooth.size(), 9u);
  EXPECT_EQ(smooth[2].a, 0x112u);
  EXPECT_EQ(smooth[4].c, 32u);
  EXPECT_EQ(smooth[5].b, static_cast<DWORD>(D3DTSS_MINFILTER));
  EXPECT_EQ(smooth[5].c, static_cast<DWORD>(D3DTEXF_LINEAR));
  EXPECT_EQ(smooth[6].b, static_cast<DWORD>(D3DTSS_MAGFILTER));
  EXPECT_EQ(smooth[7].a, static_cast<DWORD>(D3DRS_CULLMODE));
  EXPECT_EQ(smooth[7].b, static_cast<DWORD>(D3DCULL_NONE));
  EXPECT_EQ(smooth[8].name, "ApplyStateBlock");
}

// A batch holds 50 screen quads (300 records of 28 bytes) or 43 model-space
// quads (whole 32-byte records of the same 8400-byte buffer); spaces and
// control bytes cost nothing.
TEST_F(FontCallsTest, GlyphsAreDrawnInBatchesThatFitTheBuffer) {
  auto font = ReadyFont(0);
  const struct {
    std::string text;
    bool model;
    std::vector<DWORD> draws;
  } cases[] = {
      {"", false, {}},
      {"   \n\t\x7f\xc8", false, {}},
      {"a b", false, {4}},
      {std::string(49, 'x'), false, {98}},
      {std::string(50, 'x'), false, {100}},
      {std::string(51, 'x'), false, {100, 2}},
      {std::string(120, 'x'), false, {100, 100, 40}},
      {std::string(43, 'x'), true, {86}},
      {std::string(44, 'x'), true, {86, 2}},
      {std::string(100, 'x'), true, {86, 86, 28}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text.size() << (c.model ? " model" : " screen"));
    log_->calls.clear();
    if (c.model) {
      ASSERT_EQ(font->DrawString3D(c.text.c_str()), S_OK);
    } else {
      ASSERT_EQ(font->DrawString(0, 0, 0xFFFFFF00, c.text.c_str()), S_OK);
      log_->calls.clear();
      ASSERT_EQ(font->DrawStringScaled(-1, 1, 0.5f, 0.1f, 0.1f, 0xFFFFFF00, c.text.c_str()), S_OK);
    }
    EXPECT_EQ(log_->Draws(), c.draws);
  }
}

TEST_F(FontCallsTest, ReleasingCallsOnlyWhatExists) {
  auto font = ReadyFont(0);
  ASSERT_EQ(font->ReleaseVolatileResources(), S_OK);
  ASSERT_EQ(log_->calls.size(), 2u);
  EXPECT_EQ(log_->calls[0].name, "DeleteStateBlock");
  EXPECT_EQ(log_->calls[1].name, "DeleteStateBlock");
  log_->calls.clear();
  ASSERT_EQ(font->ReleaseVolatileResources(), S_OK);
  EXPECT_TRUE(log_->calls.empty());
  ASSERT_EQ(font->CreateVolatileResources(), S_OK);
  ASSERT_EQ(font->ReleaseDeviceResources(), S_OK);
  log_->calls.clear();
  // The device is forgotten: the handles are dropped without device calls.
  ASSERT_EQ(font->ReleaseVolatileResources(), S_OK);
  EXPECT_TRUE(log_->calls.empty());
  EXPECT_EQ(font->DrawString(0, 0, 0xFFFFFF00, "x"), E_FAIL);
  EXPECT_TRUE(log_->calls.empty());
  font.reset();
  EXPECT_TRUE(log_->calls.empty());
}

}  // namespace
