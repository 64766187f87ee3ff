// The rasteriser by its pixels: scenes whose expected pixels follow from the
// maths, on the HAL (tiled, threaded) and the REF (one thread) device.
#include <cmath>
#include <cstring>
#include <vector>

#include "d3d8/device_state.h"
#include "device_fixture.h"

namespace d3d8_test {
namespace {

using platform::testing::Frame;
using platform::testing::ReadBackBuffer;

struct TLVertex {
  float x, y, z, rhw;
  D3DCOLOR color;
  float u, v;
};
constexpr DWORD kTLFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

struct LitVertex {
  float x, y, z, nx, ny, nz;
};
constexpr DWORD kLitFvf = D3DFVF_XYZ | D3DFVF_NORMAL;

class RenderTest : public DeviceTest, public ::testing::WithParamInterface<D3DDEVTYPE> {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    device_ = Create(GetParam(), 32, 32);
    ASSERT_NE(device_, nullptr);
  }
  // A quad of pretransformed vertices from (x0, y0) to (x1, y1), clockwise.
  void Quad(float x0, float y0, float x1, float y1, float z, D3DCOLOR c) {
    TLVertex v[6] = {{x0, y1, z, 1, c, 0, 1}, {x0, y0, z, 1, c, 0, 0}, {x1, y1, z, 1, c, 1, 1},
                     {x1, y0, z, 1, c, 1, 0}, {x1, y1, z, 1, c, 1, 1}, {x0, y0, z, 1, c, 0, 0}};
    device_->SetVertexShader(kTLFvf);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof(TLVertex)), D3D_OK);
  }
  Frame Pixels() { return ReadBackBuffer(device_); }
  static uint32_t Rgb(uint32_t argb) { return argb & 0x00FFFFFF; }
};

TEST_P(RenderTest, FillCoversPixelCentresWithTopLeftRule) {
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
  device_->SetRenderState(D3DRS_LIGHTING, FALSE);
  // Corners half a pixel off the centres, as the text draws glyphs: exactly
  // the pixels 2..5 by 3..4.
  Quad(1.5f, 2.5f, 5.5f, 4.5f, 0.5f, 0xFFFFFFFF);
  // Corners on the centres: the left and top edges are in, right and bottom out.
  Quad(10.0f, 10.0f, 14.0f, 12.0f, 0.5f, 0xFFFF0000);
  Frame f = Pixels();
  for (UINT y = 0; y < 16; ++y)
    for (UINT x = 0; x < 16; ++x) {
      uint32_t expect = 0;
      if (x >= 2 && x <= 5 && y >= 3 && y <= 4) expect = 0xFFFFFF;
      if (x >= 10 && x <= 13 && y >= 10 && y <= 11) expect = 0xFF0000;
      EXPECT_EQ(Rgb(f.At(x, y)), expect) << x << "," << y;
    }
}

TEST_P(RenderTest, PretransformedCornersFarOutsideTheTargetDrawWithoutOverflow) {
  device_->SetRenderState(D3DRS_LIGHTING, FALSE);
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  const D3DCOLOR red = 0xFFFF0000;
  struct Case {
    float reach;     // how far the corners lie outside the target
    uint32_t fill;   // what the target's pixels then hold
  } cases[] = {{1e6f, 0xFF0000}, {9e6f, 0xFF0000}, {1e8f, 0}, {5e8f, 0}, {3e38f, 0}};
  for (const Case& c : cases) {
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
    // One triangle over the whole target whose corners lie far away: within
    // ten million pixels it is drawn, farther it is dropped.
    TLVertex v[3] = {{-c.reach, -c.reach, 0.5f, 1, red, 0, 0},
                     {c.reach, -c.reach, 0.5f, 1, red, 0, 0},
                     {0.0f, c.reach, 0.5f, 1, red, 0, 0}};
    device_->SetVertexShader(kTLFvf);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(TLVertex)), D3D_OK);
    Frame f = Pixels();
    EXPECT_EQ(Rgb(f.At(0, 0)), c.fill) << c.reach;
    EXPECT_EQ(Rgb(f.At(31, 31)), c.fill) << c.reach;
  }
}

