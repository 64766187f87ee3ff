// The four-wide vertex kernels against the general vertex stage, one vertex
// at a time: for every state a kernel takes, the same bits of every clip
// position, outcode, screen position and attribute, awkward vertices and
// short groups included.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "d3d8/device_state.h"
#include "d3d8/resources.h"
#include "d3d8/vertex_batch.h"

namespace {

using platform::d3d8::DeviceState;
using platform::d3d8::FvfLayout;
using platform::d3d8::VertexKernel;
using platform::d3d8::VertexSlots;
using platform::d3d8::VertexStage;
namespace raster = platform::d3d8::raster;

// Sits in positions and normals alike; since a NaN never equals itself, results holding one can
// only be compared by their bits.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// One parameter of the suite: a vertex format, the three render states SetScene varies, and the
// kernel that must be chosen for them. Where kernel is kNone both runs take the general path, so
// such a case tests the choice alone.
struct Case {
  const char* name;
  DWORD fvf;
  bool lighting, normalize, color_vertex;
  VertexKernel kernel;  // the one the state must choose
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case;
// failures then show the name instead of raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// A camera above the origin looking down, as the game's, turned a little so
// that no matrix element is trivial.
void SetScene(DeviceState& s, const Case& c) {
  s.Reset(64, 48, true, false);
  const float world[4][4] = {{0.9f, 0.1f, -0.2f, 0}, {-0.1f, 1.1f, 0.05f, 0}, {0.2f, 0.0f, 0.8f, 0}, {0.5f, -0.3f, 0.25f, 1}};
  // Vectors are rows, so a point (x, y, z) becomes (x, z, y + 20): world y turns into depth. The
  // vertex (0, -40, 0) leaves the world matrix with y = -44.3 and gets depth -24.3, behind the
  // camera.
  const float view[4][4] = {{1, 0, 0, 0}, {0, 0, 1, 0}, {0, 1, 0, 0}, {0, 0, 20, 1}};
  // The 1 that ends the third row copies view depth into clip w, so a vertex behind the camera has
  // a negative w.
  const float proj[4][4] = {{1.81f, 0, 0, 0}, {0, 2.41f, 0, 0}, {0, 0, 1.0101f, 1}, {0, 0, -1.0101f, 0}};
  std::memcpy(s.world[0].m, world, sizeof world);
  std::memcpy(s.view.m, view, sizeof view);
  std::memcpy(s.projection.m, proj, sizeof proj);
  // The offset and the narrowed depth range are not the defaults, so a kernel that drops either
  // gives other bits. The rectangle ends at 63 by 47, inside the 64 by 48 target.
  s.viewport = {3, 2, 60, 45, 0.1f, 0.9f};
  s.material.Diffuse = {0.9f, 0.3f, 0.1f, 0.7f};
  s.material.Ambient = {0.2f, 0.4f, 0.6f, 1.0f};
  s.material.Emissive = {0.05f, 0.0f, 0.1f, 0.0f};
  s.render[D3DRS_AMBIENT] = 0x00203040;
  s.render[D3DRS_LIGHTING] = c.lighting;
  s.render[D3DRS_NORMALIZENORMALS] = c.normalize;
  s.render[D3DRS_COLORVERTEX] = c.color_vertex;
  s.render[D3DRS_SPECULARENABLE] = FALSE;
  // Two directional lights, one of them darkening.
  D3DLIGHT8 a{}, b{};
  a.Type = b.Type = D3DLIGHT_DIRECTIONAL;
  a.Diffuse = {1.0f, 0.9f, 0.8f, 1.0f};
  a.Ambient = {0.1f, 0.1f, 0.1f, 0.0f};
  a.Direction = {-1.0f, -1.0f, 2.0f};
  // Negative red and blue take away from what light 0 adds, so the sum over the lights can fall as
  // well as rise.
  b.Diffuse = {-0.3f, 0.2f, -0.1f, 1.0f};
  b.Direction = {0.5f, -1.0f, -0.25f};
  // The lights that are on leave a gap between 0 and 3, and light 5 is filled in but off, so
  // neither a count of lights nor a set type is enough to find the ones to use.
  s.lights[0] = {a, true};
  s.lights[3] = {b, true};
  s.lights[5] = {a, false};
  // Two stages: the first takes set 1, the second set 0.
  s.stage[0][D3DTSS_COLOROP] = D3DTOP_MODULATE;
  // The crossed set numbers catch a kernel that simply copies set t to stage t.
  s.stage[0][D3DTSS_TEXCOORDINDEX] = 1;
  s.stage[1][D3DTSS_COLOROP] = D3DTOP_MODULATE;
  s.stage[1][D3DTSS_TEXCOORDINDEX] = 0;
}

// Floats for one vertex of the format: a position, then a normal, colours and
// texture coordinates from the pattern, with NaN, zero, huge, tiny and
// behind-the-camera values among them.
std::vector<uint8_t> MakeVertices(const FvfLayout& l, int count) {
  // The buffer starts as zeros, so parts of the stride that nothing below writes, such as the
  // blend weights of D3DFVF_XYZB2, are the same on every run.
  std::vector<uint8_t> data((size_t)l.stride * (size_t)count);
  // Thirteen positions against nine normals: the lengths share no factor, so no pair repeats
  // within 27 vertices. Position 0 meets normal 0 at vertex 0, normal 4 at vertex 13 and normal 8
  // at vertex 26. 1e-39 is a denormal float.
  const float pos[][3] = {{0, 0, 0},     {1.5f, 0.5f, -2},  {-6, 1, 6},     {200, 3, -150}, {0, -40, 0},
                          {0, 20, 0},    {kNaN, 1, 1},      {1e-39f, 0, 0}, {3, 2.5f, -1},  {-0.7f, 0.2f, 0.9f},
                          {1e30f, 0, 0}, {0.25f, -1, 0.5f}, {2, 0, 2}};
  // Normals that strain a normalise: a zero length, a NaN, 1e-20 whose square is denormal, and
  // 1e20 whose square overflows a float to infinity.
  const float normal[][3] = {{0, 1, 0},  {0.3f, 0.9f, -0.2f}, {0, 0, 0},          {kNaN, 0, 1},    {5, -3, 2},
                             {0, -1, 0}, {1e-20f, 0, 0},      {-0.6f, 0.1f, 0.8f}, {1e20f, 1e20f, 0}};
  for (int i = 0; i < count; ++i) {
    uint8_t* p = data.data() + (size_t)i * l.stride;
    std::memcpy(p, pos[i % std::size(pos)], 12);
    if (l.has_normal) std::memcpy(p + l.normal, normal[i % std::size(normal)], 12);
    const uint32_t colors[] = {0xFF102030, 0x80FFFFFF, 0x00000000, 0x7F01FE80};
    if (l.has_diffuse) std::memcpy(p + l.diffuse, &colors[i % 4], 4);
    // Takes the colour after the diffuse one, so the two always differ and a swap shows.
    if (l.has_specular) std::memcpy(p + l.specular, &colors[(i + 1) % 4], 4);
    for (int t = 0; t < l.tex_count; ++t)
      for (int d = 0; d < l.tex_dim[t]; ++d) {
        // Steps of 1/8 are exact in a float. Vertex 10, set 1, component 2 gives 0.125 * 15 - 1 =
        // 0.875.
        const float f = 0.125f * (float)(i + 3 * t + d) - 1.0f;
        std::memcpy(p + l.tex[t] + 4 * d, &f, 4);
      }
  }
  return data;
}

// The output of one run, indexed by slot, with four clip floats to a slot.
struct Result {
  std::vector<float> clip;
  std::vector<uint8_t> outcode;
  std::vector<raster::Vertex> screen;
};

// Runs one kernel, or the general stage for kNone, into fresh buffers. With slots null all of
// range is transformed, otherwise just the listed vertices; the buffers still span range, because
// a listed number such as 26 is also the index its result is read at.
Result Transform(const VertexStage& stage, VertexKernel kernel, const FvfLayout& l, const std::vector<uint8_t>& data,
           size_t range, const std::vector<uint32_t>* slots, int attributes, const D3DVIEWPORT8& vp) {
  Result r;
  // Both runs start from the same fill, so a value that only one of them writes shows up as a
  // difference instead of as chance memory.
  r.clip.assign(range * 4, -7.0f);
  r.outcode.assign(range, 0xEE);
  r.screen.resize(range);
  std::memset(r.screen.data(), 0x5A, range * sizeof(raster::Vertex));
  VertexSlots out{reinterpret_cast<float(*)[4]>(r.clip.data()), r.outcode.data(), r.screen.data()};
  platform::d3d8::TransformFvfVertices(stage, kernel, l, data.data(), l.stride, 0, slots ? slots->data() : nullptr,
                                       slots ? slots->size() : range, attributes, vp, out);
  return r;
}

// memcmp rather than ==, so that equal NaNs match and 0 differs from -0. Of a screen vertex only
// the first 16 bytes and the attributes in use are compared; what lies behind them need not agree.
void ExpectSameBits(const Result& want, const Result& got, int attributes, const std::vector<uint32_t>& used) {
  for (uint32_t s : used) {
    EXPECT_EQ(std::memcmp(&want.clip[4 * s], &got.clip[4 * s], 16), 0) << "clip of slot " << s;
    EXPECT_EQ(want.outcode[s], got.outcode[s]) << "outcode of slot " << s;
    EXPECT_EQ(std::memcmp(&want.screen[s], &got.screen[s], 16 + 4 * (size_t)attributes), 0)
        << "screen vertex of slot " << s << ": x " << want.screen[s].x << " / " << got.screen[s].x << ", red "
        << want.screen[s].a[0] << " / " << got.screen[s].a[0];
  }
}

class VertexKernelTest : public ::testing::TestWithParam<Case> {};

TEST_P(VertexKernelTest, GivesTheGeneralStagesBits) {
  const Case& c = GetParam();
  DeviceState s;
  SetScene(s, c);
  FvfLayout l;
  ASSERT_TRUE(platform::d3d8::ParseFvf(c.fvf, &l));
  // The attributes before the texture coordinates, then two floats for each stage.
  const int stages = 2, attributes = raster::kTexCoord + 2 * stages;
  VertexStage stage(s, stages);
  // Stops here on a wrong choice, since a kernel is only held to the general bits for a state it
  // takes.
  ASSERT_EQ(platform::d3d8::ChooseVertexKernel(stage, l), c.kernel);

  // Every vertex of a range that ends in a short group, then a scattered few.
  const size_t range = 27;
  const std::vector<uint8_t> data = MakeVertices(l, (int)range);
  std::vector<uint32_t> all;
  for (uint32_t i = 0; i < range; ++i) all.push_back(i);
  ExpectSameBits(Transform(stage, VertexKernel::kNone, l, data, range, nullptr, attributes, s.viewport),
                 Transform(stage, c.kernel, l, data, range, nullptr, attributes, s.viewport), attributes, all);
  // Seven slots, so again a full group and a rest of three, out of order and with gaps. Among them
  // are 4, behind the camera, 19, whose position holds a NaN, and 26, the last of the range.
  const std::vector<uint32_t> few = {26, 3, 4, 11, 19, 0, 7};
  ExpectSameBits(Transform(stage, VertexKernel::kNone, l, data, range, &few, attributes, s.viewport),
                 Transform(stage, c.kernel, l, data, range, &few, attributes, s.viewport), attributes, few);
}

// Set 0 has one float and set 1 three, while a stage passes on two: one stage has a component
// missing and the other has one to spare.
constexpr DWORD kTex2 = D3DFVF_TEX2 | D3DFVF_TEXCOORDSIZE1(0) | D3DFVF_TEXCOORDSIZE3(1);

// Formats with no set, one set or two all run with both stages on, so absent sets are covered too.
// The two LitIgnoring and LitFrom cases differ only in color_vertex, which alone moves the choice
// from the lit kernel to none. The names become parts of test names and so must be unique and free
// of spaces.
INSTANTIATE_TEST_SUITE_P(
    States, VertexKernelTest,
    ::testing::Values(
        Case{"LitNormals", D3DFVF_XYZ | D3DFVF_NORMAL, true, false, true, VertexKernel::kLitDirectional},
        Case{"LitNormalised", D3DFVF_XYZ | D3DFVF_NORMAL | kTex2, true, true, true, VertexKernel::kLitDirectional},
        Case{"LitWithoutNormals", D3DFVF_XYZ | D3DFVF_TEX1, true, true, true, VertexKernel::kLitDirectional},
        Case{"LitIgnoringVertexColours", D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE, true, true, false,
             VertexKernel::kLitDirectional},
        Case{"LitFromVertexColours", D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE, true, true, true,
             VertexKernel::kNone},
        Case{"UnlitColoured", D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | kTex2, false, false, true,
             VertexKernel::kUnlit},
        Case{"UnlitWhite", D3DFVF_XYZB2 | D3DFVF_NORMAL | D3DFVF_TEX1, false, false, true, VertexKernel::kUnlit}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A state the kernels leave to the general stage is not taken by one.
TEST(VertexKernelChoice, StatesBeyondTheKernelsGoOneAtATime) {
  // The kernel field is not read in this test; each expectation names its own.
  Case c{"", D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, true, true, true, VertexKernel::kNone};
  FvfLayout l;
  ASSERT_TRUE(platform::d3d8::ParseFvf(c.fvf, &l));
  // Each call builds a new state, so changes do not add up, and makes the stage only after the
  // change so that it sees it.
  auto choose = [&](auto change) {
    DeviceState s;
    SetScene(s, c);
    change(s);
    return platform::d3d8::ChooseVertexKernel(VertexStage(s, 1), l);
  };
  // The unchanged scene must get a kernel, or the refusals below would prove nothing about the
  // change made.
  EXPECT_EQ(choose([](DeviceState&) {}), VertexKernel::kLitDirectional);
  EXPECT_EQ(choose([](DeviceState& s) { s.render[D3DRS_SPECULARENABLE] = TRUE; }), VertexKernel::kNone);
  EXPECT_EQ(choose([](DeviceState& s) { s.render[D3DRS_FOGENABLE] = TRUE; }), VertexKernel::kNone);
  // Light 3 is on; one light that is not directional is enough to refuse the kernel, though light
  // 0 still is.
  EXPECT_EQ(choose([](DeviceState& s) { s.lights[3].light.Type = D3DLIGHT_POINT; }), VertexKernel::kNone);
  EXPECT_EQ(choose([](DeviceState& s) { s.stage[0][D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_COUNT2; }),
            VertexKernel::kNone);
  EXPECT_EQ(choose([](DeviceState& s) { s.stage[0][D3DTSS_TEXCOORDINDEX] = D3DTSS_TCI_CAMERASPACENORMAL; }),
            VertexKernel::kNone);
  EXPECT_EQ(choose([](DeviceState& s) {
              s.render[D3DRS_LIGHTING] = FALSE;
              s.render[D3DRS_FOGENABLE] = TRUE;
              s.render[D3DRS_FOGVERTEXMODE] = D3DFOG_LINEAR;
            }),
            VertexKernel::kNone);
  // Table fog is worked out per pixel, so it leaves the vertices alone and the unlit kernel stays,
  // unlike the vertex fog above.
  EXPECT_EQ(choose([](DeviceState& s) {
              s.render[D3DRS_LIGHTING] = FALSE;
              s.render[D3DRS_FOGENABLE] = TRUE;
              s.render[D3DRS_FOGTABLEMODE] = D3DFOG_EXP;
            }),
            VertexKernel::kUnlit);
}

}  // namespace
