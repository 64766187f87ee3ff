// The device's life: references, the lost / not-reset cycle, reset rules.
#include "device_fixture.h"

#include "d3d8/window_bridge.h"

namespace d3d8_test {
namespace {

using platform::testing::LiveDirect3DObjects;

// Follows a device from creation to its last release and checks the result code at each turn.
// Objects made from the device count as references to it, and a lost device goes through not-reset
// before Reset revives it. The full-screen tests swap the window bridge's callbacks to steer the
// focus, and others replace the adapters or pass arguments that must be refused. Tests share the
// fixture's d3d_ and device_, which TearDown releases, so references held in local variables must
// be gone by then.
TEST_F(DeviceTest, ReleaseReportsReferencesHeldByItsObjects) {
  // Counted after SetUp made d3d_, so that interface is in both readings and only what this test
  // creates can make them differ.
  long before = LiveDirect3DObjects();
  device_ = Create(D3DDEVTYPE_HAL);
  ASSERT_NE(device_, nullptr);
  IDirect3DTexture8* tex = nullptr;
  IDirect3DVertexBuffer8* vb = nullptr;
  ASSERT_EQ(device_->CreateTexture(16, 16, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, &tex), D3D_OK);
  ASSERT_EQ(device_->CreateVertexBuffer(8400, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, 0, D3DPOOL_DEFAULT, &vb), D3D_OK);
  // The device itself, the texture and the buffer.
  EXPECT_EQ(platform::testing::DeviceReferenceCount(device_), 3u);
  // A texture bound to a stage or held by a state block keeps only itself.
  device_->SetTexture(0, tex);
  // The texture is still bound to stage 0, yet the count returned is zero: the binding does not
  // show up in the caller's count, nor in the device's count below.
  EXPECT_EQ(tex->Release(), 0u);
  EXPECT_EQ(vb->Release(), 0u);
  EXPECT_EQ(platform::testing::DeviceReferenceCount(device_), 1u);
  EXPECT_EQ(device_->Release(), 0u);
  // Already released above; without this TearDown would release it a second time.
  device_ = nullptr;
  EXPECT_EQ(LiveDirect3DObjects(), before);
}

TEST_F(DeviceTest, StrayReferenceKeepsTheDevice) {
  device_ = Create(D3DDEVTYPE_REF);
  IDirect3DSurface8* back = nullptr;
  ASSERT_EQ(device_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  D3DSURFACE_DESC desc;
  ASSERT_EQ(back->GetDesc(&desc), D3D_OK);
  EXPECT_EQ(desc.Width, 64u);
  EXPECT_EQ(desc.Height, 48u);
  EXPECT_EQ(device_->Release(), 1u);  // the back buffer still holds it
  // This zero is the surface's own count. Its release also drops the last hold on the device, so
  // device_ must not be touched afterwards.
  EXPECT_EQ(back->Release(), 0u);     // and that was the last reference
  device_ = nullptr;
}

TEST_F(DeviceTest, LostThenNotResetThenReset) {
  device_ = Create(D3DDEVTYPE_HAL);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);
  platform::testing::ForceDeviceLoss(device_);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  D3DPRESENT_PARAMETERS p = WindowedParams(80, 60);
  // While the loss lasts even a valid Reset is refused, and with the loss code rather than the
  // not-reset one.
  EXPECT_EQ(device_->Reset(&p), D3DERR_DEVICELOST);
  // Ending the loss does not revive the device; it only moves it to the state where Reset can
  // succeed.
  platform::testing::EndDeviceLoss(device_);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  // Present keeps answering with the loss code in the not-reset state, so only
  // TestCooperativeLevel tells the two states apart.
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  ASSERT_EQ(device_->Reset(&p), D3D_OK);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);
  IDirect3DSurface8* back = nullptr;
  device_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back);
  D3DSURFACE_DESC desc;
  back->GetDesc(&desc);
  // desc is a filled-in copy and stays valid. Keeping the surface would make the device's release
  // in TearDown return more than zero.
  back->Release();
  EXPECT_EQ(desc.Width, 80u);
  EXPECT_EQ(desc.Height, 60u);
}