TEST_P(RenderTest, DirectionalLightGivesLambertPlusAmbient) {
  device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000000, 1.0f, 0);
  D3DMATERIAL8 m{};
  m.Diffuse = m.Ambient = {1.0f, 0.0f, 0.0f, 1.0f};
  device_->SetMaterial(&m);
  D3DLIGHT8 l{};
  l.Type = D3DLIGHT_DIRECTIONAL;
  l.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
  l.Direction = {0.8f, 0.0f, 0.6f};  // N.L = 0.6 for a normal facing the viewer
  l.Range = 1000.0f;
  device_->SetLight(0, &l);
  device_->LightEnable(0, TRUE);
  device_->SetRenderState(D3DRS_AMBIENT, 0x000F0F0F);
  // Identity transforms: clip space is the vertex position; a clockwise
  // triangle over the whole target, facing -z.
  LitVertex v[3] = {{-1, -1, 0.5f, 0, 0, -1}, {-1, 3, 0.5f, 0, 0, -1}, {3, -1, 0.5f, 0, 0, -1}};
  device_->SetVertexShader(kLitFvf);
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(LitVertex)), D3D_OK);
  Frame f = Pixels();
  // red = 15/255 ambient + 0.6 diffuse = 168; no green or blue in the material.
  EXPECT_EQ(Rgb(f.At(16, 16)), 0xA80000u);
  EXPECT_EQ(Rgb(f.At(0, 31)), 0xA80000u);
}

TEST_P(RenderTest, PointAndSpotLightsAttenuateAndCut) {
  D3DMATERIAL8 m{};
  m.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
  device_->SetMaterial(&m);
  LitVertex v[3] = {{-1, -1, 0.5f, 0, 0, -1}, {-1, 3, 0.5f, 0, 0, -1}, {3, -1, 0.5f, 0, 0, -1}};
  device_->SetVertexShader(kLitFvf);
  struct Case {
    D3DLIGHTTYPE type;
    float range, a0, a1, theta, phi;
    uint32_t red;
  };
  // The light sits far in front of the plane, so every vertex sees it along
  // -z; the attenuation used does not depend on the distance.
  const Case cases[] = {
      {D3DLIGHT_POINT, 5000.0f, 1.9f, 0.0f, 0, 0, 0x86},       // 1/1.9 of the light
      {D3DLIGHT_POINT, 5000.0f, 0.0f, 0.0f, 0, 0, 0xFF},       // no factors: no attenuation
      {D3DLIGHT_POINT, 0.1f, 1.0f, 0.0f, 0, 0, 0x00},          // out of range
      {D3DLIGHT_SPOT, 5000.0f, 1.0f, 0.0f, 0.1f, 0.2f, 0x00},  // far outside the cone
      {D3DLIGHT_SPOT, 5000.0f, 1.0f, 0.0f, 3.1f, 3.14f, 0xFF}, // inside the inner cone
  };
  for (const Case& c : cases) {
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000000, 1.0f, 0);
    D3DLIGHT8 l{};
    l.Type = c.type;
    l.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
    l.Position = {0.0f, 0.0f, -1000.0f};  // far in front: L is almost exactly -z
    // The narrow spot points sideways, the wide one at the plane.
    l.Direction = c.theta < 1.0f ? D3DVECTOR{1.0f, 0.0f, 0.0f} : D3DVECTOR{0.0f, 0.0f, 1.0f};
    l.Range = c.range;
    l.Attenuation0 = c.a0;
    l.Attenuation1 = c.a1;
    l.Theta = c.theta;
    l.Phi = c.phi;
    l.Falloff = 1.0f;
    device_->SetLight(0, &l);
    device_->LightEnable(0, TRUE);
    device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(LitVertex));
    uint32_t px = Pixels().At(16, 16);
    EXPECT_EQ((px >> 16) & 0xFF, c.red) << "type " << c.type << " range " << c.range;
  }
}

