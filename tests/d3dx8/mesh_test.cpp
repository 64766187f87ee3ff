/*
 * Tests the D3DX box, sphere and teapot meshes, their adjacency and their reference counting
 * against a device that records draw calls. MeshData copies a mesh's buffers out through the lock
 * calls, and the shape checks then work on that copy alone: Edges groups faces by edge position,
 * and the Expect helpers judge closedness, winding and normal length from it. MeshTest owns the
 * device and the meshes handed to Keep, releases them in TearDown, and then requires the device to
 * be back at one reference. A test that counts references or expects creation to fail therefore
 * calls the create functions directly and does its own releasing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/d3dx8.h"
#include "testing/testing.h"

namespace {

using platform::testing::DeviceCall;
using platform::testing::DeviceCallKind;
using platform::testing::RecordingDevice;

#ifdef D3DERR_INVALIDCALL
// Where the platform headers define no Direct3D code for a bad call, the tests expect the general
// E_INVALIDARG instead.
const HRESULT kInvalidCall = D3DERR_INVALIDCALL;
#else
const HRESULT kInvalidCall = E_INVALIDARG;
#endif

// Must match the layout of D3DFVF_XYZ | D3DFVF_NORMAL, six floats or 24 bytes, because whole
// buffers are copied into it and compared with it byte for byte.
struct Vertex {
  D3DXVECTOR3 position;
  D3DXVECTOR3 normal;
};

// A copy of a mesh's vertices and indices, read through the lock calls.
struct MeshData {
  std::vector<Vertex> vertices;
  std::vector<WORD> indices;

  // Uses EXPECT because gtest's fatal assertions return from the function and cannot be used in a
  // constructor. Each buffer is unlocked as soon as it is copied, so the data stays usable while
  // the mesh is drawn or locked again.
  explicit MeshData(ID3DXMesh* mesh) {
    BYTE* v = nullptr;
    BYTE* i = nullptr;
    EXPECT_EQ(mesh->LockVertexBuffer(0, &v), D3D_OK);
    vertices.resize(mesh->GetNumVertices());
    std::memcpy(vertices.data(), v, vertices.size() * sizeof(Vertex));
    mesh->UnlockVertexBuffer();
    EXPECT_EQ(mesh->LockIndexBuffer(0, &i), D3D_OK);
    // Three 16-bit indices per face, with no strips or shared corners in the index list.
    indices.resize(mesh->GetNumFaces() * 3);
    std::memcpy(indices.data(), i, indices.size() * sizeof(WORD));
    mesh->UnlockIndexBuffer();
  }

  // Corner k (0 to 2) of a face, looked up through the index list. Neither argument is
  // range-checked.
  const D3DXVECTOR3& P(DWORD face, int k) const { return vertices[indices[face * 3 + k]].position; }
  const D3DXVECTOR3& N(DWORD face, int k) const { return vertices[indices[face * 3 + k]].normal; }
  DWORD Faces() const { return static_cast<DWORD>(indices.size() / 3); }

  D3DXVECTOR3 Min() const { return Bound([](float a, float b) { return std::min(a, b); }); }
  D3DXVECTOR3 Max() const { return Bound([](float a, float b) { return std::max(a, b); }); }
  // Folds pick over each axis separately, so the result is a corner of the bounding box and need
  // not be a vertex: (1,5,0) and (2,3,0) have the minimum (1,3,0). An empty mesh makes at(0)
  // throw.
  D3DXVECTOR3 Bound(const std::function<float(float, float)>& pick) const {
    D3DXVECTOR3 b = vertices.at(0).position;
    for (const Vertex& v : vertices) {
      b = D3DXVECTOR3(pick(b.x, v.position.x), pick(b.y, v.position.y), pick(b.z, v.position.z));
    }
    return b;
  }

  // The faces using each undirected edge, keyed by its end positions; the
  // bool says whether the face runs along the key's direction.
  using Point = std::tuple<float, float, float>;
  using EdgeKey = std::pair<Point, Point>;
  // Edges are matched by position and not by index, since faces with different normals have
  // separate vertices at the same corner: a box has 24 vertices for 8 corners. A closed surface
  // gives two entries per key, an open border one.
  std::map<EdgeKey, std::vector<std::pair<DWORD, bool>>> Edges() const {
    std::map<EdgeKey, std::vector<std::pair<DWORD, bool>>> edges;
    for (DWORD f = 0; f < Faces(); ++f) {
      for (int k = 0; k < 3; ++k) {
        // The modulo closes the triangle: for k = 2 the edge runs from corner 2 back to corner 0.
        Point a = Key(P(f, k)), b = Key(P(f, (k + 1) % 3));
        // Tuples compare by x, then y, then z. An edge from (1,0,0) to (0,0,0) is stored under the
        // key (0,0,0)-(1,0,0) with false, and the neighbour running the other way adds true to the
        // same entry.
        edges[{std::min(a, b), std::max(a, b)}].push_back({f, a < b});
      }
    }
    return edges;
  }
  // Positions rounded a little, so that ends computed by different patches
  // meet.
  static Point Key(const D3DXVECTOR3& p) {
    // Rounds to five decimals, so 0.4999996 and 0.5 give the same key. Two close values on either
    // side of a rounding step still differ, for example 0.000004 and 0.000006. Adding 0.0f turns a
    // negative zero into a positive one.
    auto r = [](float x) { return std::round(x * 1e5f) / 1e5f + 0.0f; };
    return {r(p.x), r(p.y), r(p.z)};
  }
};

// Left unnormalised: its length is twice the face's area, and callers use only the sign of a dot
// product with it. A face with no area gives the zero vector.
D3DXVECTOR3 GeometricNormal(const MeshData& m, DWORD f) {
  D3DXVECTOR3 ab = m.P(f, 1) - m.P(f, 0), ac = m.P(f, 2) - m.P(f, 0), n;
  D3DXVec3Cross(&n, &ab, &ac);
  return n;
}

// Every edge is shared by exactly two faces that run along it in opposite
// directions: the surface is closed and consistently wound.
void ExpectClosed(const MeshData& m) {
  for (const auto& [key, uses] : m.Edges()) {
    // Fatal, because the next line reads both entries. It ends only this helper; the calling test
    // goes on.
    ASSERT_EQ(uses.size(), 2u);
    EXPECT_NE(uses[0].second, uses[1].second);
  }
}

// The winding (clockwise seen from the front, so the cross product of the
// first two edges points to the front) agrees with the vertex normals.
void ExpectWindingFollowsNormals(const MeshData& m) {
  for (DWORD f = 0; f < m.Faces(); ++f) {
    D3DXVECTOR3 g = GeometricNormal(m, f);
    // The comparison is strict, so a face with no area fails too: its cross product is zero and so
    // is each dot product.
    for (int k = 0; k < 3; ++k) EXPECT_GT(D3DXVec3Dot(&g, &m.N(f, k)), 0.0f) << "face " << f;
  }
}

void ExpectUnitNormals(const MeshData& m) {
  for (const Vertex& v : m.vertices) EXPECT_NEAR(D3DXVec3Length(&v.normal), 1.0f, 1e-5f);
}

// Fixture that pairs one recording device with the meshes made on it, and checks after each test
// that no device reference is left over.
class MeshTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The meshes go first because each holds a reference on the device; counting before this loop
    // would find more than one.
    for (ID3DXMesh* mesh : meshes_) mesh->Release();
    EXPECT_EQ(device_.RefCount(), 1u);
  }
  // Takes over the caller's reference, which TearDown releases once, so a test must not release a
  // kept mesh itself. Null is passed back unrecorded for the test to assert on.
  ID3DXMesh* Keep(ID3DXMesh* mesh) {
    if (mesh != nullptr) meshes_.push_back(mesh);
    return mesh;
  }
  // A failed creation is only noted here, since a function returning a value cannot use ASSERT;
  // the test must check the pointer for null before using it.
  ID3DXMesh* Box(float w, float h, float d) {
    ID3DXMesh* mesh = nullptr;
    EXPECT_EQ(D3DXCreateBox(&device_, w, h, d, &mesh, nullptr), D3D_OK);
    return Keep(mesh);
  }
  ID3DXMesh* Sphere(float r, UINT slices, UINT stacks) {
    ID3DXMesh* mesh = nullptr;
    EXPECT_EQ(D3DXCreateSphere(&device_, r, slices, stacks, &mesh, nullptr), D3D_OK);
    return Keep(mesh);
  }
  ID3DXMesh* Teapot() {
    ID3DXMesh* mesh = nullptr;
    EXPECT_EQ(D3DXCreateTeapot(&device_, &mesh, nullptr), D3D_OK);
    return Keep(mesh);
  }

  // A member and not a heap object, so it is destroyed only after TearDown has released the meshes
  // that refer to it.
  RecordingDevice device_;
  std::vector<ID3DXMesh*> meshes_;
};

TEST_F(MeshTest, BoxSpansHalfTheSizesWithFlatOutwardSides) {
  // A cube, then a long box along x and one along z, so that swapped width and depth would show.
  for (auto [w, h, d] : {std::tuple{2.0f, 2.0f, 2.0f}, {13.0f, 0.5f, 0.5f}, {0.5f, 0.5f, 13.0f}}) {
    SCOPED_TRACE(::testing::Message() << w << " x " << h << " x " << d);
    ID3DXMesh* mesh = Box(w, h, d);
    ASSERT_NE(mesh, nullptr);
    // Six sides of four corners: a corner shared by three flat sides needs three vertices, one per
    // normal. Two triangles per side make the 12 faces.
    EXPECT_EQ(mesh->GetNumVertices(), 24u);
    EXPECT_EQ(mesh->GetNumFaces(), 12u);
    EXPECT_EQ(mesh->GetFVF(), static_cast<DWORD>(D3DFVF_XYZ | D3DFVF_NORMAL));
    EXPECT_EQ(mesh->GetNumBytesPerVertex(), 24u);
    MeshData m(mesh);
    const float half[3] = {w / 2, h / 2, d / 2};
    for (const Vertex& v : m.vertices) {
      // Reads x, y and z as an array of three floats, so one loop can test each axis.
      const float* p = &v.position.x;
      const float* n = &v.normal.x;
      int axes = 0;
      for (int a = 0; a < 3; ++a) {
        // Exact comparison is possible because halving these sizes loses nothing in a float: 13
        // gives 6.5.
        EXPECT_EQ(std::fabs(p[a]), half[a]);
        if (n[a] != 0.0f) {
          ++axes;
          EXPECT_EQ(n[a] * half[a], p[a]);  // a unit axis, pointing out of its side
        }
      }
      // A single non-zero component, together with the check above, means the normal is a unit
      // axis: on the side at x = -6.5 it must be (-1,0,0).
      EXPECT_EQ(axes, 1);
    }
    ExpectClosed(m);
    ExpectWindingFollowsNormals(m);
  }
}

TEST_F(MeshTest, SphereIsClosedWithItsVerticesOnTheRadius) {
  // Includes 3 slices by 2 stacks, the smallest sphere allowed; 2 slices or 1 stack are refused in
  // the bad arguments test.
  for (auto [r, slices, stacks] : {std::tuple{0.75f, 8u, 8u}, {2.0f, 3u, 2u}, {1.0f, 17u, 5u}}) {
    SCOPED_TRACE(::testing::Message() << r << " " << slices << " " << stacks);
    ID3DXMesh* mesh = Sphere(r, slices, stacks);
    ASSERT_NE(mesh, nullptr);
    // One vertex per pole and a ring of slices between neighbouring stacks: 8 by 8 gives 2 + 7 * 8
    // = 58. There is no doubled seam column.
    EXPECT_EQ(mesh->GetNumVertices(), 2 + (stacks - 1) * slices);
    // The two end stacks have one triangle per slice and the others two: 8 by 8 gives 8 + 8 + 6 *
    // 16 = 112.
    EXPECT_EQ(mesh->GetNumFaces(), 2 * slices * (stacks - 1));
    MeshData m(mesh);
    for (const Vertex& v : m.vertices) {
      EXPECT_NEAR(D3DXVec3Length(&v.position), r, 1e-5f);
      // Dividing by the radius gives a unit vector from the centre, so a dot product of 1 with a
      // unit normal means that the normal points straight out.
      D3DXVECTOR3 radial = v.position / r;
      EXPECT_NEAR(D3DXVec3Dot(&v.normal, &radial), 1.0f, 1e-5f);
    }
    ExpectUnitNormals(m);
    ExpectClosed(m);
    ExpectWindingFollowsNormals(m);
    // The poles lie on the y axis.
    EXPECT_NEAR(m.Max().y, r, 1e-6f);
    EXPECT_NEAR(m.Min().y, -r, 1e-6f);
  }
}

TEST_F(MeshTest, TeapotFitsTheCollisionSpheresAlongX) {
  ID3DXMesh* mesh = Teapot();
  ASSERT_NE(mesh, nullptr);
  MeshData m(mesh);
  D3DXVECTOR3 lo = m.Min(), hi = m.Max();
  EXPECT_NEAR(hi.x, 1.7f, 0.05f);    // spout tip, the sphere at 1.5 of radius 0.2
  EXPECT_NEAR(lo.x, -1.5f, 0.02f);   // handle, inside the sphere at -1.4 of radius 1/6
  EXPECT_NEAR(hi.z, 1.0f, 0.01f);    // body radius 1
  EXPECT_NEAR(lo.z, -1.0f, 0.01f);
  // With the lower limit below, the teapot is 1.575 high and centred on y = 0.
  EXPECT_NEAR(hi.y, 0.7875f, 1e-4f);  // the lid's knob
  EXPECT_NEAR(lo.y, -0.7875f, 1e-4f);
  // The spout is the only part beyond the body on +x, the handle on -x.
  for (const Vertex& v : m.vertices) {
    float r = std::hypot(v.position.x, v.position.z);
    // The slack of 0.01 keeps vertices of the body itself out of this check.
    if (r > 1.01f) {
      EXPECT_LT(std::fabs(v.position.z), 0.34f);
      EXPECT_TRUE(v.position.x > 0.85f || v.position.x < -0.75f);
    }
  }
  // The body is round about the y axis: where it is widest it is 1 from the
  // axis all the way round.
  int widest = 0;
  for (const Vertex& v : m.vertices) {
    // Heights h map to (h - 1.575) / 2 here: 0 and 3.15 give the -0.7875 and 0.7875 expected
    // above, and 0.9 gives the widest ring at y = -0.3375.
    if (std::fabs(v.position.y - (0.9f - 1.575f) / 2) < 1e-5f) {
      EXPECT_NEAR(std::hypot(v.position.x, v.position.z), 1.0f, 0.005f);
      ++widest;
    }
  }
  // Guards against the loop passing because no vertex lay at that height.
  EXPECT_GE(widest, 32);
}

TEST_F(MeshTest, TeapotSurfaceFacesOutAndIsOpenOnlyAtTheSpoutAndTheJoins) {
  ID3DXMesh* mesh = Teapot();
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->GetFVF(), static_cast<DWORD>(D3DFVF_XYZ | D3DFVF_NORMAL));
  MeshData m(mesh);
  EXPECT_GT(m.Faces(), 2000u);
  ExpectUnitNormals(m);
  ExpectWindingFollowsNormals(m);

  // Every piece (body, lid, handle, spout) is wound consistently (the edge
  // check below), so one outward point per piece fixes its side; the body
  // below the rim, away from where handle and spout sink into it, faces away
  // from its middle everywhere.
  const float rimHeight = (2.4f - 1.575f) / 2;
  const D3DXVECTOR3 middle(0, -0.1f, 0), lo = m.Min(), hi = m.Max();
  // Becomes the vertex with the smallest x, the outermost point of the handle. Starting from
  // vertex 0 means it is never null.
  const Vertex* handle = &m.vertices[0];
  const Vertex* spoutLow = nullptr;
  for (const Vertex& v : m.vertices) {
    const D3DXVECTOR3& p = v.position;
    // The rim is at y = 0.4125, so this takes in vertices below 0.3625 and leaves out the zones
    // near the handle and spout, whose normals need not point away from the middle.
    if (std::fabs(p.x) < 0.7f && p.y < rimHeight - 0.05f) {
      D3DXVECTOR3 away = p - middle;
      EXPECT_GT(D3DXVec3Dot(&v.normal, &away), 0.0f) << p.x << " " << p.y << " " << p.z;
    }
    // Exact equality works because lo was taken from these same copied positions.
    if (p.y == lo.y) {
      EXPECT_LT(v.normal.y, -0.999f);  // the middle of the bottom
    }
    if (p.y == hi.y) {
      EXPECT_GT(v.normal.y, 0.999f);  // the top of the lid's knob
    }
    if (p.x < handle->position.x) handle = &v;
    // Finds the lowest spout vertex clear of the body, whose radius is 1. It stays null if nothing
    // reaches past x = 1.05, hence the assertion before it is used.
    if (p.x > 1.05f && (spoutLow == nullptr || p.y < spoutLow->position.y)) spoutLow = &v;
  }
  // The outermost point of the handle must face along -x, and below, the underside of the spout
  // must face down. One point settles a whole piece because its winding is consistent.
  EXPECT_LT(handle->normal.x, -0.9f);
  ASSERT_NE(spoutLow, nullptr);
  EXPECT_LT(spoutLow->normal.y, 0.0f);

  // Open edges only where the teapot is open: the spout's mouth, and the ends
  // of the handle and spout that sink into the body. The bottom, the body, the
  // lid and the ring that seats it in the rim are seamless.
  int open = 0;
  for (const auto& [key, uses] : m.Edges()) {
    // Three faces on one edge would mean overlapping or branching surfaces, which the two cases
    // below do not cover.
    ASSERT_LE(uses.size(), 2u);
    if (uses.size() == 2) {
      EXPECT_NE(uses[0].second, uses[1].second);
      continue;
    }
    ++open;
    for (const auto& end : {key.first, key.second}) {
      auto [x, y, z] = end;
      bool spoutMouth = std::fabs(y - rimHeight) < 1e-4f && x > 1.35f;
      // The body's radius is 1; the small slack allows for rounding at its widest ring. Both ends
      // of an open edge must pass.
      bool inBody = std::hypot(x, z) <= 1.0001f;
      EXPECT_TRUE(spoutMouth || inBody) << x << " " << y << " " << z;
    }
  }
  // Without open edges the position checks above would never have run.
  EXPECT_GT(open, 0);
}

TEST_F(MeshTest, DrawSubsetZeroDrawsEveryFaceThroughTheDevice) {
  for (ID3DXMesh* mesh : {Box(2, 2, 2), Sphere(0.75f, 8, 8), Teapot()}) {
    ASSERT_NE(mesh, nullptr);
    MeshData m(mesh);
    // Clears the log so that the count below covers DrawSubset alone.
    device_.ClearCalls();
    ASSERT_EQ(mesh->DrawSubset(0), D3D_OK);
    const std::vector<DeviceCall>& calls = device_.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].kind, DeviceCallKind::SetVertexShader);
    EXPECT_EQ(calls[0].shader, static_cast<DWORD>(D3DFVF_XYZ | D3DFVF_NORMAL));
    const DeviceCall& draw = calls[1];
    EXPECT_EQ(draw.kind, DeviceCallKind::DrawIndexedPrimitiveUP);
    EXPECT_EQ(draw.primitiveType, D3DPT_TRIANGLELIST);
    EXPECT_EQ(draw.primitiveCount, mesh->GetNumFaces());
    EXPECT_EQ(draw.minVertexIndex, 0u);
    EXPECT_EQ(draw.numVertexIndices, mesh->GetNumVertices());
    EXPECT_EQ(draw.indexFormat, D3DFMT_INDEX16);
    EXPECT_EQ(draw.stride, 24u);
    // The mesh holds 16-bit indices and the recorder keeps them as DWORDs, so they are widened
    // before comparing.
    EXPECT_EQ(draw.indices, std::vector<DWORD>(m.indices.begin(), m.indices.end()));
    // The sizes must agree before memcmp, which reads the same number of bytes from both sides.
    ASSERT_EQ(draw.vertices.size(), m.vertices.size() * sizeof(Vertex));
    EXPECT_EQ(std::memcmp(draw.vertices.data(), m.vertices.data(), draw.vertices.size()), 0);

    // No face has another attribute: those subsets draw nothing.
    device_.ClearCalls();
    // An unused attribute is a success, and not even the vertex shader is set for it.
    EXPECT_EQ(mesh->DrawSubset(1), D3D_OK);
    EXPECT_TRUE(device_.Calls().empty());
  }
}

TEST_F(MeshTest, DrawSubsetDrawsEachRunOfItsAttributeAndReturnsTheDeviceResult) {
  ID3DXMesh* mesh = Box(1, 1, 1);
  ASSERT_NE(mesh, nullptr);
  DWORD* attributes = nullptr;
  ASSERT_EQ(mesh->LockAttributeBuffer(0, &attributes), D3D_OK);
  std::fill(attributes, attributes + 12, 0u);
  // Faces 2 and 3 form one run and face 7 another, so subset 5 needs two draws, of two triangles
  // and of one.
  attributes[2] = attributes[3] = attributes[7] = 5;
  mesh->UnlockAttributeBuffer();

  device_.ClearCalls();
  EXPECT_EQ(mesh->DrawSubset(5), D3D_OK);
  std::vector<DeviceCall> draws = device_.CallsOf(DeviceCallKind::DrawIndexedPrimitiveUP);
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].primitiveCount, 2u);
  EXPECT_EQ(draws[1].primitiveCount, 1u);

  // Makes the recorder's draws fail, to show that DrawSubset passes the device's own code on.
  device_.SetDrawResult(E_FAIL);
  EXPECT_EQ(mesh->DrawSubset(0), E_FAIL);
}

TEST_F(MeshTest, MeshCountsReferencesAndHoldsOneOnItsDevice) {
  // Not given to Keep: this test releases the mesh down to zero, and TearDown would release it
  // once more.
  ID3DXMesh* mesh = nullptr;
  ASSERT_EQ(D3DXCreateSphere(&device_, 1, 4, 3, &mesh, nullptr), D3D_OK);
  EXPECT_EQ(device_.RefCount(), 2u);

  IDirect3DDevice8* got = nullptr;
  ASSERT_EQ(mesh->GetDevice(&got), D3D_OK);
  EXPECT_EQ(got, &device_);
  EXPECT_EQ(device_.RefCount(), 3u);
  // GetDevice adds a reference for its caller, which has to be given back for the counts below to
  // hold.
  got->Release();

  EXPECT_EQ(mesh->AddRef(), 2u);
  void* unknown = nullptr;
  ASSERT_EQ(mesh->QueryInterface(IID_IUnknown, &unknown), S_OK);
  EXPECT_EQ(unknown, static_cast<IUnknown*>(mesh));
  const IID other = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  // Starts non-null to show that a refused interface clears the output pointer.
  void* none = &unknown;
  EXPECT_EQ(mesh->QueryInterface(other, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);

  // Two, because creation, AddRef and the successful QueryInterface each added one and this call
  // drops the first of the three.
  EXPECT_EQ(mesh->Release(), 2u);
  EXPECT_EQ(mesh->Release(), 1u);
  EXPECT_EQ(device_.RefCount(), 2u);
  EXPECT_EQ(mesh->Release(), 0u);
  // The last release of the mesh also gives up its device reference.
  EXPECT_EQ(device_.RefCount(), 1u);
}

TEST_F(MeshTest, BadArgumentsFailAndReturnNoMesh) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  ID3DXMesh* mesh = nullptr;
  LPD3DXBUFFER adjacency = nullptr;
  // The lambdas capture adjacency by reference, so the loop can preset it before each call. The
  // 1000 by 1000 sphere would need 2 + 999 * 1000 = 999002 vertices, far beyond what a 16-bit
  // index can name.
  std::vector<std::pair<const char*, std::function<HRESULT(ID3DXMesh**)>>> cases = {
      {"box without device", [&](ID3DXMesh** out) { return D3DXCreateBox(nullptr, 1, 1, 1, out, &adjacency); }},
      {"box zero width", [&](ID3DXMesh** out) { return D3DXCreateBox(&device_, 0, 1, 1, out, &adjacency); }},
      {"box negative height", [&](ID3DXMesh** out) { return D3DXCreateBox(&device_, 1, -1, 1, out, &adjacency); }},
      {"box NaN depth", [&](ID3DXMesh** out) { return D3DXCreateBox(&device_, 1, 1, nan, out, &adjacency); }},
      {"box infinite depth", [&](ID3DXMesh** out) { return D3DXCreateBox(&device_, 1, 1, inf, out, &adjacency); }},
      {"sphere without device", [&](ID3DXMesh** out) { return D3DXCreateSphere(nullptr, 1, 8, 8, out, &adjacency); }},
      {"sphere zero radius", [&](ID3DXMesh** out) { return D3DXCreateSphere(&device_, 0, 8, 8, out, &adjacency); }},
      {"sphere two slices", [&](ID3DXMesh** out) { return D3DXCreateSphere(&device_, 1, 2, 8, out, &adjacency); }},
      {"sphere one stack", [&](ID3DXMesh** out) { return D3DXCreateSphere(&device_, 1, 8, 1, out, &adjacency); }},
      {"sphere past 16-bit indices", [&](ID3DXMesh** out) { return D3DXCreateSphere(&device_, 1, 1000, 1000, out, &adjacency); }},
      {"teapot without device", [&](ID3DXMesh** out) { return D3DXCreateTeapot(nullptr, out, &adjacency); }},
  };
  for (auto& [name, create] : cases) {
    SCOPED_TRACE(name);
    mesh = reinterpret_cast<ID3DXMesh*>(&device_);  // garbage the call must clear
    adjacency = reinterpret_cast<LPD3DXBUFFER>(&device_);
    HRESULT hr = create(&mesh);
    EXPECT_TRUE(FAILED(hr));
    EXPECT_EQ(hr, kInvalidCall);
    EXPECT_EQ(mesh, nullptr);
    EXPECT_EQ(adjacency, nullptr);
    // A refused call must not keep a reference on the device.
    EXPECT_EQ(device_.RefCount(), 1u);
  }
  // With no place for the mesh, failure is required but no particular code.
  EXPECT_TRUE(FAILED(D3DXCreateBox(&device_, 1, 1, 1, nullptr, nullptr)));
  EXPECT_TRUE(FAILED(D3DXCreateSphere(&device_, 1, 8, 8, nullptr, nullptr)));
  EXPECT_TRUE(FAILED(D3DXCreateTeapot(&device_, nullptr, nullptr)));
  EXPECT_EQ(device_.RefCount(), 1u);
}

// The adjacency names, for each face edge, the face across it, and that face
// names this one back across the same edge.
TEST_F(MeshTest, AdjacencyPairsTheFacesAcrossEachEdge) {
  // One mesh to check; closed says whether a face edge without a neighbour is an error or is to be
  // counted against Edges.
  struct Case {
    const char* name;
    std::function<HRESULT(ID3DXMesh**, LPD3DXBUFFER*)> create;
    bool closed;
  };
  std::vector<Case> cases = {
      {"box", [&](ID3DXMesh** m, LPD3DXBUFFER* a) { return D3DXCreateBox(&device_, 2, 1, 3, m, a); }, true},
      {"sphere", [&](ID3DXMesh** m, LPD3DXBUFFER* a) { return D3DXCreateSphere(&device_, 0.75f, 8, 8, m, a); }, true},
      {"teapot", [&](ID3DXMesh** m, LPD3DXBUFFER* a) { return D3DXCreateTeapot(&device_, m, a); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ID3DXMesh* mesh = nullptr;
    LPD3DXBUFFER buffer = nullptr;
    ASSERT_EQ(c.create(&mesh, &buffer), D3D_OK);
    Keep(mesh);
    ASSERT_NE(buffer, nullptr);
    MeshData m(mesh);
    ASSERT_EQ(buffer->GetBufferSize(), m.Faces() * 3 * sizeof(DWORD));
    const DWORD* adj = static_cast<const DWORD*>(buffer->GetBufferPointer());
    int open = 0;
    for (DWORD f = 0; f < m.Faces(); ++f) {
      for (int k = 0; k < 3; ++k) {
        // Entry f * 3 + k belongs to the edge from corner k to the next corner; 0xFFFFFFFF stands
        // for no neighbour.
        DWORD g = adj[f * 3 + k];
        if (g == 0xFFFFFFFF) {
          ++open;
          continue;
        }
        // Fatal, since g is used next to index both the mesh copy and the adjacency.
        ASSERT_LT(g, m.Faces());
        ASSERT_NE(g, f);
        auto a = MeshData::Key(m.P(f, k)), b = MeshData::Key(m.P(f, (k + 1) % 3));
        int back = 0;
        for (int e = 0; e < 3; ++e) {
          // Consistent winding makes the neighbour run along the edge the other way, from b to a.
          // Positions are compared through Key because the two faces may use different vertices
          // there.
          if (MeshData::Key(m.P(g, e)) == b && MeshData::Key(m.P(g, (e + 1) % 3)) == a &&
              adj[g * 3 + e] == f) {
            ++back;
          }
        }
        EXPECT_EQ(back, 1) << "face " << f << " edge " << k;
      }
    }
    if (c.closed) {
      EXPECT_EQ(open, 0);
    } else {
      int openEdges = 0;
      for (const auto& [key, uses] : m.Edges()) openEdges += uses.size() == 1;
      // Each open edge belongs to one face, so the empty adjacency entries must equal the edges
      // that Edges lists with a single use.
      EXPECT_EQ(open, openEdges);
    }
    buffer->Release();
  }
}

// A plain TEST without the fixture, as a buffer needs no device.
TEST(MeshBuffer, CreateBufferGivesZeroedBytesWithOneReference) {
  LPD3DXBUFFER buffer = nullptr;
  ASSERT_EQ(D3DXCreateBuffer(16, &buffer), S_OK);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(buffer->GetBufferSize(), 16u);
  const BYTE* bytes = static_cast<const BYTE*>(buffer->GetBufferPointer());
  EXPECT_TRUE(std::all_of(bytes, bytes + 16, [](BYTE b) { return b == 0; }));
  EXPECT_EQ(buffer->AddRef(), 2u);
  EXPECT_EQ(buffer->Release(), 1u);
  EXPECT_EQ(buffer->Release(), 0u);
  // A missing output pointer gives E_INVALIDARG here, whatever kInvalidCall is.
  EXPECT_EQ(D3DXCreateBuffer(16, nullptr), E_INVALIDARG);
}

}  // namespace
