// Textures from files and vertex shaders from source text, shown by the
// texels they give and the pixels they draw.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "../d3d8/device_fixture.h"
#include "platform/d3dx8.h"

namespace d3d8_test {
namespace {

// The process id keeps test processes that run at the same time apart; within one process only the
// name does, so tests must not share a name while their files exist. Falls back to /tmp when
// TMPDIR is unset.
std::string TempPath(const char* name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/vantrell_d3dx_" + std::to_string(getpid()) + "_" + name;
}

// A 32-bit uncompressed TGA, top-left origin.
void WriteTga(const std::string& path, int w, int h, const std::vector<uint32_t>& argb) {
  std::ofstream f(path, std::ios::binary);
  unsigned char header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                              (unsigned char)w, (unsigned char)(w >> 8), (unsigned char)h, (unsigned char)(h >> 8),
                              32, 0x28};
  f.write(reinterpret_cast<char*>(header), 18);
  for (uint32_t c : argb) {
    // Low byte first, so 0xFF102030 is written as 30 20 10 FF: blue, green, red, alpha. Shifting
    // keeps this the same on any host byte order.
    unsigned char px[4] = {(unsigned char)c, (unsigned char)(c >> 8), (unsigned char)(c >> 16),
                           (unsigned char)(c >> 24)};
    f.write(reinterpret_cast<char*>(px), 4);
  }
}

// Reads one texel of a texture with 32-bit texels; other formats would be misread, which is why
// the A4R4G4B4 case below locks the texture itself.
uint32_t Texel32(IDirect3DTexture8* t, UINT level, UINT x, UINT y) {
  D3DLOCKED_RECT lr;
  t->LockRect(level, &lr, nullptr, D3DLOCK_READONLY);
  // Pitch counts bytes and may be larger than the width times 4, so the row is found on a byte
  // pointer before the cast makes x count texels. The value is copied out before the unlock ends
  // the pointer's life.
  uint32_t v = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(lr.pBits) + y * lr.Pitch)[x];
  t->UnlockRect(level);
  return v;
}

// Gives each test a fresh device on top of DeviceTest, which supplies device_ and Create.
class D3DXTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    device_ = Create(D3DDEVTYPE_HAL, 16, 16);
    // A fatal failure in SetUp makes gtest skip the test body, so the tests use device_ without
    // checking it.
    ASSERT_NE(device_, nullptr);
  }
};

TEST_F(D3DXTest, TextureFromFileKeepsTexelsAndBuildsLevels) {
  std::string path = TempPath("four.tga");
  // Both rows are the same: red, green, blue and half-transparent white. The last texel's alpha is
  // what separates a format with alpha from one without.
  WriteTga(path, 4, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80FFFFFF,  //
                        0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80FFFFFF});
  IDirect3DTexture8* tex = nullptr;
  ASSERT_EQ(D3DXCreateTextureFromFileA(device_, path.c_str(), &tex), D3D_OK);
  D3DSURFACE_DESC d;
  tex->GetLevelDesc(0, &d);
  EXPECT_EQ(d.Format, D3DFMT_A8R8G8B8);  // the file has alpha
  EXPECT_EQ(d.Width, 4u);
  EXPECT_EQ(d.Height, 2u);
  EXPECT_EQ(tex->GetLevelCount(), 3u);  // 4x2, 2x1, 1x1
  EXPECT_EQ(Texel32(tex, 0, 0, 1), 0xFFFF0000u);
  EXPECT_EQ(Texel32(tex, 0, 3, 0), 0x80FFFFFFu);
  // Level 1 averages a 2 by 2 block holding two red and two green texels: 255 / 2 = 127.5, rounded
  // up to 0x80 in both channels, with alpha still full.
  EXPECT_EQ(Texel32(tex, 1, 0, 0), 0xFF808000u);  // the mean of red and green
  tex->Release();

  // The caller's format and a colour key, as the media loader asks.
  D3DXIMAGE_INFO info;
  // Asks for a single level and a 16-bit format, with opaque green as the colour key; green is
  // column 1 of the file.
  ASSERT_EQ(D3DXCreateTextureFromFileExA(device_, path.c_str(), D3DX_DEFAULT, D3DX_DEFAULT, 1, 0, D3DFMT_A4R4G4B4,
                                         D3DPOOL_MANAGED, 0x70004, 0x70004, 0xFF00FF00, &info, nullptr, &tex),
            D3D_OK);
  EXPECT_EQ(info.Width, 4u);
  EXPECT_EQ(info.ImageFileFormat, D3DXIFF_TGA);
  D3DLOCKED_RECT lr;
  tex->LockRect(0, &lr, nullptr, 0);
  const uint16_t* row = static_cast<const uint16_t*>(lr.pBits);
  // Four bits per channel in the order alpha, red, green, blue: opaque red 0xFFFF0000 becomes
  // 0xFF00, and the white with alpha 0x80 below becomes 0x8FFF.
  EXPECT_EQ(row[0], 0xFF00u);
  EXPECT_EQ(row[1], 0x0000u);  // the key colour became transparent black
  EXPECT_EQ(row[3], 0x8FFFu);
  tex->UnlockRect(0);
  tex->Release();
  std::remove(path.c_str());
}