TEST_P(RenderTest, DepthTestKeepsTheNearest) {
  device_->SetRenderState(D3DRS_LIGHTING, FALSE);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000000, 1.0f, 0);
  Quad(0, 0, 32, 32, 0.8f, 0xFFFF0000);  // far red
  Quad(0, 0, 16, 32, 0.2f, 0xFF00FF00);  // near green on the left half
  Quad(0, 0, 32, 32, 0.5f, 0xFF0000FF);  // middle blue: hidden on the left only
  Frame f = Pixels();
  EXPECT_EQ(Rgb(f.At(4, 4)), 0x00FF00u);
  EXPECT_EQ(Rgb(f.At(24, 4)), 0x0000FFu);
  device_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  Quad(0, 0, 32, 32, 0.9f, 0xFFFFFFFF);  // no depth test: drawn everywhere
  EXPECT_EQ(Rgb(Pixels().At(4, 4)), 0xFFFFFFu);
}

TEST_P(RenderTest, CullModesByScreenWinding) {
  device_->SetRenderState(D3DRS_LIGHTING, FALSE);
  const D3DCOLOR c = 0xFFFFFFFF;
  TLVertex cw[3] = {{0, 32, 0.5f, 1, c, 0, 0}, {0, 0, 0.5f, 1, c, 0, 0}, {32, 32, 0.5f, 1, c, 0, 0}};
  TLVertex ccw[3] = {cw[0], cw[2], cw[1]};
  device_->SetVertexShader(kTLFvf);
  struct Case {
    DWORD cull;
    bool cw_drawn, ccw_drawn;
  };
  for (Case k : {Case{D3DCULL_CCW, true, false}, Case{D3DCULL_CW, false, true}, Case{D3DCULL_NONE, true, true}}) {
    device_->SetRenderState(D3DRS_CULLMODE, k.cull);
    for (int which = 0; which < 2; ++which) {
      device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
      device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, which == 0 ? cw : ccw, sizeof(TLVertex));
      bool drawn = Rgb(Pixels().At(4, 20)) != 0;
      EXPECT_EQ(drawn, which == 0 ? k.cw_drawn : k.ccw_drawn) << "cull " << k.cull << " winding " << which;
    }
  }
}

TEST_P(RenderTest, TexturedQuadBlendsByTexelAlpha) {
  IDirect3DTexture8* tex = nullptr;
  ASSERT_EQ(device_->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex), D3D_OK);
  D3DLOCKED_RECT lr;
  ASSERT_EQ(tex->LockRect(0, &lr, nullptr, 0), D3D_OK);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch)[x] = 0x80FFFF00;
  tex->UnlockRect(0);
  device_->SetTexture(0, tex);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device_->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x000000FF, 1.0f, 0);
  Quad(-0.5f, -0.5f, 31.5f, 31.5f, 0.5f, 0xFFFFFFFF);
  // yellow at 128/255 over blue: red and green 128, blue 127/255 of blue.
  EXPECT_EQ(Rgb(Pixels().At(10, 10)), 0x80807Fu);
  // Alpha test rejects texels below the reference.
  device_->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  device_->SetRenderState(D3DRS_ALPHAREF, 0x81);
  device_->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x000000FF, 1.0f, 0);
  Quad(-0.5f, -0.5f, 31.5f, 31.5f, 0.5f, 0xFFFFFFFF);
  EXPECT_EQ(Rgb(Pixels().At(10, 10)), 0x0000FFu);
  // A stage without a texture samples opaque white.
  device_->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  device_->SetTexture(0, nullptr);
  Quad(-0.5f, -0.5f, 31.5f, 31.5f, 0.5f, 0xFF00FF00);
  EXPECT_EQ(Rgb(Pixels().At(10, 10)), 0x00FF00u);
  tex->Release();
}

