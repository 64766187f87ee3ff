// The material, light and cube-face records, and the text vertex records.
#include <gtest/gtest.h>

#include <cstring>

#include "text/d3d_utilities.h"
#include "text/text_vertex.h"

namespace {

// Checks the plain records that the scene and text helpers fill in: materials, lights, cube-face
// view matrices and vertices. No device is needed, as each helper only computes values. Numbers
// that are passed through or set to constants are compared exactly, as ExpectColor does for the
// four channels, while normalised or transformed vectors get a tolerance of 1e-6. The material and
// light tests start from a record full of junk, so a field that a helper forgets to write shows
// up.
void ExpectColor(const D3DCOLORVALUE& c, float r, float g, float b, float a) {
  EXPECT_EQ(c.r, r);
  EXPECT_EQ(c.g, g);
  EXPECT_EQ(c.b, b);
  EXPECT_EQ(c.a, a);
}

TEST(SceneRecords, MaterialSetsDiffuseAndAmbientOnly) {
  D3DMATERIAL8 m;
  // Four 0x7F bytes read as a float of about 3.4e38, so an unwritten field can't pass for zero.
  std::memset(&m, 0x7F, sizeof(m));  // stale values must not survive
  PrepareMaterial(m, 0.5f, 0.25f, 0.0f, 1.0f);
  ExpectColor(m.Diffuse, 0.5f, 0.25f, 0.0f, 1.0f);
  ExpectColor(m.Ambient, 0.5f, 0.25f, 0.0f, 1.0f);
  ExpectColor(m.Specular, 0, 0, 0, 0);
  ExpectColor(m.Emissive, 0, 0, 0, 0);
  EXPECT_EQ(m.Power, 0.0f);
}

TEST(SceneRecords, LightHasNormalisedDirectionRawPositionWhiteDiffuse) {
  D3DLIGHT8 l;
  std::memset(&l, 0x7F, sizeof(l));
  PrepareLight(l, D3DLIGHT_DIRECTIONAL, -1.0f, -1.0f, 2.0f);
  EXPECT_EQ(l.Type, D3DLIGHT_DIRECTIONAL);
  ExpectColor(l.Diffuse, 1, 1, 1, 0);
  ExpectColor(l.Specular, 0, 0, 0, 0);
  ExpectColor(l.Ambient, 0, 0, 0, 0);
  // The vector (-1, -1, 2) has length sqrt(6), about 2.449, which gives -1 / 2.449 = -0.408 and 2
  // / 2.449 = 0.816. Position keeps the numbers undivided.
  EXPECT_NEAR(l.Direction.x, -0.408248f, 1e-6f);
  EXPECT_NEAR(l.Direction.y, -0.408248f, 1e-6f);
  EXPECT_NEAR(l.Direction.z, 0.816497f, 1e-6f);
  EXPECT_EQ(l.Position.x, -1.0f);
  EXPECT_EQ(l.Position.y, -1.0f);
  EXPECT_EQ(l.Position.z, 2.0f);
  EXPECT_EQ(l.Range, 1000.0f);
  EXPECT_EQ(l.Falloff, 0.0f);
  EXPECT_EQ(l.Attenuation0, 0.0f);
  EXPECT_EQ(l.Attenuation1, 0.0f);
  EXPECT_EQ(l.Attenuation2, 0.0f);
  EXPECT_EQ(l.Theta, 0.0f);
  EXPECT_EQ(l.Phi, 0.0f);

  // Dividing by a zero length would give NaN, which fails the comparisons below. The record still
  // holds the previous direction, so the zeros also prove that it is overwritten.
  PrepareLight(l, D3DLIGHT_POINT, 0.0f, 0.0f, 0.0f);  // a zero vector stays zero
  EXPECT_EQ(l.Type, D3DLIGHT_POINT);
  EXPECT_EQ(l.Direction.x, 0.0f);
  EXPECT_EQ(l.Direction.y, 0.0f);
  EXPECT_EQ(l.Direction.z, 0.0f);
}

// Each face's view carries its direction to +z (straight ahead) and its up
// vector to +y.
TEST(SceneRecords, CubeFaceViewsLookAlongEachFace) {
  // The rows follow Direct3D's cube face order: +x, -x, +y, -y, +z, -z. The two y faces take their
  // up vector from the z axis, because an up vector parallel to the view direction defines no
  // view.
  const struct {
    D3DXVECTOR3 direction, up;
  } faces[6] = {
      {{1, 0, 0}, {0, 1, 0}},  {{-1, 0, 0}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, -1}},
      {{0, -1, 0}, {0, 0, 1}}, {{0, 0, 1}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}},
  };
  for (DWORD face = 0; face < 6; ++face) {
    SCOPED_TRACE(face);
    const D3DXMATRIX view = CubeFaceViewMatrix(face);
    D3DXVECTOR3 ahead, up;
    // Transforming as a normal ignores the matrix's translation, so these checks cover the
    // rotation alone and the translation row is tested separately below.
    D3DXVec3TransformNormal(&ahead, &faces[face].direction, &view);
    D3DXVec3TransformNormal(&up, &faces[face].up, &view);
    EXPECT_NEAR(ahead.x, 0, 1e-6f);
    EXPECT_NEAR(ahead.y, 0, 1e-6f);
    EXPECT_NEAR(ahead.z, 1, 1e-6f);
    EXPECT_NEAR(up.x, 0, 1e-6f);
    EXPECT_NEAR(up.y, 1, 1e-6f);
    EXPECT_NEAR(up.z, 0, 1e-6f);
    EXPECT_EQ(view._41, 0.0f);  // the eye sits at the origin
    EXPECT_EQ(view._42, 0.0f);
    EXPECT_EQ(view._43, 0.0f);
  }
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  // Face 4 looks along +z with +y up, which are already the view axes, so its matrix is exactly
  // the identity.
  EXPECT_TRUE(CubeFaceViewMatrix(4) == identity);
  EXPECT_TRUE(CubeFaceViewMatrix(6) == identity);  // no such face
  EXPECT_TRUE(CubeFaceViewMatrix(0xFFFFFFFF) == identity);
}

// The screen vertex has a four-component position and a colour, the model-space one a
// three-component position and a normal. In both, tu and tv differ, so swapping them would fail.
TEST(SceneRecords, TextVerticesCarryTheirFields) {
  const TextVertex2D v2 = MakeTextVertex2D(D3DXVECTOR4(1, 2, 0.9f, 1), 0xFFFFFF00, 0.25f, 0.5f);
  EXPECT_EQ(v2.position.x, 1.0f);
  EXPECT_EQ(v2.position.w, 1.0f);
  EXPECT_EQ(v2.color, 0xFFFFFF00u);
  EXPECT_EQ(v2.tu, 0.25f);
  EXPECT_EQ(v2.tv, 0.5f);
  const TextVertex3D v3 = MakeTextVertex3D(D3DXVECTOR3(1, 2, 3), D3DXVECTOR3(0, 0, -1), 0.75f, 1);
  EXPECT_EQ(v3.position.z, 3.0f);
  EXPECT_EQ(v3.normal.z, -1.0f);
  EXPECT_EQ(v3.tu, 0.75f);
  EXPECT_EQ(v3.tv, 1.0f);
}

}  // namespace
