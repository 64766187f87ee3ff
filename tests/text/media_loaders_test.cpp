// Loading textures and vertex shaders found by the media search.
#include <gtest/gtest.h>

#include "tests/text/device_fixture.h"
#include "text/d3d_utilities.h"

namespace {

class MediaLoadersTest : public DeviceFixture {};

TEST_F(MediaLoadersTest, LoadersReportMissingFilesAndNames) {
  IDirect3DTexture8* texture = nullptr;
  EXPECT_TRUE(FAILED(LoadTextureFromMedia(device_, "no-such-texture.bmp", &texture,
                                          D3DFMT_A8R8G8B8)));
  EXPECT_EQ(texture, nullptr);
  // A null name finds no path at all: the search's own result comes back.
  EXPECT_EQ(LoadTextureFromMedia(device_, nullptr, &texture, D3DFMT_A8R8G8B8), E_INVALIDARG);
  DWORD handle = 0;
  const DWORD declaration[] = {D3DVSD_END()};
  EXPECT_TRUE(FAILED(LoadVertexShaderFromMedia(device_, "no-such-shader.vsh", declaration, &handle)));
  EXPECT_EQ(LoadVertexShaderFromMedia(device_, nullptr, declaration, &handle), E_INVALIDARG);
}

}  // namespace
