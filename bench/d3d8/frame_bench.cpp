// One frame of a scene like the game's: clear, 13 lit meshes of the game's
// sizes, about 300 textured and blended text triangles, present. At the
// game's default 500x375 and at 1920x1080, on the HAL (tiled, worker
// threads) and the REF (one thread) device.
//
// Counters: fps; floor_fps, the rate of frames that only clear the colour
// and depth buffers and present them, on the same device (what every frame
// costs whatever it draws); and floor_share, the frame rate as a share of it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/d3dx8.h"
#include "testing/testing.h"
#include "win32/d3d8_bridge.h"
#include "game_lighting.h"
#include "test_window.h"

namespace {

struct TLVertex {
  float x, y, z, rhw;
  D3DCOLOR color;
  float u, v;
};

class Scene {
 public:
  Scene(D3DDEVTYPE type, UINT w, UINT h) : w_(w), h_(h) {
    d3d_ = Direct3DCreate8(D3D_SDK_VERSION);
    // Shown, as the game's is, with a client area of the back buffer's size.
    window_ = NewTestWindow((int)w, (int)h);
    ShowWindow(window_, SW_SHOW);
    D3DPRESENT_PARAMETERS p = platform::testing::WindowedPresentParams(window_, w, h);
    DWORD vp = type == D3DDEVTYPE_HAL ? D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE
                                      : D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    if (!d3d_ || FAILED(d3d_->CreateDevice(0, type, window_, vp, &p, &dev_))) return;
    for (int i = 0; i < 3; ++i) {
      ID3DXMesh* m = nullptr;
      D3DXCreateTeapot(dev_, &m, nullptr);
      meshes_.push_back(m);
    }
    for (int i = 0; i < 3; ++i) {
      ID3DXMesh* m = nullptr;
      D3DXCreateSphere(dev_, 0.75f, 8, 8, &m, nullptr);
      meshes_.push_back(m);
    }
    for (int i = 0; i < 3; ++i) {
      ID3DXMesh* m = nullptr;
      D3DXCreateBox(dev_, 2.0f, 2.0f, 2.0f, &m, nullptr);
      meshes_.push_back(m);
    }
    for (int i = 0; i < 4; ++i) {
      ID3DXMesh* m = nullptr;
      D3DXCreateBox(dev_, i < 2 ? 0.5f : 13.0f, 0.5f, i < 2 ? 13.0f : 0.5f, &m, nullptr);
      meshes_.push_back(m);
    }
    // A glyph sheet: 4-bit coverage in A4R4G4B4, as the text font makes it.
    dev_->CreateTexture(256, 256, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, &font_);
    D3DLOCKED_RECT lr;
    font_->LockRect(0, &lr, nullptr, 0);
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x)
        reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch)[x] =
            ((x * 7 + y * 3) % 5) ? 0xFFFF : 0x0000;
    font_->UnlockRect(0);
    UseGameMaterialAndLight(dev_);
    dev_->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    dev_->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    D3DXMATRIX view, proj;
    D3DXVECTOR3 eye(0.0f, 20.0f, -0.0001f), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&proj, 0.7853982f, (float)w / (float)h, 1.0f, 100.0f);
    dev_->SetTransform(D3DTS_VIEW, &view);
    dev_->SetTransform(D3DTS_PROJECTION, &proj);
    // 150 glyph quads in three lines, about as the status text.
    for (int q = 0; q < 150; ++q) {
      float x0 = 2.0f + (float)(q % 50) * 8.0f - 0.5f, y0 = (q / 50 == 2 ? (float)h - 20.0f : q / 50 * 20.0f) - 0.5f;
      float x1 = x0 + 8.0f, y1 = y0 + 14.0f;
      float u0 = (float)(q % 30) * 8.0f / 256.0f, u1 = u0 + 8.0f / 256.0f, v0 = 0.0f, v1 = 14.0f / 256.0f;
      D3DCOLOR c = 0xFFFFFF00;
      TLVertex v[6] = {{x0, y1, 0.9f, 1, c, u0, v1}, {x0, y0, 0.9f, 1, c, u0, v0}, {x1, y1, 0.9f, 1, c, u1, v1},
                       {x1, y0, 0.9f, 1, c, u1, v0}, {x1, y1, 0.9f, 1, c, u1, v1}, {x0, y0, 0.9f, 1, c, u0, v0}};
      text_.insert(text_.end(), v, v + 6);
    }
  }

  ~Scene() {
    for (ID3DXMesh* m : meshes_) m->Release();
    if (font_) font_->Release();
    if (dev_) dev_->Release();
    if (d3d_) d3d_->Release();
    if (window_) DestroyWindow(window_);
  }

  // A frame with nothing in it: the buffers cleared and presented.
  void EmptyFrame() {
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x000000FF, 1.0f, 0);
    dev_->BeginScene();
    dev_->EndScene();
    dev_->Present(nullptr, nullptr, nullptr, nullptr);
  }

  void Frame(int n) {
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x000000FF, 1.0f, 0);
    dev_->BeginScene();
    static const float kPos[13][2] = {{3, 3},  {-4, -4}, {3, -4}, {0, 0},  {-1.9f, 0.5f}, {-2.8f, 3}, {3, -0.5f},
                                      {0, -2.5f}, {-3, -1.5f}, {-6, 0}, {6, 0}, {0, 6},  {0, -6}};
    for (int i = 0; i < 13; ++i) {
      D3DXMATRIX world;
      D3DXMatrixRotationY(&world, i < 9 ? 0.01f * (float)(n + i) : 0.0f);
      world._41 = kPos[i][0];
      world._43 = kPos[i][1];
      dev_->SetTransform(D3DTS_WORLD, &world);
      meshes_[(size_t)i]->DrawSubset(0);
    }
    dev_->SetTexture(0, font_);
    dev_->SetRenderState(D3DRS_ZENABLE, FALSE);
    dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    dev_->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    dev_->SetRenderState(D3DRS_ALPHAREF, 8);
    dev_->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    dev_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    dev_->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    dev_->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    for (size_t b = 0; b < text_.size(); b += 294)
      dev_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, (UINT)std::min<size_t>(294, text_.size() - b) / 3, &text_[b],
                            sizeof(TLVertex));
    dev_->SetTexture(0, nullptr);
    dev_->SetRenderState(D3DRS_ZENABLE, TRUE);
    dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    dev_->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    dev_->EndScene();
    dev_->Present(nullptr, nullptr, nullptr, nullptr);
  }

  bool ok() const { return dev_ != nullptr; }

 private:
  UINT w_, h_;
  HWND window_ = nullptr;
  IDirect3D8* d3d_ = nullptr;
  IDirect3DDevice8* dev_ = nullptr;
  std::vector<ID3DXMesh*> meshes_;
  IDirect3DTexture8* font_ = nullptr;
  std::vector<TLVertex> text_;
};

