// A headless device on a test window, for the device tests.
#pragma once

#include <gtest/gtest.h>

#include "platform/d3d8.h"
#include "platform_reset.h"
#include "test_window.h"
#include "testing/testing.h"

namespace d3d8_test {

// Gives each device test a fresh platform and a Direct3D interface, and checks at the end that no
// references leaked. A test that stores its device in device_ leaves the release to TearDown; one
// that releases it itself must set device_ back to null.
inline D3DPRESENT_PARAMETERS WindowedParams(UINT w, UINT h, bool depth = true) {
  return platform::testing::WindowedPresentParams(TestWindow(), w, h, depth);
}

class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPlatform();
    d3d_ = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(d3d_, nullptr);
  }
  void TearDown() override {
    if (device_) {
      // Zero is expected, so a surface or buffer the test forgot to release fails here.
      EXPECT_EQ(device_->Release(), 0u);
    }
    if (d3d_) {
      EXPECT_EQ(d3d_->Release(), 0u);
    }
  }
  // Does not fill device_: the caller stores the result there or releases it.
  IDirect3DDevice8* Create(D3DDEVTYPE type, UINT w = 64, UINT h = 48, bool depth = true) {
    D3DPRESENT_PARAMETERS p = WindowedParams(w, h, depth);
    DWORD vp = type == D3DDEVTYPE_HAL ? D3DCREATE_HARDWARE_VERTEXPROCESSING : D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    IDirect3DDevice8* d = nullptr;
    EXPECT_EQ(d3d_->CreateDevice(0, type, TestWindow(), vp, &p, &d), D3D_OK);
    return d;
  }

  IDirect3D8* d3d_ = nullptr;
  IDirect3DDevice8* device_ = nullptr;
};

}  // namespace d3d8_test
