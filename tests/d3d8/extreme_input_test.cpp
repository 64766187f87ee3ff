// Calls given values at the ends of their types: a failure code, never a
// wrapped sum or an enumerator the type cannot hold.
#include <cstring>

#include "device_fixture.h"
#include "platform/d3dx8.h"

namespace d3d8_test {
namespace {

// Every enumeration of the interface is 32 bits wide, as its callers store it.
static_assert(sizeof(D3DLIGHTTYPE) == 4 && sizeof(D3DFORMAT) == 4 && sizeof(D3DRENDERSTATETYPE) == 4 &&
              sizeof(D3DTEXTURESTAGESTATETYPE) == 4 && sizeof(D3DXIMAGE_FILEFORMAT) == 4);

using ExtremeInput = DeviceTest;

TEST_F(ExtremeInput, CopyRectsRefusesRectanglesAndPointsAtTheEndsOfLong) {
  device_ = Create(D3DDEVTYPE_REF);
  IDirect3DSurface8 *src = nullptr, *dst = nullptr;
  ASSERT_EQ(device_->CreateImageSurface(8, 8, D3DFMT_A8R8G8B8, &src), D3D_OK);
  ASSERT_EQ(device_->CreateImageSurface(8, 8, D3DFMT_A8R8G8B8, &dst), D3D_OK);
  const LONG lo = INT32_MIN, hi = INT32_MAX;
  struct Case {
    RECT rect;
    POINT point;
    HRESULT result;
  } cases[] = {
      {{0, 0, 4, 4}, {4, 4}, D3D_OK},
      {{lo, 0, hi, 4}, {0, 0}, D3DERR_INVALIDCALL},   // width past 32 bits
      {{0, lo, 4, hi}, {0, 0}, D3DERR_INVALIDCALL},
      {{hi, 0, lo, 4}, {0, 0}, D3DERR_INVALIDCALL},
      {{0, 0, 4, 4}, {hi, 0}, D3DERR_INVALIDCALL},    // point plus width past 32 bits
      {{0, 0, 4, 4}, {hi - 2, hi - 2}, D3DERR_INVALIDCALL},
      {{0, 0, 4, 4}, {lo, lo}, D3DERR_INVALIDCALL},
  };
  for (const Case& c : cases)
    EXPECT_EQ(device_->CopyRects(src, &c.rect, 1, dst, &c.point), c.result)
        << c.rect.left << "," << c.rect.top << "," << c.rect.right << "," << c.rect.bottom << " to " << c.point.x;
  src->Release();
  dst->Release();
}

TEST_F(ExtremeInput, SetLightTakesOnlyThePointSpotAndDirectionalTypes) {
  device_ = Create(D3DDEVTYPE_REF);
  D3DLIGHT8 light{};
  light.Range = 10.0f;
  for (uint32_t type : {0u, 1u, 2u, 3u, 4u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
    std::memcpy(&light.Type, &type, sizeof type);  // as a caller's DWORD would arrive
    EXPECT_EQ(device_->SetLight(0, &light), type >= 1 && type <= 3 ? D3D_OK : D3DERR_INVALIDCALL) << type;
  }
  light.Type = D3DLIGHT_POINT;
  light.Range = -1.0f;
  EXPECT_EQ(device_->SetLight(0, &light), D3DERR_INVALIDCALL);
  std::memcpy(&light.Range, "\xff\xff\xff\x7f", 4);  // NaN
  EXPECT_EQ(device_->SetLight(0, &light), D3DERR_INVALIDCALL);
}

}  // namespace
}  // namespace d3d8_test