TEST_F(D3DXTest, TextureFromFileFailures) {
  IDirect3DTexture8* tex = nullptr;
  // A file that cannot be found and one that cannot be decoded give different codes, so callers
  // can tell them apart.
  EXPECT_EQ(D3DXCreateTextureFromFileA(device_, TempPath("missing.png").c_str(), &tex), D3DERR_NOTFOUND);
  std::string bad = TempPath("bad.png");
  // The temporary stream closes at the end of the statement, so the bytes are on disk before the
  // loader opens the file.
  std::ofstream(bad) << "not an image";
  EXPECT_EQ(D3DXCreateTextureFromFileA(device_, bad.c_str(), &tex), D3DXERR_INVALIDDATA);
  EXPECT_EQ(tex, nullptr);
  std::remove(bad.c_str());

  // A header alone: more pixels than the device's largest texture (4096 x 4096)
  // is refused before decoding; as many, but with no pixels in the file, is damaged.
  std::string header = TempPath("header.tga");
  for (auto [w, h, result] : {std::tuple{4097, 4096, D3DERR_OUTOFVIDEOMEMORY}, std::tuple{4096, 4096, D3DXERR_INVALIDDATA}}) {
    // Width and height are split low byte first: 4097 is 0x1001 and gives 0x01, 0x10. One extra
    // column makes 16781312 pixels against the limit of 16777216.
    unsigned char tga[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, (unsigned char)w, (unsigned char)(w >> 8),
                             (unsigned char)h, (unsigned char)(h >> 8), 32, 0x28};
    std::ofstream(header, std::ios::binary).write(reinterpret_cast<char*>(tga), sizeof tga);
    EXPECT_EQ(D3DXCreateTextureFromFileA(device_, header.c_str(), &tex), result) << w;
    EXPECT_EQ(tex, nullptr);
  }
  std::remove(header.c_str());
}

TEST_F(D3DXTest, TextureFromFileReportsTheKindItsBytesShow) {
  std::string path = TempPath("really_a_tga.png");
  // The name says PNG and the contents say TGA. Two different colours also show that the texels
  // come out in file order.
  WriteTga(path, 2, 1, {0xFF102030, 0xFF405060});
  IDirect3DTexture8* tex = nullptr;
  D3DXIMAGE_INFO info{};
  ASSERT_EQ(D3DXCreateTextureFromFileExA(device_, path.c_str(), D3DX_DEFAULT, D3DX_DEFAULT, 1, 0, D3DFMT_UNKNOWN,
                                         D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, &info, nullptr, &tex),
            D3D_OK);
  // The loader must go by the contents: choosing a decoder from the extension would report a PNG
  // or fail.
  EXPECT_EQ(info.ImageFileFormat, D3DXIFF_TGA);
  EXPECT_EQ(Texel32(tex, 0, 1, 0), 0xFF405060u);
  tex->Release();
  std::remove(path.c_str());
}

