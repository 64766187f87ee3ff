// The HAL device (tiled, on worker threads) and the REF device (one thread)
// draw the same pixels for a scene like the game's.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "d3d8/device_state.h"
#include "device_fixture.h"
#include "platform/d3dx8.h"
#include "game_lighting.h"

namespace d3d8_test {
namespace {

using platform::testing::Frame;

struct TLVertex {
  float x, y, z, rhw;
  D3DCOLOR color;
  float u, v;
};

// The game's camera over a 400x300 target, from a height.
void LookDownFrom(IDirect3DDevice8* d, float height) {
  D3DXMATRIX view, proj;
  D3DXVECTOR3 eye(0.0f, height, -0.0001f), at(0, 0, 0), up(0, 1, 0);
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  D3DXMatrixPerspectiveFovLH(&proj, 0.7853982f, 400.0f / 300.0f, 1.0f, 100.0f);
  d->SetTransform(D3DTS_VIEW, &view);
  d->SetTransform(D3DTS_PROJECTION, &proj);
}

Frame DrawScene(IDirect3DDevice8* d) {
  ID3DXMesh* teapot = nullptr;
  ID3DXMesh* sphere = nullptr;
  EXPECT_EQ(D3DXCreateTeapot(d, &teapot, nullptr), D3D_OK);
  EXPECT_EQ(D3DXCreateSphere(d, 0.75f, 8, 8, &sphere, nullptr), D3D_OK);
  UseGameMaterialAndLight(d);
  d->SetRenderState(D3DRS_FOGCOLOR, 0x00FFFFFF);
  d->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
  d->SetRenderState(D3DRS_FOGSTART, platform::d3d8::FloatBits(19.0f));
  d->SetRenderState(D3DRS_FOGEND, platform::d3d8::FloatBits(22.0f));
  LookDownFrom(d, 20.0f);
  D3DXMATRIX world;
  d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x000000FF, 1.0f, 0);
  d->BeginScene();
  for (int i = 0; i < 13; ++i) {
    D3DXMatrixRotationY(&world, 0.4f * (float)i);
    world._41 = -5.0f + (float)(i % 5) * 2.5f;
    world._43 = -4.0f + (float)(i / 5) * 3.5f;
    d->SetTransform(D3DTS_WORLD, &world);
    // Some outlined, some fogged: every path of the rasteriser takes part.
    d->SetRenderState(D3DRS_FILLMODE, i % 4 == 1 ? D3DFILL_WIREFRAME : D3DFILL_SOLID);
    d->SetRenderState(D3DRS_FOGENABLE, i % 3 == 0);
    (i % 2 ? sphere : teapot)->DrawSubset(0);
  }
  d->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
  d->SetRenderState(D3DRS_FOGENABLE, FALSE);
  // Blended text-like quads across the top.
  d->SetRenderState(D3DRS_ZENABLE, FALSE);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  d->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  for (int q = 0; q < 20; ++q) {
    float x0 = q * 8.0f - 0.5f, x1 = x0 + 7.0f, y0 = 1.5f, y1 = 12.5f;
    D3DCOLOR c = 0x80FFFF00;
    TLVertex v[6] = {{x0, y1, 0.9f, 1, c, 0, 1}, {x0, y0, 0.9f, 1, c, 0, 0}, {x1, y1, 0.9f, 1, c, 1, 1},
                     {x1, y0, 0.9f, 1, c, 1, 0}, {x1, y1, 0.9f, 1, c, 1, 1}, {x0, y0, 0.9f, 1, c, 0, 0}};
    d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof(TLVertex));
  }
  d->EndScene();
  teapot->Release();
  sphere->Release();
  return platform::testing::ReadBackBuffer(d);
}

TEST_F(DeviceTest, HalAndRefDrawTheSamePixels) {
  IDirect3DDevice8* hal = Create(D3DDEVTYPE_HAL, 400, 300);
  IDirect3DDevice8* ref = Create(D3DDEVTYPE_REF, 400, 300);
  long threaded = platform::testing::ThreadedRenderCount();
  ASSERT_NE(hal, nullptr);
  ASSERT_NE(ref, nullptr);
  Frame a = DrawScene(hal), b = DrawScene(ref);
  ASSERT_EQ(a.pixels.size(), b.pixels.size());
  size_t differ = 0, red = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    differ += a.pixels[i] != b.pixels[i];
    red += (a.pixels[i] & 0xFFFF) == 0 && (a.pixels[i] & 0xFF0000) != 0;
  }
  EXPECT_EQ(differ, 0u);
  EXPECT_GT(platform::testing::ThreadedRenderCount(), threaded);  // the HAL frame ran on its workers
  EXPECT_GT(red, 3000u);  // the lit objects are there
  // The blended quads: yellow at half over blue.
  EXPECT_EQ(a.At(3, 5) & 0xFFFFFF, 0x80807Fu);
  EXPECT_EQ(hal->Release(), 0u);
  EXPECT_EQ(ref->Release(), 0u);
}