TEST_F(DeviceTest, ResetFailsWhileDefaultPoolObjectsLive) {
  device_ = Create(D3DDEVTYPE_HAL);
  IDirect3DVertexBuffer8* vb = nullptr;
  IDirect3DTexture8* managed = nullptr;
  ASSERT_EQ(device_->CreateVertexBuffer(64, 0, 0, D3DPOOL_DEFAULT, &vb), D3D_OK);
  ASSERT_EQ(device_->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed), D3D_OK);
  D3DPRESENT_PARAMETERS p = WindowedParams(64, 48);
  EXPECT_EQ(device_->Reset(&p), D3DERR_INVALIDCALL);
  // The device was never lost: the refused Reset alone put it in this state, and it stays there
  // until a Reset succeeds.
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  vb->Release();
  EXPECT_EQ(device_->Reset(&p), D3D_OK);  // the managed texture survives
  managed->Release();
}

TEST_F(DeviceTest, ChosenCreationCallFails) {
  // Arms a failure for the next CreateDevice. The arguments used below are otherwise valid, so the
  // error can only come from here.
  platform::testing::FailDirect3DCall(platform::testing::Direct3DCall::kCreateDevice,
                                      D3DERR_OUTOFVIDEOMEMORY);
  D3DPRESENT_PARAMETERS p = WindowedParams(64, 48);
  IDirect3DDevice8* d = nullptr;
  EXPECT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, TestWindow(), D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &d),
            D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(d, nullptr);
  device_ = Create(D3DDEVTYPE_HAL);  // only once
  EXPECT_NE(device_, nullptr);
}

}  // namespace
}  // namespace d3d8_test

namespace d3d8_test {
namespace {

// A window bridge whose window has the focus when the test says so.
class FullScreenTest : public DeviceTest {
 protected:
  // The base set-up comes first, so the bridge is saved and changed after the platform reset.
  // saved_ is a copy, while b refers to the live bridge that the device asks.
  void SetUp() override {
    DeviceTest::SetUp();
    saved_ = platform::d3d8::TheWindowBridge();
    platform::d3d8::WindowBridge& b = platform::d3d8::TheWindowBridge();
    b.is_window = [](HWND) { return true; };
    b.has_focus = [](HWND) { return focused_; };
    b.set_fullscreen = [](HWND, bool full, UINT) { fullscreen_ = full; };
    focused_ = true;
    fullscreen_ = false;
  }
  // The device is released while the test's callbacks are still in place, and only then does the
  // real bridge return.
  void TearDown() override {
    DeviceTest::TearDown();
    platform::d3d8::TheWindowBridge() = saved_;
  }
  // The size must be one of the adapter's modes, unlike that of a windowed device.
  static D3DPRESENT_PARAMETERS FullScreenParams(UINT w, UINT h) {
    D3DPRESENT_PARAMETERS p = WindowedParams(w, h);
    p.Windowed = FALSE;
    return p;
  }

  platform::d3d8::WindowBridge saved_;
  // Static because the callbacks capture nothing and can reach only static members. SetUp sets
  // both again, so no value carries over between tests.
  static inline bool focused_ = true;
  static inline bool fullscreen_ = false;
};

TEST_F(FullScreenTest, LosesItselfWithTheFocusAndComesBackByReset) {
  D3DPRESENT_PARAMETERS bad = FullScreenParams(700, 500);
  IDirect3DDevice8* d = nullptr;
  EXPECT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, TestWindow(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &bad, &d),
            D3DERR_INVALIDCALL);  // not a mode of the adapter
  D3DPRESENT_PARAMETERS p = FullScreenParams(800, 600);
  ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, TestWindow(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device_),
            D3D_OK);
  EXPECT_TRUE(fullscreen_);
  D3DDISPLAYMODE mode;
  // The adapter's mode follows the full-screen device: it now reports the back buffer's size
  // instead of the desktop's.
  d3d_->GetAdapterDisplayMode(0, &mode);
  EXPECT_EQ(mode.Width, 800u);
  EXPECT_EQ(mode.Height, 600u);

  // No message goes to the device. It learns of the change by asking has_focus, and the next
  // cooperative-level check reports the loss.
  focused_ = false;
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);  // harmless while lost
  focused_ = true;
  // Getting the focus back is not enough; the device waits for a Reset, just as after a forced
  // loss.
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  // Resetting to a window also leaves full screen, so the bridge is told and the desktop mode
  // returns.
  D3DPRESENT_PARAMETERS w = WindowedParams(320, 240);
  ASSERT_EQ(device_->Reset(&w), D3D_OK);
  EXPECT_FALSE(fullscreen_);
  d3d_->GetAdapterDisplayMode(0, &mode);
  EXPECT_EQ(mode.Width, 1024u);  // the desktop again
  EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);
  // A window keeps rendering without the focus.
  focused_ = false;
  EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);
}