TEST_F(D3DXTest, AssembledShaderDrawsThroughTheDevice) {
  // Comments of both kinds, after a semicolon and after two slashes, are in the source so that the
  // assembler has to skip them.
  const char* src =
      "vs.1.1\n"
      "; position through the matrix in c0..c3, colour from c4\n"
      "m4x4 oPos, v0, c0\n"
      "mov oD0, c4  // flat colour\n";
  LPD3DXBUFFER code = nullptr, errors = nullptr;
  ASSERT_EQ(D3DXAssembleShader(src, (UINT)std::strlen(src), 0, nullptr, &code, &errors), D3D_OK);
  // One stream with a three-float position feeding v0, which makes the vertex stride of the draw
  // below 12 bytes.
  const DWORD decl[] = {D3DVSD_STREAM(0), D3DVSD_REG(D3DVSDE_POSITION, D3DVSDT_FLOAT3), D3DVSD_END()};
  DWORD handle = 0;
  ASSERT_EQ(device_->CreateVertexShader(decl, static_cast<const DWORD*>(code->GetBufferPointer()), &handle, 0),
            D3D_OK);
  // The draw further down works without this buffer: the device does not need the code once the
  // shader is created.
  code->Release();
  // SetVertexShader takes either a shader handle or an FVF code, and the set lowest bit marks a
  // handle.
  EXPECT_EQ(handle & 1u, 1u);
  float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // Transposed rows for m4x4 (dot with each constant row): identity either way.
  device_->SetVertexShaderConstant(0, identity, 4);
  float color[4] = {0.0f, 1.0f, 0.0f, 1.0f};
  device_->SetVertexShaderConstant(4, color, 1);
  ASSERT_EQ(device_->SetVertexShader(handle), D3D_OK);
  // The corners (-1,-1), (-1,3) and (3,-1) enclose the whole clip square from -1 to 1, as the long
  // side passes through (1,1). Depth 0.5 lies between the near and far limits.
  float tri[9] = {-1, -1, 0.5f, -1, 3, 0.5f, 3, -1, 0.5f};
  // Cleared to black, so green at the pixel read back can only come from the draw.
  device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, 12), D3D_OK);
  // The mask drops the top byte, leaving only red, green and blue to compare.
  EXPECT_EQ(platform::testing::ReadBackBuffer(device_).At(8, 8) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(device_->DeleteVertexShader(handle), D3D_OK);
  // A deleted handle must be refused and not quietly accepted.
  EXPECT_EQ(device_->SetVertexShader(handle), D3DERR_INVALIDCALL);
}

// Draws a full-target triangle whose colour the shader source `body` writes
// to oD0 (after the position from the identity in c0..c3); c4 is green.
uint32_t ShadedColour(IDirect3DDevice8* device, const std::string& body) {
  // The body may start with def lines even though they then follow an instruction, as the cases
  // below do.
  std::string src = "vs.1.1\nm4x4 oPos, v0, c0\n" + body;
  LPD3DXBUFFER code = nullptr;
  EXPECT_EQ(D3DXAssembleShader(src.data(), (UINT)src.size(), 0, nullptr, &code, nullptr), D3D_OK) << src;
  // Larger than any 24-bit colour, so the caller's comparison fails as well when the source does
  // not assemble.
  if (!code) return 0xDEADBEEF;
  const DWORD decl[] = {D3DVSD_STREAM(0), D3DVSD_REG(D3DVSDE_POSITION, D3DVSDT_FLOAT3), D3DVSD_END()};
  DWORD handle = 0;
  EXPECT_EQ(device->CreateVertexShader(decl, static_cast<const DWORD*>(code->GetBufferPointer()), &handle, 0), D3D_OK);
  code->Release();
  float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
  device->SetVertexShaderConstant(0, identity, 4);
  device->SetVertexShaderConstant(4, green, 1);
  device->SetVertexShader(handle);
  float tri[9] = {-1, -1, 0.5f, -1, 3, 0.5f, 3, -1, 0.5f};
  // Cleared to blue, so that a draw that gives black differs from one that never reached the
  // target.
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0);
  EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, 12), D3D_OK);
  uint32_t c = platform::testing::ReadBackBuffer(device).At(8, 8) & 0xFFFFFF;
  // Puts a fixed-function format in place first, so the shader being deleted is no longer the
  // current one and the next case starts clean of it.
  device->SetVertexShader(D3DFVF_XYZ);
  device->DeleteVertexShader(handle);
  return c;
}