TEST_P(RenderTest, TextureCoordinatesArePerspectiveCorrect) {
  // Ten columns of distinct texels.
  IDirect3DTexture8* tex = nullptr;
  ASSERT_EQ(device_->CreateTexture(10, 1, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &tex), D3D_OK);
  D3DLOCKED_RECT lr;
  tex->LockRect(0, &lr, nullptr, 0);
  for (int x = 0; x < 10; ++x) static_cast<uint32_t*>(lr.pBits)[x] = (uint32_t)(x * 20);
  tex->UnlockRect(0);
  device_->SetTexture(0, tex);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  // u from 0 at rhw 1 on the left to 1 at rhw 0.25 on the right: halfway
  // across the screen u = (0.5 * 0.25) / (0.5 * 1 + 0.5 * 0.25) = 0.2.
  TLVertex v[4] = {{0, 32, 0.5f, 1.0f, 0, 0, 0},
                   {0, 0, 0.5f, 1.0f, 0, 0, 0},
                   {32, 32, 0.5f, 0.25f, 0, 1, 0},
                   {32, 0, 0.5f, 0.25f, 0, 1, 0}};
  device_->SetVertexShader(kTLFvf);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TLVertex));
  // Pixel 16's centre is at x = 16: exactly halfway, u = 0.2, texel 2.
  EXPECT_EQ(Pixels().At(16, 5) & 0xFF, 40u);
  tex->Release();
}

TEST_P(RenderTest, StateBlockRecordsWithoutApplyingAndAppliesLater) {
  device_->SetRenderState(D3DRS_LIGHTING, FALSE);
  DWORD block = 0;
  ASSERT_EQ(device_->BeginStateBlock(), D3D_OK);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
  device_->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF00FF00);
  ASSERT_EQ(device_->EndStateBlock(&block), D3D_OK);
  EXPECT_NE(block, 0u);
  // Recording changed nothing: the quad's own colour shows.
  device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  Quad(0, 0, 32, 32, 0.5f, 0xFFFF0000);
  EXPECT_EQ(Rgb(Pixels().At(3, 3)), 0xFF0000u);
  // Other changes, then the block: its states win.
  device_->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF0000FF);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  ASSERT_EQ(device_->ApplyStateBlock(block), D3D_OK);
  Quad(0, 0, 32, 32, 0.5f, 0xFFFF0000);
  EXPECT_EQ(Rgb(Pixels().At(3, 3)), 0x00FF00u);
  // Capture takes the device's current values into the block.
  device_->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFFFFFFFF);
  ASSERT_EQ(device_->CaptureStateBlock(block), D3D_OK);
  device_->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF000000);
  device_->ApplyStateBlock(block);
  Quad(0, 0, 32, 32, 0.5f, 0xFFFF0000);
  EXPECT_EQ(Rgb(Pixels().At(3, 3)), 0xFFFFFFu);
  EXPECT_EQ(device_->DeleteStateBlock(block), D3D_OK);
  EXPECT_EQ(device_->ApplyStateBlock(block), D3DERR_INVALIDCALL);
}

TEST_P(RenderTest, DrawingStaysInsideTheViewport) {
  device_->SetRenderState(D3DRS_LIGHTING, FALSE);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  D3DVIEWPORT8 vp{8, 4, 10, 6, 0.0f, 1.0f};
  ASSERT_EQ(device_->SetViewport(&vp), D3D_OK);
  Quad(-100, -100, 100, 100, 0.5f, 0xFFFFFFFF);
  Frame f = Pixels();
  int inside = 0;
  for (UINT y = 0; y < 32; ++y)
    for (UINT x = 0; x < 32; ++x) {
      bool lit = Rgb(f.At(x, y)) != 0;
      bool in_vp = x >= 8 && x < 18 && y >= 4 && y < 10;
      EXPECT_EQ(lit, in_vp) << x << "," << y;
      inside += lit;
    }
  EXPECT_EQ(inside, 60);
}

