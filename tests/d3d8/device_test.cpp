// The device's life: references, the lost / not-reset cycle, reset rules.
#include "device_fixture.h"

namespace d3d8_test {
namespace {

using testing_platform::LiveDirect3DObjects;

TEST_F(DeviceTest, ReleaseReportsReferencesHeldByItsObjects) {
  long before = LiveDirect3DObjects();
  device_ = Create(D3DDEVTYPE_HAL);
  ASSERT_NE(device_, nullptr);
  IDirect3DTexture8* tex = nullptr;
  IDirect3DVertexBuffer8* vb = nullptr;
  ASSERT_EQ(device_->CreateTexture(16, 16, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, &tex), D3D_OK);
  ASSERT_EQ(device_->CreateVertexBuffer(8400, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, 0, D3DPOOL_DEFAULT, &vb), D3D_OK);
  // The device itself, the texture and the buffer.
  EXPECT_EQ(testing_platform::DeviceReferenceCount(device_), 3u);
  // A texture bound to a stage or held by a state block keeps only itself.
  device_->SetTexture(0, tex);
  EXPECT_EQ(tex->Release(), 0u);
  EXPECT_EQ(vb->Release(), 0u);
  EXPECT_EQ(testing_platform::DeviceReferenceCount(device_), 1u);
  EXPECT_EQ(device_->Release(), 0u);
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
  EXPECT_EQ(back->Release(), 0u);     // and that was the last reference
  device_ = nullptr;
}

TEST_F(DeviceTest, LostThenNotResetThenReset) {
  device_ = Create(D3DDEVTYPE_HAL);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);
  testing_platform::ForceDeviceLoss(device_);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  D3DPRESENT_PARAMETERS p = WindowedParams(80, 60);
  EXPECT_EQ(device_->Reset(&p), D3DERR_DEVICELOST);
  testing_platform::EndDeviceLoss(device_);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  ASSERT_EQ(device_->Reset(&p), D3D_OK);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);
  IDirect3DSurface8* back = nullptr;
  device_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back);
  D3DSURFACE_DESC desc;
  back->GetDesc(&desc);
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
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  vb->Release();
  EXPECT_EQ(device_->Reset(&p), D3D_OK);  // the managed texture survives
  managed->Release();
}

TEST_F(DeviceTest, ChosenCreationCallFails) {
  testing_platform::FailDirect3DCall("CreateDevice", D3DERR_OUTOFVIDEOMEMORY);
  D3DPRESENT_PARAMETERS p = WindowedParams(64, 48);
  IDirect3DDevice8* d = nullptr;
  EXPECT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, FakeWindow(), D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &d),
            D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(d, nullptr);
  device_ = Create(D3DDEVTYPE_HAL);  // only once
  EXPECT_NE(device_, nullptr);
}

}  // namespace
}  // namespace d3d8_test