TEST_F(D3DXTest, ShaderAddressesAndColoursOutOfRangeGiveZero) {
  // Each case is a shader body and the colour it must give. In the first, a0.x is -1 and -1 + 5
  // selects c4, green. For 3e9 and -3e9 the value does not fit a 32-bit integer; treating it as 0
  // would also select c4 and show green. 2147483520 does fit, and 96 is the first register past
  // c95. In the last case the NaN must survive adding c10, whose green is 1.
  struct Case {
    const char* body;
    uint32_t colour;
  } cases[] = {
      {"def c10, -1, 0, 0, 0\nmov a0.x, c10.x\nmov oD0, c[a0.x + 5]\n", 0x00FF00},  // in range: c4
      {"def c10, 3e9, 0, 0, 0\nmov a0.x, c10.x\nmov oD0, c[a0.x + 4]\n", 0},
      {"def c10, 2147483520, 0, 0, 0\nmov a0.x, c10.x\nmov oD0, c[a0.x + 95]\n", 0},
      {"def c10, -3e9, 0, 0, 0\nmov a0.x, c10.x\nmov oD0, c[a0.x + 4]\n", 0},
      {"def c10, 96, 0, 0, 0\nmov a0.x, c10.x\nmov oD0, c[a0.x]\n", 0},
      // 0 times the reciprocal of 0 is NaN: a NaN colour is black.
      {"def c10, 0, 0, 0, 0\nrcp r0.x, c10.x\nmul oD0, r0.x, c10\n", 0},
      {"def c10, 0, 1, 0, 0\nrcp r0.x, c10.x\nmul r1, r0.x, c10.x\nadd oD0, r1, c10\n", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ShadedColour(device_, c.body), c.colour) << c.body;
}

TEST_F(D3DXTest, AssemblerReportsTheFaultyLine) {
  const char* src = "vs.1.1\nmov oPos, q7\n";
  LPD3DXBUFFER code = nullptr, errors = nullptr;
  EXPECT_EQ(D3DXAssembleShader(src, (UINT)std::strlen(src), 0, nullptr, &code, &errors), D3DXERR_INVALIDDATA);
  EXPECT_EQ(code, nullptr);
  ASSERT_NE(errors, nullptr);
  // The error buffer is read as a C string, so it has to end in a zero byte.
  EXPECT_NE(std::string(static_cast<const char*>(errors->GetBufferPointer())).find("(2): error"), std::string::npos);
  errors->Release();
  EXPECT_EQ(D3DXAssembleShaderFromFileA(TempPath("none.vsh").c_str(), 0, nullptr, &code, nullptr), D3DERR_NOTFOUND);

  // Numbers past any register, however long, are out of range, not a fault.
  for (const char* bad : {"vs.1.1\nmov r99999999999999999999, v0\n", "vs.1.1\nmov oPos, c[99999999999999999999]\n",
                          "vs.1.1\nmov oPos, c[a0.x + 18446744073709551617]\n", "vs.1.1\nmov r12, v0\n",
                          "vs.1.1\nmov oPos, c96\n"}) {
    // 18446744073709551617 is 2 to the 64th plus 1: a 64-bit parse that wrapped would read it as 1
    // and accept the source. r12 and c96 are the first past r0 to r11 and c0 to c95.
    EXPECT_EQ(D3DXAssembleShader(bad, (UINT)std::strlen(bad), 0, nullptr, &code, nullptr), D3DXERR_INVALIDDATA) << bad;
    EXPECT_EQ(code, nullptr);
  }
}

}  // namespace
}  // namespace d3d8_test