TEST_F(DeviceTest, HeadlessAdapterReportsTheFixedModesAndChecks) {
  EXPECT_EQ(d3d_->GetAdapterCount(), 1u);
  D3DADAPTER_IDENTIFIER8 id;
  ASSERT_EQ(d3d_->GetAdapterIdentifier(0, D3DENUM_NO_WHQL_LEVEL, &id), D3D_OK);
  EXPECT_STREQ(id.Description, "Software Rasterizer");
  ASSERT_EQ(d3d_->GetAdapterModeCount(0), 6u);
  D3DDISPLAYMODE m;
  // Mode indices start at zero, so this is the fifth of the six.
  d3d_->EnumAdapterModes(0, 4, &m);
  EXPECT_EQ(m.Width, 800u);
  EXPECT_EQ(m.Format, D3DFMT_R5G6B5);
  D3DCAPS8 hal, ref;
  d3d_->GetDeviceCaps(0, D3DDEVTYPE_HAL, &hal);
  d3d_->GetDeviceCaps(0, D3DDEVTYPE_REF, &ref);
  EXPECT_TRUE(hal.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
  EXPECT_TRUE(hal.DevCaps & D3DDEVCAPS_PUREDEVICE);
  EXPECT_FALSE(ref.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
  EXPECT_TRUE(ref.Caps2 & D3DCAPS2_CANRENDERWINDOWED);
  EXPECT_GE(hal.MaxTextureWidth, 1024u);
  struct Check {
    HRESULT got, want;
  };
  // The calls run while the table is being filled, so got already holds each result. The loop only
  // compares, and a failure prints the row's index.
  const Check checks[] = {
      {d3d_->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, FALSE), D3D_OK},
      {d3d_->CheckDeviceType(0, D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, FALSE), D3D_OK},
      {d3d_->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_A1R5G5B5, D3DFMT_A1R5G5B5, FALSE), D3DERR_NOTAVAILABLE},
      {d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                               D3DFMT_D16), D3D_OK},
      {d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                               D3DFMT_D24S8), D3D_OK},
      {d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                               D3DFMT_A8R8G8B8), D3DERR_NOTAVAILABLE},
      {d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_A4R4G4B4), D3D_OK},
      {d3d_->CheckDepthStencilMatch(0, D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_D16), D3D_OK},
      {d3d_->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, D3DMULTISAMPLE_NONE), D3D_OK},
      {d3d_->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, D3DMULTISAMPLE_2_SAMPLES),
       D3DERR_NOTAVAILABLE},
      {d3d_->GetAdapterIdentifier(1, 0, &id), D3DERR_INVALIDCALL},
  };
  for (size_t i = 0; i < sizeof checks / sizeof checks[0]; ++i) EXPECT_EQ(checks[i].got, checks[i].want) << i;
}