// Frames that leave the depth buffer to the next one, clear parts of the
// target only, or clear the depth in the middle of a frame or alone.
void DrawFrames(IDirect3DDevice8* d, Frame out[3]) {
  ID3DXMesh* teapot = nullptr;
  ASSERT_EQ(D3DXCreateTeapot(d, &teapot, nullptr), D3D_OK);
  UseGameMaterialAndLight(d);
  LookDownFrom(d, 8.0f);
  D3DXMATRIX world;
  auto teapot_at = [&](float x, float z, float turn) {
    D3DXMatrixRotationY(&world, turn);
    world._41 = x;
    world._43 = z;
    d->SetTransform(D3DTS_WORLD, &world);
    teapot->DrawSubset(0);
  };
  d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x000000FF, 1.0f, 0);
  d->BeginScene();
  teapot_at(-1.0f, 0.0f, 0.3f);
  // The depth of a square inside and across tiles forgotten, then a teapot
  // through it.
  D3DRECT square{130, 70, 230, 170};
  d->Clear(1, &square, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  teapot_at(0.5f, 0.5f, 1.1f);
  d->EndScene();
  out[0] = platform::testing::ReadBackBuffer(d);
  // The next frame clears two strips of colour only and draws against the
  // depth the last one left.
  D3DRECT strips[2] = {{0, 0, 400, 40}, {0, 200, 200, 300}};
  d->Clear(2, strips, D3DCLEAR_TARGET, 0x00203040, 1.0f, 0);
  d->BeginScene();
  teapot_at(0.0f, -0.5f, 2.0f);
  d->EndScene();
  out[1] = platform::testing::ReadBackBuffer(d);
  // A frame that only clears the depth to the nearest, then one that draws
  // against it: nothing passes.
  d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000000, 0.0f, 0);
  platform::testing::ReadBackBuffer(d);
  d->Clear(2, strips, D3DCLEAR_TARGET, 0x00203040, 1.0f, 0);
  d->BeginScene();
  teapot_at(0.0f, -0.5f, 2.0f);
  d->EndScene();
  out[2] = platform::testing::ReadBackBuffer(d);
  teapot->Release();
}

TEST_F(DeviceTest, HalAndRefAgreeOverFramesAndPartialClears) {
  IDirect3DDevice8* hal = Create(D3DDEVTYPE_HAL, 400, 300);
  IDirect3DDevice8* ref = Create(D3DDEVTYPE_REF, 400, 300);
  ASSERT_NE(hal, nullptr);
  ASSERT_NE(ref, nullptr);
  Frame a[3], b[3];
  DrawFrames(hal, a);
  DrawFrames(ref, b);
  for (int f = 0; f < 3; ++f) {
    ASSERT_EQ(a[f].pixels.size(), b[f].pixels.size());
    size_t differ = 0;
    for (size_t i = 0; i < a[f].pixels.size(); ++i) differ += a[f].pixels[i] != b[f].pixels[i];
    EXPECT_EQ(differ, 0u) << "frame " << f;
  }
  // The strip cleared, and the blue of the first frame where nothing is drawn.
  EXPECT_EQ(a[1].At(5, 5) & 0xFFFFFF, 0x203040u);
  EXPECT_EQ(a[1].At(395, 295) & 0xFFFFFF, 0x0000FFu);
  size_t drawn = 0;
  for (uint32_t p : a[2].pixels) drawn += (p & 0xFFFFFF) != 0 && (p & 0xFFFFFF) != 0x203040u;
  EXPECT_EQ(drawn, 0u);
  EXPECT_EQ(hal->Release(), 0u);
  EXPECT_EQ(ref->Release(), 0u);
}

TEST_F(DeviceTest, GameCameraShowsTheCubeTopLitAt119) {
  device_ = Create(D3DDEVTYPE_HAL, 500, 375);
  ID3DXMesh* cube = nullptr;
  ASSERT_EQ(D3DXCreateBox(device_, 2.0f, 2.0f, 2.0f, &cube, nullptr), D3D_OK);
  UseGameMaterialAndLight(device_);
  D3DXMATRIX view, proj;
  D3DXVECTOR3 eye(0.0f, 20.0f, -0.0001f), at(0, 0, 0), up(0, 1, 0);
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  D3DXMatrixPerspectiveFovLH(&proj, 0.7853982f, 500.0f / 375.0f, 1.0f, 100.0f);
  device_->SetTransform(D3DTS_VIEW, &view);
  device_->SetTransform(D3DTS_PROJECTION, &proj);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x000000FF, 1.0f, 0);
  ASSERT_EQ(cube->DrawSubset(0), D3D_OK);
  cube->Release();
  ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  Frame f = platform::testing::LastPresentedFrame();
  // The top face: N.L = 0.408 under the light, plus 15/255 ambient.
  EXPECT_EQ(f.At(250, 187), 0xFF770000u);
  EXPECT_EQ(f.At(5, 5), 0xFF0000FFu);  // the blue clear colour around it
  std::string png = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/vantrell_frame_" +
                    std::to_string(getpid()) + ".png";
  ASSERT_TRUE(platform::testing::WritePresentedFramePng(png));
  std::ifstream in(png, std::ios::binary);
  char sig[8] = {};
  in.read(sig, 8);
  EXPECT_EQ(std::string(sig + 1, 3), "PNG");
  std::remove(png.c_str());
}

}  // namespace
}  // namespace d3d8_test