namespace d3d8_test {
namespace {

TEST_F(D3DXTest, MeshCopiesOptimisesAndGetsNormals) {
  ID3DXMesh* box = nullptr;
  ASSERT_EQ(D3DXCreateBox(device_, 2, 2, 2, &box, nullptr), D3D_OK);
  ID3DXMesh* copy = nullptr;
  const DWORD fvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1;
  // The clone widens each vertex: the added colour and texture coordinates follow the position and
  // normal at bytes 24 and 28.
  ASSERT_EQ(box->CloneMeshFVF(D3DXMESH_SYSTEMMEM, fvf, device_, &copy), D3D_OK);
  EXPECT_EQ(copy->GetFVF(), fvf);
  // 12 bytes of position, 12 of normal, 4 of colour and 8 for one pair of texture coordinates.
  EXPECT_EQ(copy->GetNumBytesPerVertex(), 36u);
  BYTE *a = nullptr, *b = nullptr;
  box->LockVertexBuffer(0, &a);
  copy->LockVertexBuffer(0, &b);
  EXPECT_EQ(std::memcmp(a, b, 24), 0);  // position and normal
  DWORD diffuse;
  std::memcpy(&diffuse, b + 24, 4);
  EXPECT_EQ(diffuse, 0xFFFFFFFFu);  // a new colour is opaque white
  // Normals computed again equal the box's own flat face normals.
  std::vector<BYTE> before(b, b + copy->GetNumVertices() * 36);
  // Bytes 12 to 23 of vertex 0 are its normal; clearing them shows that the call really writes a
  // normal.
  std::memset(b + 12, 0, 12);
  ASSERT_EQ(D3DXComputeNormals(copy, nullptr), D3D_OK);
  for (DWORD v = 0; v < copy->GetNumVertices(); ++v)
    for (int k = 0; k < 3; ++k) {
      float x, y;
      // The normal starts 12 bytes into each 36-byte vertex. memcpy reads the floats without
      // relying on the byte array's alignment.
      std::memcpy(&x, &before[v * 36 + 12 + 4 * k], 4);
      std::memcpy(&y, b + v * 36 + 12 + 4 * k, 4);
      EXPECT_NEAR(x, y, 1e-5f) << v;
    }
  // Attribute sort with a remap; compaction keeps every used vertex.
  DWORD* attr = nullptr;
  copy->LockAttributeBuffer(0, &attr);
  // Odd faces get attribute 0 and even faces 1, so the sort has to move faces to group them.
  for (DWORD f = 0; f < copy->GetNumFaces(); ++f) attr[f] = f % 2 ? 0 : 1;
  std::vector<DWORD> remap(copy->GetNumFaces());
  ASSERT_EQ(copy->OptimizeInplace(D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_COMPACT, nullptr, nullptr, remap.data(), nullptr),
            D3D_OK);
  copy->LockAttributeBuffer(0, &attr);
  EXPECT_EQ(attr[0], 0u);
  EXPECT_EQ(attr[copy->GetNumFaces() - 1], 1u);
  // The remap gives the old face for each new one: the first face with attribute 0 was face 1, so
  // it now leads.
  EXPECT_EQ(remap[0], 1u);
  EXPECT_EQ(copy->GetNumVertices(), 24u);
  ID3DXMesh* plain = nullptr;
  ASSERT_EQ(box->CloneMeshFVF(0, D3DFVF_XYZ, device_, &plain), D3D_OK);
  // A mesh with positions alone has no room for normals, so the call is refused.
  EXPECT_EQ(D3DXComputeNormals(plain, nullptr), D3DERR_INVALIDCALL);
  plain->Release();
  copy->Release();
  box->Release();
}

}  // namespace
}  // namespace d3d8_test