TEST_F(DeviceTest, TestLayerSetsTheAdapters) {
  // The interface from SetUp is dropped so that a new one can be created once the adapters are
  // replaced.
  d3d_->Release();
  D3DDISPLAYMODE desk{1280, 1024, 60, D3DFMT_R5G6B5};
  platform::d3d8::AdapterConfig a = platform::testing::MakeDirect3DAdapter("one", desk, {{640, 480, 60, D3DFMT_R5G6B5}});
  platform::d3d8::AdapterConfig b = a;
  // The second adapter has no HAL device at all, so its capabilities are unavailable while those
  // of its REF device can still be read.
  b.hal.present = false;
  b.ref.caps.Caps2 = 0;
  platform::testing::SetDirect3DAdapters({a, b});
  d3d_ = Direct3DCreate8(D3D_SDK_VERSION);
  EXPECT_EQ(d3d_->GetAdapterCount(), 2u);
  D3DCAPS8 caps;
  EXPECT_EQ(d3d_->GetDeviceCaps(1, D3DDEVTYPE_HAL, &caps), D3DERR_NOTAVAILABLE);
  EXPECT_EQ(d3d_->GetDeviceCaps(1, D3DDEVTYPE_REF, &caps), D3D_OK);
  // Adapter b began as a copy of a, so the ordinal has to come from its place in the list.
  EXPECT_EQ(caps.AdapterOrdinal, 1u);
  D3DDISPLAYMODE m;
  d3d_->GetAdapterDisplayMode(0, &m);
  EXPECT_EQ(m.Width, 1280u);
  // A hardware behaviour on a device without hardware transform fails.
  D3DPRESENT_PARAMETERS p = WindowedParams(64, 48);
  // Matches the 16-bit desktop format given to the adapter above.
  p.BackBufferFormat = D3DFMT_R5G6B5;
  IDirect3DDevice8* d = nullptr;
  EXPECT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_REF, TestWindow(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &d),
            D3DERR_INVALIDCALL);
  // The same call with software processing succeeds, so the behaviour flag alone caused the
  // refusal.
  ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_REF, TestWindow(), D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &d), D3D_OK);
  d->Release();
  // Puts the usual adapters back for later tests. d3d_ is still alive here and is released in
  // TearDown.
  platform::testing::ResetDirect3DAdapters();
}

}  // namespace
}  // namespace d3d8_test

namespace d3d8_test {
namespace {

TEST_F(DeviceTest, BadArgumentsGiveErrorsNotCrashes) {
  device_ = Create(D3DDEVTYPE_HAL, 16, 16);
  IDirect3DTexture8* t = nullptr;
  IDirect3DVertexBuffer8* vb = nullptr;
  IDirect3DSurface8* s = nullptr;
  // At four bytes a texel this needs 2^30 * 4 * 4 = 2^34 bytes, which would wrap to zero in 32
  // bits and look like a tiny texture.
  EXPECT_EQ(device_->CreateTexture(1u << 30, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_D16, D3DPOOL_MANAGED, &t), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->CreateVertexBuffer(0xFFFFFFFFu, 0, 0, D3DPOOL_MANAGED, &vb), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->CreateImageSurface(0, 4, D3DFMT_A8R8G8B8, &s), D3DERR_INVALIDCALL);
  ASSERT_EQ(device_->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &vb), D3D_OK);
  BYTE* p = nullptr;
  // The range would end at 60 + 8 = 68, past the 64 bytes of the buffer. A refused Lock leaves
  // nothing locked, so the Unlock after it fails too.
  EXPECT_EQ(vb->Lock(60, 8, &p, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(vb->Unlock(), D3DERR_INVALIDCALL);
  // Indices past the vertices given are skipped, nothing is read beyond.
  float tri[3][3] = {{-1, -1, 0.5f}, {-1, 1, 0.5f}, {1, -1, 0.5f}};
  // The third index points far past the three vertices, so the only triangle is dropped and the
  // draw still succeeds.
  const uint16_t idx[3] = {0, 1, 60000};
  device_->SetVertexShader(D3DFVF_XYZ);
  EXPECT_EQ(device_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, idx, D3DFMT_INDEX16, tri, 12), D3D_OK);
  // A stream too short for the draw is refused.
  device_->SetStreamSource(0, vb, 12);
  // 64 bytes at a stride of 12 hold five whole vertices, while 100 triangles ask for 300. The call
  // still reports success.
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 100), D3D_OK);  // only whole vertices are drawn
  // Three vertices for each of 0x7FFFFFFF triangles is over six billion, more than 32 bits can
  // count.
  EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 0x7FFFFFFF, tri, 12), D3DERR_INVALIDCALL);  // absurd count
  EXPECT_EQ(device_->SetVertexShader(0x3), D3DERR_INVALIDCALL);          // an unknown shader handle
  EXPECT_EQ(device_->BeginScene(), D3D_OK);
  // Scenes do not nest, and the refused call leaves the first one open, so one EndScene closes it
  // and the next fails.
  EXPECT_EQ(device_->BeginScene(), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->EndScene(), D3D_OK);
  EXPECT_EQ(device_->EndScene(), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0), D3DERR_INVALIDCALL);  // D16 has none
  // The buffer is still bound to stream 0, but the test's own reference must go before TearDown
  // checks the device's count.
  vb->Release();
}

}  // namespace
}  // namespace d3d8_test