TEST_P(RenderTest, LinesPointsAndWireframe) {
  device_->SetRenderState(D3DRS_LIGHTING, FALSE);
  device_->SetVertexShader(kTLFvf);
  const D3DCOLOR w = 0xFFFFFFFF;
  TLVertex line[2] = {{2, 5, 0.5f, 1, w, 0, 0}, {10, 5, 0.5f, 1, w, 0, 0}};
  TLVertex point[1] = {{20.4f, 20.6f, 0.5f, 1, w, 0, 0}};
  TLVertex tri[3] = {{2, 30, 0.5f, 1, w, 0, 0}, {2, 12, 0.5f, 1, w, 0, 0}, {20, 30, 0.5f, 1, w, 0, 0}};
  for (BOOL last : {TRUE, FALSE}) {
    device_->SetRenderState(D3DRS_LASTPIXEL, last);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_LINELIST, 1, line, sizeof(TLVertex)), D3D_OK);
    Frame f = Pixels();
    for (UINT x = 0; x < 14; ++x) EXPECT_EQ(Rgb(f.At(x, 5)) != 0, x >= 2 && x <= (last ? 10u : 9u)) << x;
    EXPECT_EQ(Rgb(f.At(5, 4)), 0u);
  }
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_POINTLIST, 1, point, sizeof(TLVertex)), D3D_OK);
  EXPECT_EQ(Rgb(Pixels().At(20, 21)), 0xFFFFFFu);
  EXPECT_EQ(Rgb(Pixels().At(20, 20)), 0u);
  device_->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(TLVertex));
  Frame f = Pixels();
  EXPECT_NE(Rgb(f.At(2, 20)), 0u);  // on the left edge
  EXPECT_EQ(Rgb(f.At(6, 26)), 0u);  // inside
}

TEST_P(RenderTest, StencilMasksLaterDrawing) {
  device_->Release();
  D3DPRESENT_PARAMETERS p = WindowedParams(32, 32);
  p.AutoDepthStencilFormat = D3DFMT_D24S8;
  DWORD vp = GetParam() == D3DDEVTYPE_HAL ? D3DCREATE_HARDWARE_VERTEXPROCESSING : D3DCREATE_SOFTWARE_VERTEXPROCESSING;
  ASSERT_EQ(d3d_->CreateDevice(0, GetParam(), TestWindow(), vp, &p, &device_), D3D_OK);
  device_->SetRenderState(D3DRS_LIGHTING, FALSE);
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0), D3D_OK);
  // Mark the left half with 1, drawing nothing visible.
  device_->SetRenderState(D3DRS_STENCILENABLE, TRUE);
  device_->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
  device_->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
  device_->SetRenderState(D3DRS_STENCILREF, 1);
  device_->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
  Quad(0, 0, 16, 32, 0.5f, 0xFFFFFFFF);
  // Then draw only where the stencil is 1.
  device_->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
  device_->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
  device_->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
  device_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  Quad(0, 0, 32, 32, 0.5f, 0xFF00FF00);
  Frame f = Pixels();
  EXPECT_EQ(Rgb(f.At(8, 8)), 0x00FF00u);
  EXPECT_EQ(Rgb(f.At(24, 8)), 0u);
}

TEST_P(RenderTest, TableAndVertexFogBlendTowardTheFogColour) {
  device_->SetRenderState(D3DRS_LIGHTING, FALSE);
  device_->SetRenderState(D3DRS_FOGENABLE, TRUE);
  device_->SetRenderState(D3DRS_FOGCOLOR, 0x00FFFFFF);
  device_->SetRenderState(D3DRS_FOGSTART, platform::d3d8::FloatBits(0.0f));
  device_->SetRenderState(D3DRS_FOGEND, platform::d3d8::FloatBits(1.0f));
  // Table fog by depth (the projection is the identity): z 0.5 is half way.
  device_->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  Quad(0, 0, 32, 32, 0.5f, 0xFF000000);
  EXPECT_EQ(Rgb(Pixels().At(8, 8)), 0x808080u);
  // Vertex fog by the view-space distance: z 0.75 leaves a quarter.
  device_->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
  device_->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
  struct CV {
    float x, y, z;
    D3DCOLOR c;
  } tri[3] = {{-1, -1, 0.75f, 0xFF000000}, {-1, 3, 0.75f, 0xFF000000}, {3, -1, 0.75f, 0xFF000000}};
  device_->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(CV)), D3D_OK);
  EXPECT_EQ(Rgb(Pixels().At(8, 8)), 0xBFBFBFu);
}