namespace d3d8_test {
namespace {

// Five points forming a quad and a triangle beside it, inside a frame that moves them by 10 along
// x. One material is defined outside the mesh and named by reference, the other is written in
// place with a texture, so both forms are read.
const char kXFile[] = R"(xof 0302txt 0032
template Header { <3D82AB43-62DA-11cf-AB39-0020AF71E433> WORD major; WORD minor; DWORD flags; }
Material Red { 1.0; 0.0; 0.0; 1.0;; 5.0; 0.0; 0.0; 0.0;; 0.0; 0.0; 0.0;; }
Frame Root {
  FrameTransformMatrix { 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 10.0, 0.0, 0.0, 1.0;; }
  Mesh Quad {
    5;
    0.0; 0.0; 0.0;, 0.0; 1.0; 0.0;, 1.0; 1.0; 0.0;, 1.0; 0.0; 0.0;, 2.0; 0.0; 0.0;;
    2;
    4; 0, 1, 2, 3;,
    3; 3, 2, 4;;
    MeshNormals { 1; 0.0; 0.0; -1.0;; 2; 4; 0, 0, 0, 0;, 3; 0, 0, 0;; }
    MeshTextureCoords { 5; 0.0; 1.0;, 0.0; 0.0;, 1.0; 0.0;, 1.0; 1.0;, 2.0; 1.0;; }
    MeshMaterialList {
      2; 2; 0, 1;;
      { Red }
      Material { 0.0; 1.0; 0.0; 1.0;; 0.0; 0.0; 0.0; 0.0;; 0.0; 0.0; 0.0;; TextureFilename { "grass.bmp"; } }
    }
  }
}
)";

TEST_F(D3DXTest, MeshFromXFileWithFramesMaterialsAndAdjacency) {
  std::string path = TempPath("quad.x");
  std::ofstream(path) << kXFile;
  LPD3DXBUFFER adjacency = nullptr, materials = nullptr;
  DWORD count = 0;
  ID3DXMesh* mesh = nullptr;
  ASSERT_EQ(D3DXLoadMeshFromX(path.c_str(), D3DXMESH_SYSTEMMEM, device_, &adjacency, &materials, &count, &mesh),
            D3D_OK);
  // The vertex format follows what the file holds: normals and one set of texture coordinates, but
  // no vertex colours.
  EXPECT_EQ(mesh->GetFVF(), (DWORD)(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1));
  EXPECT_EQ(mesh->GetNumFaces(), 3u);  // the quad as a fan of two, and the triangle
  ASSERT_EQ(count, 2u);
  // The buffer is an array of count D3DXMATERIAL entries in the order of the mesh's material list.
  // It is released only after the names have been read.
  auto* m = static_cast<D3DXMATERIAL*>(materials->GetBufferPointer());
  EXPECT_EQ(m[0].MatD3D.Diffuse.r, 1.0f);
  EXPECT_EQ(m[0].MatD3D.Power, 5.0f);
  EXPECT_EQ(m[0].pTextureFilename, nullptr);
  ASSERT_NE(m[1].pTextureFilename, nullptr);
  EXPECT_STREQ(m[1].pTextureFilename, "grass.bmp");
  DWORD* attr = nullptr;
  mesh->LockAttributeBuffer(0, &attr);
  // Both triangles cut from the quad take its material 0; the file's second face, now triangle 2,
  // has material 1.
  EXPECT_EQ(attr[0], 0u);
  EXPECT_EQ(attr[1], 0u);
  EXPECT_EQ(attr[2], 1u);
  BYTE* v = nullptr;
  mesh->LockVertexBuffer(0, &v);
  float x;
  std::memcpy(&x, v, 4);
  // The first point is at x = 0 in the file, so 10 can only come from the frame's matrix, whose
  // fourth row holds the translation.
  EXPECT_EQ(x, 10.0f);  // moved by the frame
  const DWORD* adj = static_cast<const DWORD*>(adjacency->GetBufferPointer());
  // Triangle 0 (0,1,2) meets triangle 1 (0,2,3) on the edge 2-0.
  EXPECT_EQ(adj[2], 1u);
  // Edge 0-1 is the outer left side of the quad, where no other face meets it.
  EXPECT_EQ(adj[0], 0xFFFFFFFFu);
  EXPECT_EQ(mesh->DrawSubset(1), D3D_OK);
  // Takes the adjacency as input, so that buffer must be released after this call.
  ASSERT_EQ(mesh->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE, adj, nullptr,
                                  nullptr, nullptr),
            D3D_OK);
  adjacency->Release();
  materials->Release();
  mesh->Release();

  // Opening the stream again replaces the old contents. The face names point 9 where only 0 to 2
  // exist, so the load must fail and not read past the points.
  std::ofstream(path) << "xof 0302txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0, 1, 9;; }\n";
  EXPECT_EQ(D3DXLoadMeshFromX(path.c_str(), 0, device_, nullptr, nullptr, nullptr, &mesh), D3DXERR_INVALIDDATA);
  // A header announcing the binary form with nothing after it counts as bad data, unlike the
  // absent file below.
  std::ofstream(path) << "xof 0302bin 0032";
  EXPECT_EQ(D3DXLoadMeshFromX(path.c_str(), 0, device_, nullptr, nullptr, nullptr, &mesh), D3DXERR_INVALIDDATA);
  EXPECT_EQ(D3DXLoadMeshFromX(TempPath("none.x").c_str(), 0, device_, nullptr, nullptr, nullptr, &mesh),
            D3DERR_NOTFOUND);
  std::remove(path.c_str());
}

}  // namespace
}  // namespace d3d8_test
