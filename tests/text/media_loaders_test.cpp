// Loading textures and vertex shaders found by the media search.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/text/device_fixture.h"
#include "text/d3d_utilities.h"

namespace {

// Writes small media files into a scratch directory, hands their paths to the texture and vertex
// shader loaders, and checks both the resource that comes back and the result code. The directory
// lives for one test: SetUp makes it after the base fixture is ready, and TearDown deletes it
// before the base fixture goes down. A texture or shader handle that a loader returns belongs to
// the test, which has to release or delete it while the device still exists. Failures come from an
// injected device error, from bad shader source, and from missing, null or overlong names.
class MediaLoadersTest : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    // The process id keeps test programs that run at the same time from deleting each other's
    // files.
    dir_ = std::filesystem::temp_directory_path() / ("vantrell-media-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    DeviceFixture::TearDown();
  }
  std::string Write(const char* name, const std::string& bytes) {
    const std::string path = (dir_ / name).string();
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
  }
  // A 2x2 24-bit bottom-up BMP: top row red, green; bottom row blue, white.
  static std::string TinyBmp() {
    // Emits the low n bytes of v, lowest first, as BMP headers need: le(70, 4) gives 46 00 00 00
    // in hex.
    auto le = [](uint32_t v, int n) {
      std::string s;
      for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
      return s;
    };
    // The explicit length 8 is needed because the data holds zero bytes, at which a plain C string
    // would end. A row is two texels of three bytes in blue, green, red order, padded from 6 to 8
    // bytes.
    const std::string pixels = std::string("\xFF\x00\x00\xFF\xFF\xFF\x00\x00", 8) +  // blue, white
                               std::string("\x00\x00\xFF\x00\xFF\x00\x00\x00", 8);   // red, green
    // The headers take 14 + 40 = 54 bytes, which is also the pixel offset, and two 8-byte rows
    // bring the file to 70. The positive height of 2 marks the rows as bottom-up.
    return "BM" + le(54 + 16, 4) + le(0, 4) + le(54, 4) + le(40, 4) + le(2, 4) + le(2, 4) + le(1, 2) +
           le(24, 2) + le(0, 4) + le(16, 4) + le(2835, 4) + le(2835, 4) + le(0, 4) + le(0, 4) + pixels;
  }
  std::filesystem::path dir_;
};

TEST_F(MediaLoadersTest, TextureIsLoadedInTheAskedFormat) {
  const std::string path = Write("tiny.bmp", TinyBmp());
  IDirect3DTexture8* texture = nullptr;
  ASSERT_EQ(LoadTextureFromMedia(device_, path.c_str(), &texture, D3DFMT_A8R8G8B8), S_OK);
  ASSERT_NE(texture, nullptr);
  D3DSURFACE_DESC desc;
  ASSERT_EQ(texture->GetLevelDesc(0, &desc), S_OK);
  EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
  EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
  EXPECT_EQ(desc.Width, 2u);
  EXPECT_EQ(desc.Height, 2u);
  D3DLOCKED_RECT locked;
  ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), S_OK);
  const DWORD* top = static_cast<const DWORD*>(locked.pBits);
  // Pitch counts bytes and may exceed the 8 bytes of two texels, so the step to the second row is
  // taken on a BYTE pointer.
  const DWORD* bottom = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(locked.pBits) + locked.Pitch);
  // The 24-bit file has no alpha, so the loaded texels are expected to be opaque.
  EXPECT_EQ(top[0], 0xFFFF0000u);
  EXPECT_EQ(top[1], 0xFF00FF00u);
  EXPECT_EQ(bottom[0], 0xFF0000FFu);
  EXPECT_EQ(bottom[1], 0xFFFFFFFFu);
  texture->UnlockRect(0);
  texture->Release();

  // A bare name is found in the current directory.
  const std::filesystem::path before = std::filesystem::current_path();
  // The current directory belongs to the whole process. The load is therefore checked with EXPECT,
  // which carries on after a failure, and the ASSERT waits until the old directory is back.
  std::filesystem::current_path(dir_);
  texture = nullptr;
  EXPECT_EQ(LoadTextureFromMedia(device_, "tiny.bmp", &texture, D3DFMT_A4R4G4B4), S_OK);
  std::filesystem::current_path(before);
  ASSERT_NE(texture, nullptr);
  ASSERT_EQ(texture->GetLevelDesc(0, &desc), S_OK);
  EXPECT_EQ(desc.Format, D3DFMT_A4R4G4B4);
  texture->Release();
}

TEST_F(MediaLoadersTest, VertexShaderIsAssembledAndCreated) {
  const std::string path = Write("pass.vsh", "vs.1.1\nmov oPos, v0\n");
  // Stream 0 feeds three floats into register 0, the v0 that the shader source reads.
  const DWORD declaration[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_END()};
  DWORD handle = 0;
  ASSERT_EQ(LoadVertexShaderFromMedia(device_, path.c_str(), declaration, &handle), S_OK);
  EXPECT_NE(handle, 0u);
  EXPECT_EQ(device_->DeleteVertexShader(handle), S_OK);

  // The device's refusal comes back.
  InjectFailure(platform::testing::Direct3DCall::kCreateVertexShader, E_OUTOFMEMORY);
  EXPECT_EQ(LoadVertexShaderFromMedia(device_, path.c_str(), declaration, &handle), E_OUTOFMEMORY);
  ClearInjectedFailures();
  // So does the assembler's.
  const std::string bad = Write("bad.vsh", "vs.1.1\nfrobnicate oPos, v0\n");
  EXPECT_TRUE(FAILED(LoadVertexShaderFromMedia(device_, bad.c_str(), declaration, &handle)));
}

TEST_F(MediaLoadersTest, LoadersReportMissingFilesAndNames) {
  IDirect3DTexture8* texture = nullptr;
  EXPECT_TRUE(FAILED(LoadTextureFromMedia(device_, "no-such-texture.bmp", &texture, D3DFMT_A8R8G8B8)));
  // A failed load leaves the caller's null pointer as it was, so there is nothing to release.
  EXPECT_EQ(texture, nullptr);
  // A null name, or one whose full path is too long, leaves no path to try:
  // the search's own result comes back.
  EXPECT_EQ(LoadTextureFromMedia(device_, nullptr, &texture, D3DFMT_A8R8G8B8), E_INVALIDARG);
  const std::string tooLong(2000, 'n');
  EXPECT_EQ(LoadTextureFromMedia(device_, tooLong.c_str(), &texture, D3DFMT_A8R8G8B8), E_FAIL);
  DWORD handle = 0;
  const DWORD declaration[] = {D3DVSD_END()};
  EXPECT_TRUE(FAILED(LoadVertexShaderFromMedia(device_, "no-such-shader.vsh", declaration, &handle)));
  EXPECT_EQ(LoadVertexShaderFromMedia(device_, nullptr, declaration, &handle), E_INVALIDARG);
  EXPECT_EQ(handle, 0u);
}

}  // namespace
