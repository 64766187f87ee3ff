// A headless device for the text tests, with frames cleared to blue and read
// back as pixels.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d8.h"
#include "platform/d3dx8.h"
#include "platform_reset.h"
#include "test_window.h"
#include "testing/testing.h"

// SetUp builds a fresh platform, a Direct3D object and a windowed device, and TearDown releases
// them and checks that nothing still holds a reference. A test draws between BeginFrame and
// EndFrame; EndFrame stores the presented frame in frame_, which the pixel helpers read, so they
// show the last finished frame and not drawing in progress. A derived fixture must run this SetUp
// before its own device work and free its device objects before this TearDown.
class DeviceFixture : public ::testing::Test {
 protected:
  static constexpr DWORD kBlue = 0x000000FF;

  void SetUp() override {
    ResetPlatform();
    // Zero keeps the platform's default adapter. The replacement has to be in place before the
    // Direct3D object is created.
    if (maxTextureWidth_) {
      platform::d3d8::AdapterConfig adapter = platform::testing::MakeDirect3DAdapter(
          "Test", {1024, 768, 60, D3DFMT_X8R8G8B8}, {{640, 480, 60, D3DFMT_X8R8G8B8}});
      adapter.hal.caps.MaxTextureWidth = maxTextureWidth_;
      platform::testing::SetDirect3DAdapters({adapter});
    }
    d3d_ = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(d3d_, nullptr);
    params_ = platform::testing::WindowedPresentParams(Window(), kWidth, kHeight);
    ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, Window(), D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                 &params_, &device_),
              D3D_OK);
  }
  void TearDown() override {
    platform::testing::ClearDirect3DFailures();
    // SetUp may have stopped at a failed assertion, so either pointer can still be null.
    if (device_) {
      // The device goes first because it holds a reference to the Direct3D object, whose count
      // could not reach zero before that.
      EXPECT_EQ(device_->Release(), 0u);
    }
    if (d3d_) {
      EXPECT_EQ(d3d_->Release(), 0u);
    }
    device_ = nullptr;
    d3d_ = nullptr;
    ResetPlatform();
  }

  // The next device reports this widest texture; call before SetUp runs
  // again, so tests that need it re-create the device.
  void SetMaxTextureWidth(DWORD width) {
    // Both calls are virtual, so a derived fixture's own objects are torn down and rebuilt too.
    TearDown();
    maxTextureWidth_ = width;
    SetUp();
    maxTextureWidth_ = 0;
  }

  static HWND Window() { return TestWindow(); }
  static LONG Width() { return kWidth; }
  static LONG Height() { return kHeight; }

  HRESULT ResetDevice() { return device_->Reset(&params_); }
  void InjectFailure(platform::testing::Direct3DCall call, HRESULT hr) {
    platform::testing::FailDirect3DCall(call, hr);
  }
  void ClearInjectedFailures() { platform::testing::ClearDirect3DFailures(); }

  void BeginFrame() {
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlue, 1.0f, 0);
    device_->BeginScene();
  }
  void EndFrame() {
    device_->EndScene();
    device_->Present(nullptr, nullptr, nullptr, nullptr);
    frame_ = platform::testing::LastPresentedFrame();
  }

  // The presented frame's pixel as 0x00RRGGBB; outside the frame, blue.
  DWORD Pixel(LONG x, LONG y) const {
    // Text clipped at an edge therefore counts as untouched background.
    if (x < 0 || y < 0 || x >= static_cast<LONG>(frame_.width) || y >= static_cast<LONG>(frame_.height))
      return kBlue;
    // The top byte is dropped, so a colour compared with this must have a zero top byte.
    return frame_.At(x, y) & 0x00FFFFFF;
  }
  std::vector<DWORD> Frame() const {
    std::vector<DWORD> pixels;
    for (uint32_t p : frame_.pixels) pixels.push_back(p & 0x00FFFFFF);
    return pixels;
  }
  static int CountDifferences(const std::vector<DWORD>& a, const std::vector<DWORD>& b) {
    int n = 0;
    // Only the common length is compared; extra pixels in the longer frame are not counted.
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) n += a[i] != b[i];
    return n;
  }
  int CountPixelsNot(DWORD color) const { return CountPixelsNotIn(color, 0, 0, kWidth, kHeight); }
  int CountPixelsNotIn(DWORD color, LONG left, LONG top, LONG right, LONG bottom) const {
    int n = 0;
    // Right and bottom are exclusive and the box is cut to the target: (-5, 0, 10, 2) covers 20
    // pixels.
    for (LONG y = std::max<LONG>(top, 0); y < std::min<LONG>(bottom, kHeight); ++y)
      for (LONG x = std::max<LONG>(left, 0); x < std::min<LONG>(right, kWidth); ++x) n += Pixel(x, y) != color;
    return n;
  }
  // The smallest box around every pixel that is not the colour.
  RECT InkBounds(DWORD background) const {
    // Starts inside out so the first pixel found sets all sides. A single one at (5, 7) gives {5,
    // 7, 6, 8}; with none, left stays greater than right.
    RECT r = {kWidth, kHeight, 0, 0};
    for (LONG y = 0; y < kHeight; ++y)
      for (LONG x = 0; x < kWidth; ++x)
        if (Pixel(x, y) != background) {
          r.left = std::min(r.left, x);
          r.top = std::min(r.top, y);
          r.right = std::max(r.right, x + 1);
          r.bottom = std::max(r.bottom, y + 1);
        }
    return r;
  }

  // The 16-bit texels of a texture's top level, row by row.
  static std::vector<WORD> ReadTexels16(IDirect3DTexture8* texture) {
    std::vector<WORD> texels;
    D3DSURFACE_DESC desc;
    if (!texture || FAILED(texture->GetLevelDesc(0, &desc))) return texels;
    D3DLOCKED_RECT locked;
    if (FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY))) return texels;
    for (UINT y = 0; y < desc.Height; ++y) {
      // Pitch is in bytes and may exceed the row's texels, so the step is taken on a byte pointer
      // before the cast.
      const WORD* row = reinterpret_cast<const WORD*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch);
      texels.insert(texels.end(), row, row + desc.Width);
    }
    texture->UnlockRect(0);
    return texels;
  }

  static constexpr LONG kWidth = 320;
  static constexpr LONG kHeight = 200;
  IDirect3D8* d3d_ = nullptr;
  IDirect3DDevice8* device_ = nullptr;
  D3DPRESENT_PARAMETERS params_{};
  platform::testing::Frame frame_;
  DWORD maxTextureWidth_ = 0;
};