// The HAL device makes a draw's primitives after the call returns: what it
// draws is what the vertices and indices were at the call, however the
// caller changes them afterwards (user memory, a vertex buffer locked
// again), also for a list long enough to be made in pieces.
TEST_P(RenderTest, DrawsTakeTheirVerticesAtTheCall) {
  struct Vertex {
    float x, y, z;
    D3DCOLOR color;
  };
  device_->SetRenderState(D3DRS_LIGHTING, FALSE);
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device_->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  // 16 by 16 quads of 2 by 2 pixels (1,024 triangles): red on the left half,
  // blue on the right.
  std::vector<Vertex> grid;
  std::vector<WORD> indices;
  for (int qy = 0; qy < 16; ++qy)
    for (int qx = 0; qx < 16; ++qx) {
      const float x0 = -1.0f + qx / 8.0f, y0 = -1.0f + qy / 8.0f, x1 = x0 + 0.125f, y1 = y0 + 0.125f;
      const D3DCOLOR c = qx < 8 ? 0xFFFF0000 : 0xFF0000FF;
      const WORD base = (WORD)grid.size();
      grid.insert(grid.end(), {{x0, y0, 0.5f, c}, {x0, y1, 0.5f, c}, {x1, y1, 0.5f, c}, {x1, y0, 0.5f, c}});
      indices.insert(indices.end(), {base, (WORD)(base + 1), (WORD)(base + 2), base, (WORD)(base + 2), (WORD)(base + 3)});
    }
  device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000000, 1.0f, 0);
  ASSERT_EQ(device_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, (UINT)grid.size(), (UINT)indices.size() / 3,
                                            indices.data(), D3DFMT_INDEX16, grid.data(), sizeof(Vertex)),
            D3D_OK);
  std::fill(grid.begin(), grid.end(), Vertex{0, 0, 0, 0xFF00FF00});
  std::fill(indices.begin(), indices.end(), WORD{0});
  Frame f = Pixels();
  EXPECT_EQ(Rgb(f.At(4, 16)), 0xFF0000u);
  EXPECT_EQ(Rgb(f.At(27, 5)), 0x0000FFu);

  // A quad from a vertex buffer that is locked and changed after the draw.
  IDirect3DVertexBuffer8* vb = nullptr;
  ASSERT_EQ(device_->CreateVertexBuffer(4 * sizeof(Vertex), 0, D3DFVF_XYZ | D3DFVF_DIFFUSE, D3DPOOL_MANAGED, &vb),
            D3D_OK);
  BYTE* p = nullptr;
  ASSERT_EQ(vb->Lock(0, 0, &p, 0), D3D_OK);
  const Vertex quad[4] = {{-1, -1, 0.5f, 0xFFFFFFFF}, {-1, 1, 0.5f, 0xFFFFFFFF}, {1, -1, 0.5f, 0xFFFFFFFF},
                          {1, 1, 0.5f, 0xFFFFFFFF}};
  std::memcpy(p, quad, sizeof quad);
  vb->Unlock();
  device_->SetStreamSource(0, vb, sizeof(Vertex));
  ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
  ASSERT_EQ(vb->Lock(0, 0, &p, 0), D3D_OK);
  std::memset(p, 0, sizeof quad);
  vb->Unlock();
  EXPECT_EQ(Rgb(Pixels().At(16, 16)), 0xFFFFFFu);
  device_->SetStreamSource(0, nullptr, 0);
  vb->Release();
}

INSTANTIATE_TEST_SUITE_P(BothDevices, RenderTest, ::testing::Values(D3DDEVTYPE_HAL, D3DDEVTYPE_REF),
                         [](const auto& info) { return info.param == D3DDEVTYPE_HAL ? "HAL" : "REF"; });

}  // namespace
}  // namespace d3d8_test
