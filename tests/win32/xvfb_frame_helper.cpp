// Presents frames of a known pattern through a Direct3D device into a window
// with a menu bar: two differing frames one after the other, a black square
// drawn over the last with GDI at (10, 10)-(30, 30), then READY; once
// the file named by its command line exists, the window is made smaller and one
// plain frame shown, then RESIZED; it ends once that file is gone again (or
// after ten seconds).
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "platform/d3d8.h"
#include "platform/win32.h"
#include "xvfb_helper_window.h"

namespace {

LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

// The test computes the same pattern (the top byte is left for the display
// to ignore).
uint32_t Pattern(int x, int y, int seed) {
  return 0xFF000000u | static_cast<uint32_t>((x * 7 + seed * 50) & 0xFF) << 16 |
         static_cast<uint32_t>((y * 5 + seed * 90) & 0xFF) << 8 | static_cast<uint32_t>((x ^ y) & 0xFF);
}

void Settle(DWORD ms) {
  const DWORD start = timeGetTime();
  while (timeGetTime() - start < ms) {
    xvfb_helper::Pump();
    Sleep(10);
  }
}

bool DrawPattern(IDirect3DDevice8* device, int seed) {
  IDirect3DSurface8* back = nullptr;
  if (FAILED(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back))) return false;
  D3DSURFACE_DESC desc;
  back->GetDesc(&desc);
  D3DLOCKED_RECT locked;
  const bool ok = SUCCEEDED(back->LockRect(&locked, nullptr, 0));
  if (ok) {
    for (UINT y = 0; y < desc.Height; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(static_cast<char*>(locked.pBits) + y * locked.Pitch);
      for (UINT x = 0; x < desc.Width; ++x) row[x] = Pattern(static_cast<int>(x), static_cast<int>(y), seed);
    }
    back->UnlockRect();
  }
  back->Release();
  return ok && SUCCEEDED(device->Present(nullptr, nullptr, nullptr, nullptr));
}

}  // namespace

// Started as the platform starts a windowed program, so that the device's
// frames reach the window.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR next, int) {
  HWND h = xvfb_helper::OpenWindow("vantrell-xvfb-frame", &Proc, true);
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  if (!h || !d3d) return 2;
  D3DPRESENT_PARAMETERS p = {};
  p.Windowed = TRUE;
  p.SwapEffect = D3DSWAPEFFECT_DISCARD;
  p.BackBufferFormat = D3DFMT_X8R8G8B8;
  p.BackBufferWidth = 320;
  p.BackBufferHeight = 240;
  p.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
  p.hDeviceWindow = h;
  IDirect3DDevice8* device = nullptr;
  if (FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, h, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p,
                               &device)))
    return 3;
  Settle(300);
  if (!DrawPattern(device, 1) || !DrawPattern(device, 2)) return 4;
  HDC dc = GetDC(h);
  RECT square = {10, 10, 30, 30};
  FillRect(dc, &square, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  ReleaseDC(h, dc);
  std::printf("READY\n");
  std::fflush(stdout);
  struct stat st;
  const DWORD start = timeGetTime();
  while (stat(next, &st) != 0 && timeGetTime() - start < 10000) Settle(20);
  RECT r = {0, 0, 200, 150};
  AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, TRUE);
  SetWindowPos(h, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
  Settle(200);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00336699, 1.0f, 0);
  device->Present(nullptr, nullptr, nullptr, nullptr);
  std::printf("RESIZED\n");
  std::fflush(stdout);
  while (stat(next, &st) == 0 && timeGetTime() - start < 10000) Settle(20);
  device->Release();
  d3d->Release();
  return 0;
}