void BM_Frame(benchmark::State& state) {
  D3DDEVTYPE type = state.range(0) == 0 ? D3DDEVTYPE_HAL : D3DDEVTYPE_REF;
  UINT w = (UINT)state.range(1), h = (UINT)state.range(2);
  Scene scene(type, w, h);
  if (!scene.ok()) {
    state.SkipWithError("no device");
    return;
  }
  int n = 0;
  for (auto _ : state) scene.Frame(n++);
  state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
  // The floor, timed after the frames so that both find the buffers warm.
  int empty = 0;
  const auto start = std::chrono::steady_clock::now();
  double seconds = 0;
  do {
    scene.EmptyFrame();
    ++empty;
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  } while (seconds < 0.2);
  const double floor_fps = empty / seconds;
  state.counters["floor_fps"] = floor_fps;
  state.counters["floor_share"] =
      benchmark::Counter((double)state.iterations() / floor_fps, benchmark::Counter::kIsRate);
}

BENCHMARK(BM_Frame)
    ->ArgNames({"ref", "w", "h"})
    ->Args({0, 500, 375})
    ->Args({1, 500, 375})
    ->Args({0, 1920, 1080})
    ->Args({1, 1920, 1080})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // Headless whatever the environment: the dummy drivers of the window
  // system and sound draw and present nothing that would be timed with it.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("VANTRELL_HEADLESS", "1", 1);
  platform::win32::InstallDirect3DBridge();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
