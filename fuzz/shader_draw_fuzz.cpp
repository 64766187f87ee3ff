// Vertex-shader token arrays, created and drawn with. The input is
//   byte 0    bit 0: the HAL device (else the reference one); bits 1-2: the primitive type
//   byte 1    s, the vertex stride in DWORDs
//   byte 2    n, the number of declaration tokens
//   byte 3    k, the number of constants set (the others are 0)
//   n DWORDs  the declaration
//   k x 4     floats, the constants c0..c(k-1)
//   6 x s     DWORDs, six vertices
//   the rest  the function tokens (none: the fixed-function pipeline)
// A caller's token arrays have no length, only their end tokens; those follow
// here (enough of them to stop the longest comment or constant block), so a
// fault found is the device's, not the array's.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "platform/d3d8.h"
#include "platform/win32.h"
#include "testing/testing.h"

namespace {

constexpr size_t kEndPadding = 0x8000 + 8;

IDirect3DDevice8* Device(bool hal) {
  static IDirect3DDevice8* devices[2] = {};
  IDirect3DDevice8*& d = devices[hal ? 1 : 0];
  if (!d) {
    static IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    if (!d3d) std::abort();
    // A window of the platform's own for the devices to present to.
    static HWND window = [] {
      WNDCLASSA wc = {};
      wc.lpfnWndProc = DefWindowProcA;
      wc.lpszClassName = "ShaderDrawFuzz";
      RegisterClassA(&wc);
      return CreateWindowA("ShaderDrawFuzz", "fuzz", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr, nullptr, nullptr,
                           nullptr);
    }();
    D3DPRESENT_PARAMETERS p = platform::testing::WindowedPresentParams(window, 16, 16);
    DWORD vp = hal ? D3DCREATE_HARDWARE_VERTEXPROCESSING : D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    if (FAILED(d3d->CreateDevice(0, hal ? D3DDEVTYPE_HAL : D3DDEVTYPE_REF, window, vp, &p, &d))) std::abort();
  }
  return d;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vantrell_fuzz::RunHeadless();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const bool hal = data[0] & 1;
  const D3DPRIMITIVETYPE types[] = {D3DPT_TRIANGLELIST, D3DPT_TRIANGLESTRIP, D3DPT_TRIANGLEFAN, D3DPT_POINTLIST};
  const D3DPRIMITIVETYPE type = types[(data[0] >> 1) & 3];
  const UINT stride = data[1] * 4u;
  const size_t decl_count = data[2], constant_count = std::min<size_t>(data[3], 96);
  size_t at = 4;
  if (size < at + decl_count * 4 + constant_count * 16 + size_t{stride} * 6) return 0;
  std::vector<DWORD> decl(decl_count + 64, D3DVSD_END());
  std::memcpy(decl.data(), data + at, decl_count * 4);
  at += decl_count * 4;
  std::vector<float> constants(96 * 4, 0.0f);
  std::memcpy(constants.data(), data + at, constant_count * 16);
  at += constant_count * 16;
  std::vector<uint8_t> vertices(data + at, data + at + size_t{stride} * 6);
  at += size_t{stride} * 6;
  std::vector<DWORD> function;
  if (size - at >= 4) {
    function.assign((size - at) / 4 + kEndPadding, D3DVS_END());
    std::memcpy(function.data(), data + at, (size - at) / 4 * 4);
  }

  IDirect3DDevice8* device = Device(hal);
  DWORD handle = 0;
  if (FAILED(device->CreateVertexShader(decl.data(), function.empty() ? nullptr : function.data(), &handle, 0)))
    return 0;
  device->SetVertexShaderConstant(0, constants.data(), 96);
  if (SUCCEEDED(device->SetVertexShader(handle))) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    device->DrawPrimitiveUP(type, 2, vertices.empty() ? data : vertices.data(), stride);
    platform::testing::ReadBackBuffer(device);  // waits for the draw
    device->SetVertexShader(D3DFVF_XYZ);
  }
  device->DeleteVertexShader(handle);
  return 0;
}
