// Meshes from .x data: a whole file merged with its frames' transforms, one
// Mesh object on its own, 32-bit indices for large meshes, and every count
// and index of a hostile file refused before anything is read through it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "log_device.h"
#include "platform/d3dx8.h"
#include "x_encodings.h"

namespace {

using model_test::LogDevice;
using x_test::Encoding;

// The process id keeps test runs side by side from overwriting each other's files.
std::string TempPath(const std::string& name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/vantrell_mesh_" + std::to_string(getpid()) + "_" + name;
}

// The stream is a temporary that closes at the end of its statement, so the file is complete
// before the path is returned. Binary mode keeps encoded bytes unchanged.
std::string Write(const std::string& name, const std::string& bytes) {
  std::string path = TempPath(name);
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// Quad sits in a frame that doubles x and moves it by 10, and it names Shared by reference; Plain
// stands outside any frame, with a vertex colour but no normals, texture coordinates or materials.
// The two faces of Quad use different normals, so positions 0 and 2, which both faces touch, each
// split in two: 4 + 2 = 6 vertices.
const char kScene[] = R"(xof 0302txt 0032
Material Shared { 0.0; 0.0; 1.0; 0.5;; 2.0; 0.1; 0.2; 0.3;; 0.0; 0.0; 0.0;; TextureFilename { "blue.bmp"; } }
Frame Moved {
 FrameTransformMatrix { 2.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 10.0, 0.0, 0.0, 1.0;; }
 Mesh Quad {
  4; 0.0; 0.0; 0.0;, 0.0; 1.0; 0.0;, 1.0; 1.0; 0.0;, 1.0; 0.0; 0.0;;
  2; 3; 0, 1, 2;, 3; 0, 2, 3;;
  MeshNormals { 2; 0.0; 0.0; -1.0;, 0.70710678; 0.70710678; 0.0;; 2; 3; 0, 0, 0;, 3; 1, 1, 1;; }
  MeshTextureCoords { 4; 0.0; 1.0;, 0.0; 0.0;, 1.0; 0.0;, 1.0; 1.0;; }
  MeshMaterialList { 2; 2; 0, 1;; Material { 1.0; 0.0; 0.0; 1.0;; 5.0; 0.0; 0.0; 0.0;; 0.0; 0.0; 0.0;; } { Shared } }
 }
}
Mesh Plain { 3; 0.0; 0.0; 5.0;, 1.0; 0.0; 5.0;, 0.0; 1.0; 5.0;; 1; 3; 0, 1, 2;; MeshVertexColors { 1; 2; 0.0; 1.0; 0.0; 1.0;; } }
)";

// Laid out as the merged format stores a vertex: 12 bytes of position, 12 of normal, 4 of colour
// and 8 of texture coordinates, 36 with no padding.
struct Vertex {
  float pos[3], normal[3];
  DWORD color;
  float uv[2];
};

Vertex VertexAt(ID3DXMesh* mesh, DWORD i) {
  BYTE* v = nullptr;
  EXPECT_EQ(mesh->LockVertexBuffer(0, &v), D3D_OK);
  // The layout above is the one with every part; others are read as far
  // as their stride goes.
  Vertex out{};
  const size_t stride = mesh->GetNumBytesPerVertex();
  // The smaller size keeps the copy inside the last vertex, and parts beyond the stride stay zero.
  // The copy goes by offset, not by meaning: without a diffuse colour in the format, texture
  // coordinates land in color, so only pos and normal can be relied on there.
  std::memcpy(&out, v + i * stride, std::min(stride, sizeof out));
  mesh->UnlockVertexBuffer();
  return out;
}

class MeshLoadTest : public ::testing::Test {
 protected:
  // Back at one reference, the device is held by nobody else: every mesh a test made was released,
  // and failed loads kept nothing.
  void TearDown() override { EXPECT_EQ(device_.RefCount(), 1u); }
  LogDevice device_;
};

TEST_F(MeshLoadTest, AWholeFileMergesItsMeshesInTheirFramesInEveryEncoding) {
  // The same text goes through every encoding and must give the same mesh each time.
  for (Encoding e : x_test::AllEncodings()) {
    SCOPED_TRACE(x_test::Name(e));
    std::string path = Write("scene.x", x_test::Encode(kScene, e));
    ID3DXBuffer *adjacency = nullptr, *materials = nullptr;
    DWORD count = 0;
    ID3DXMesh* mesh = nullptr;
    ASSERT_EQ(D3DXLoadMeshFromX(path.c_str(), D3DXMESH_SYSTEMMEM, &device_, &adjacency, &materials, &count, &mesh),
              D3D_OK);
    // The loaded mesh no longer needs the file, so it can go before the checks, which might end
    // the test early.
    std::remove(path.c_str());
    // The merged format is the union of what the meshes have: normals and texture coordinates from
    // Quad, the colour from Plain.
    EXPECT_EQ(mesh->GetFVF(), static_cast<DWORD>(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1));
    EXPECT_EQ(mesh->GetOptions() & D3DXMESH_32BIT, 0u);
    // The quad's position 2 has two normals, so six vertices; three more
    // for the triangle.
    EXPECT_EQ(mesh->GetNumVertices(), 9u);
    EXPECT_EQ(mesh->GetNumFaces(), 3u);
    ASSERT_EQ(count, 3u);  // red, the shared one, white for the mesh without a list
    auto* m = static_cast<D3DXMATERIAL*>(materials->GetBufferPointer());
    EXPECT_EQ(m[0].MatD3D.Diffuse.r, 1.0f);
    EXPECT_EQ(m[0].MatD3D.Power, 5.0f);
    EXPECT_EQ(m[0].pTextureFilename, nullptr);
    EXPECT_EQ(m[1].MatD3D.Diffuse.a, 0.5f);
    EXPECT_EQ(m[1].MatD3D.Specular.g, 0.2f);
    ASSERT_NE(m[1].pTextureFilename, nullptr);
    EXPECT_STREQ(m[1].pTextureFilename, "blue.bmp");
    EXPECT_EQ(m[2].MatD3D.Diffuse.g, 1.0f);
    DWORD* attributes = nullptr;
    mesh->LockAttributeBuffer(0, &attributes);
    // Each face holds an index into the merged materials. Quad keeps 0 and 1; the face of Plain
    // gets the white one added at 2.
    EXPECT_EQ(attributes[0], 0u);
    EXPECT_EQ(attributes[1], 1u);
    EXPECT_EQ(attributes[2], 2u);
    mesh->UnlockAttributeBuffer();

    // Position 3 of the quad: scaled by 2 in x and moved by 10. Its normal
    // goes through the inverse transpose: (0.5, 1, 0) made unit.
    Vertex v = VertexAt(mesh, 5);
    // 1 * 2 + 10 = 12. For the normal, (0.5, 1, 0) has length 1.118, which gives 0.447 and 0.894,
    // that is 1 and 2 over the root of 5; the frame's matrix itself would give them the other way
    // round.
    EXPECT_FLOAT_EQ(v.pos[0], 12.0f);
    EXPECT_NEAR(v.normal[0], 1.0f / std::sqrt(5.0f), 1e-5f);
    EXPECT_NEAR(v.normal[1], 2.0f / std::sqrt(5.0f), 1e-5f);
    EXPECT_EQ(v.uv[1], 1.0f);
    // Quad has no vertex colours, so the merged format's colour is filled with white.
    EXPECT_EQ(v.color, 0xFFFFFFFFu);
    // The triangle's vertices follow the six of Quad, so 8 is its third, the one that
    // MeshVertexColors names by index 2.
    Vertex green = VertexAt(mesh, 8);
    EXPECT_EQ(green.pos[2], 5.0f);
    EXPECT_EQ(green.color, 0xFF00FF00u);
    EXPECT_EQ(green.normal[0], 0.0f);

    // The quad's triangles share the edge between positions 0 and 2.
    const auto* adj = static_cast<const DWORD*>(adjacency->GetBufferPointer());
    // Adjacency has three entries to a face, entry 3 * f + e for the edge from corner e to the
    // next. Face 0 runs 2 to 0 as its third edge and face 1 runs 0 to 2 as its first, hence
    // entries 2 and 3; 0xFFFFFFFF marks an edge without a neighbour.
    EXPECT_EQ(adj[2], 1u);
    EXPECT_EQ(adj[3], 0u);
    EXPECT_EQ(adj[0], 0xFFFFFFFFu);
    EXPECT_EQ(adj[6], 0xFFFFFFFFu);
    adjacency->Release();
    materials->Release();
    mesh->Release();
  }
}

TEST_F(MeshLoadTest, OneMeshObjectLoadsWithItsOwnTransformOnly) {
  IDirectXFile* file = nullptr;
  ASSERT_EQ(DirectXFileCreate(&file), DXFILE_OK);
  // The templates have to be registered before the enumeration, which reads the data by them.
  file->RegisterTemplates(const_cast<char*>(D3DRM_XTEMPLATES), D3DRM_XTEMPLATE_BYTES);
  std::string bytes = x_test::Encode(kScene, Encoding::kBinary64);
  DXFILELOADMEMORY memory = {bytes.data(), static_cast<DWORD>(bytes.size())};
  IDirectXFileEnumObject* objects = nullptr;
  ASSERT_EQ(file->CreateEnumObject(&memory, DXFILELOAD_FROMMEMORY, &objects), DXFILE_OK);
  IDirectXFileData *quad = nullptr, *shared = nullptr;
  ASSERT_EQ(objects->GetDataObjectByName("Quad", &quad), DXFILE_OK);
  ASSERT_EQ(objects->GetDataObjectByName("Shared", &shared), DXFILE_OK);
  // The data objects outlive the enumerator and the file object they came from, and are used below
  // after both are released.
  objects->Release();
  file->Release();
  ID3DXBuffer* materials = nullptr;
  DWORD count = 0;
  ID3DXMesh* mesh = nullptr;
  ASSERT_EQ(D3DXLoadMeshFromXof(quad, 0, &device_, nullptr, &materials, &count, &mesh), D3D_OK);
  // Only the two materials of Quad's own list; no white one is added, as no mesh without a list is
  // merged in.
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(mesh->GetFVF(), static_cast<DWORD>(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1));
  // The same vertex is at x = 12 when the whole file is loaded; here the frame's scale and move
  // are not applied.
  EXPECT_EQ(VertexAt(mesh, 5).pos[0], 1.0f);
  materials->Release();
  mesh->Release();
  quad->Release();
  // A data object of another kind is no mesh.
  EXPECT_EQ(D3DXLoadMeshFromXof(shared, 0, &device_, nullptr, nullptr, nullptr, &mesh), D3DXERR_INVALIDDATA);
  // The pointer still held the released mesh, so null here shows that the failing call cleared it.
  EXPECT_EQ(mesh, nullptr);
  shared->Release();
}

TEST_F(MeshLoadTest, MoreThan65535VerticesGet32BitIndices) {
  std::string text = "xof 0302txt 0032\nMesh {\n70000;\n";
  for (int i = 0; i < 70000; ++i) text += std::to_string(i % 100) + ".0;" + std::to_string(i / 100) + ".0;0.0;,\n";
  text.back() = ';';
  text += "\n23333;\n";
  // The faces use 3 * 23333 = 69999 vertices in order, 0 to 69998, which leaves vertex 69999 in no
  // face.
  for (int f = 0; f < 23333; ++f)
    text += "3;" + std::to_string(3 * f) + "," + std::to_string(3 * f + 1) + "," + std::to_string(3 * f + 2) + ";,";
  // Turns the comma after the last face into the semicolon that closes the list.
  text.back() = ';';
  text += "\n}\n";
  for (Encoding e : {Encoding::kText, Encoding::kBinary32}) {
    SCOPED_TRACE(x_test::Name(e));
    std::string path = Write("big.x", x_test::Encode(text, e));
    ID3DXMesh* mesh = nullptr;
    // Starts at 7, so the 0 below must have been written by the loader.
    DWORD count = 7;
    ASSERT_EQ(D3DXLoadMeshFromX(path.c_str(), 0, &device_, nullptr, nullptr, &count, &mesh), D3D_OK);
    std::remove(path.c_str());
    EXPECT_EQ(count, 0u);  // no material list
    EXPECT_NE(mesh->GetOptions() & D3DXMESH_32BIT, 0u);
    EXPECT_EQ(mesh->GetNumVertices(), 70000u);
    BYTE* indices = nullptr;
    mesh->LockIndexBuffer(0, &indices);
    DWORD last;
    // Indices are four bytes wide here, so the last of the 69999 starts at byte 69998 * 4 =
    // 279992.
    std::memcpy(&last, indices + (23333 * 3 - 1) * 4, 4);
    EXPECT_EQ(last, 69998u);
    mesh->UnlockIndexBuffer();
    // Forgets what the device logged earlier, so that the one Draw counted below is the one from
    // DrawSubset.
    device_.calls.clear();
    EXPECT_EQ(mesh->DrawSubset(0), D3D_OK);
    ASSERT_EQ(device_.Of("Draw").size(), 1u);
    EXPECT_EQ(device_.Of("Draw")[0].b, static_cast<DWORD>(D3DFMT_INDEX32));
    ASSERT_EQ(mesh->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT, nullptr, nullptr, nullptr, nullptr),
              D3D_OK);
    // Compacting drops vertex 69999, the only one that no face uses.
    EXPECT_EQ(mesh->GetNumVertices(), 69999u);
    mesh->Release();
  }
}

// Normals indexed like the positions keep one vertex per position, each
// with its own normal.
TEST_F(MeshLoadTest, NormalsIndexedLikeThePositionsNeedNoMoreVertices) {
  // Both faces touch positions 0 and 2 as in kScene, but here with the same normal index each
  // time, so nothing splits.
  const std::string text = R"(xof 0302txt 0032
Mesh { 4; 0.0; 0.0; 0.0;, 0.0; 1.0; 0.0;, 1.0; 1.0; 0.0;, 1.0; 0.0; 0.0;; 2; 3; 0, 1, 2;, 3; 0, 2, 3;;
 MeshNormals { 4; 1.0; 0.0; 0.0;, 0.0; 1.0; 0.0;, 0.0; 0.0; 1.0;, 0.0; 0.0; -1.0;; 2; 3; 0, 1, 2;, 3; 0, 2, 3;; } }
)";
  for (Encoding e : {Encoding::kText, Encoding::kBinary32}) {
    SCOPED_TRACE(x_test::Name(e));
    std::string path = Write("normals.x", x_test::Encode(text, e));
    ID3DXMesh* mesh = nullptr;
    ASSERT_EQ(D3DXLoadMeshFromX(path.c_str(), 0, &device_, nullptr, nullptr, nullptr, &mesh), D3D_OK);
    std::remove(path.c_str());
    EXPECT_EQ(mesh->GetNumVertices(), 4u);
    // Vertices keep the order of the positions, so vertices 2 and 3 carry normals 2 and 3, which
    // point opposite ways along z.
    EXPECT_EQ(VertexAt(mesh, 2).normal[2], 1.0f);
    EXPECT_EQ(VertexAt(mesh, 3).normal[2], -1.0f);
    mesh->Release();
  }
}

// Many faces on one edge, and positions that many corners share, each
// corner with a normal of its own: the look-ups go through sorted lists, so
// such a file loads in about the time it takes to read (a search along
// every shared position made it take minutes).
TEST_F(MeshLoadTest, FacesCrowdingOneEdgeGetTheirNeighboursAndVertices) {
  // An even count makes the last face, n - 1, an odd one that runs the shared edge from 1 to 0.
  const int n = 100000;
  // (0, 1, 2) and (1, 0, 3) by turns: an edge 0-1 meets the first other
  // face that runs it the other way; the other edges meet nothing.
  std::string text = "xof 0302txt 0032\nMesh { 4; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;, 0.0;-1.0;0.0;;\n" +
                     std::to_string(n) + ";\n";
  for (int f = 0; f < n; ++f) text += f % 2 ? "3;1,0,3;," : "3;0,1,2;,";
  text.back() = ';';
  text += "\nMeshNormals { " + std::to_string(3 * n) + ";\n";
  // All the normals have the same value but each corner has its own index. The loader tells
  // corners apart by index, so 3 * n vertices are expected, not four.
  for (int i = 0; i < 3 * n; ++i) text += "0.0;0.0;1.0;,";
  text.back() = ';';
  text += std::to_string(n) + ";\n";
  for (int f = 0; f < n; ++f)
    text += "3;" + std::to_string(3 * f) + "," + std::to_string(3 * f + 1) + "," + std::to_string(3 * f + 2) + ";,";
  text.back() = ';';
  text += " } }\n";
  std::string path = Write("crowded.x", text);
  ID3DXBuffer* adjacency = nullptr;
  ID3DXMesh* mesh = nullptr;
  ASSERT_EQ(D3DXLoadMeshFromX(path.c_str(), 0, &device_, &adjacency, nullptr, nullptr, &mesh), D3D_OK);
  std::remove(path.c_str());
  EXPECT_EQ(mesh->GetNumVertices(), static_cast<DWORD>(3 * n));
  const auto* adj = static_cast<const DWORD*>(adjacency->GetBufferPointer());
  // Face 0 runs 0 to 1, and the first face running 1 to 0 is face 1. Face 2 also gets 1, and every
  // odd face, the last included, gets 0, so neighbours need not point back at each other.
  EXPECT_EQ(adj[0], 1u);
  EXPECT_EQ(adj[3], 0u);
  EXPECT_EQ(adj[6], 1u);
  EXPECT_EQ(adj[3 * (n - 1)], 0u);
  // Edge 1 to 2 is run by all the even faces, but in the same direction, and only the opposite
  // direction makes a neighbour.
  EXPECT_EQ(adj[1], 0xFFFFFFFFu);
  EXPECT_EQ(adj[3 * n - 1], 0xFFFFFFFFu);
  adjacency->Release();
  mesh->Release();
}

// One file that must be refused. binary_twin says whether the body is also tried in binary; the
// others, with numbers such as nan and 1e300 or stray characters, are tried as text alone.
struct Hostile {
  const char* what;
  std::string body;  // after the header
  bool binary_twin;
};

// Three valid vertices, closed so that a face count can follow directly.
const char kTri[] = "3; 0.0; 0.0; 0.0;, 1.0; 0.0; 0.0;, 0.0; 1.0; 0.0;;";

// Every count and index is checked against what the file holds: the
// counts and indices of each part of a Mesh, and the numbers that are no
// integers at all (nan, infinities, negatives, 1e300), fail the load.
TEST_F(MeshLoadTest, CountsAndIndicesThatDoNotFitFailTheLoad) {
  const std::string tri = kTri;
  // tri, face and red are well formed on their own, so a body made from them is refused for the
  // part its label names. Indices that miss do so by one: with three vertices 0 to 2 are valid and
  // 3 is tried.
  const std::string face = " 1; 3; 0, 1, 2;;";
  const std::string red = "Material { 1.0; 0.0; 0.0; 1.0;; 5.0; 0.0; 0.0; 0.0;; 0.0; 0.0; 0.0;; }";
  // NaN makes every ordering comparison false, so a test such as index >= count lets it through;
  // the nan bodies need a check that a number is in range, not that it is out of range. Negative
  // numbers and 1e300 must likewise be refused before they are turned into an unsigned count, and
  // 0.5 before it is cut to 0.
  const std::vector<Hostile> cases = {
      {"no mesh at all", "Header { 1; 0; 1; }", true},
      {"no faces", "Mesh { 0;; 0;; }", true},
      {"a face index past the vertices", "Mesh { " + tri + " 1; 3; 0, 1, 3;; }", true},
      {"a face of two corners", "Mesh { " + tri + " 1; 2; 0, 1;; }", true},
      {"more faces than given", "Mesh { " + tri + " 2; 3; 0, 1, 2;; }", true},
      {"normals for other faces",
       "Mesh { " + tri + face + " MeshNormals { 1; 0.0; 0.0; 1.0;; 2; 3; 0, 0, 0;, 3; 0, 0, 0;; } }", true},
      {"a normal index past the normals",
       "Mesh { " + tri + face + " MeshNormals { 1; 0.0; 0.0; 1.0;; 1; 3; 0, 0, 1;; } }", true},
      {"a normal face of another size",
       "Mesh { " + tri + face + " MeshNormals { 1; 0.0; 0.0; 1.0;; 1; 4; 0, 0, 0, 0;; } }", true},
      {"texture coordinates for other vertices", "Mesh { " + tri + face + " MeshTextureCoords { 1; 0.0; 0.0;; } }",
       true},
      {"a colour past the vertices",
       "Mesh { " + tri + face + " MeshVertexColors { 1; 3; 1.0; 1.0; 1.0; 1.0;; } }", true},
      {"a material index past the materials",
       "Mesh { " + tri + face + " MeshMaterialList { 1; 1; 1;; " + red + " } }", true},
      {"fewer materials than counted", "Mesh { " + tri + face + " MeshMaterialList { 2; 1; 0;; " + red + " } }",
       true},
      {"a material that is not there", "Mesh { " + tri + face + " MeshMaterialList { 1; 1; 0;; { Nowhere } } }",
       true},
      {"a material that is a frame",
       "Frame F { } Mesh { " + tri + face + " MeshMaterialList { 1; 1; 0;; { F } } }", true},
      {"+nan face count", "Mesh { " + tri + " +nan; }", false},
      {"+nan indices and no vertices", "Mesh { 0;; 1; 3; +nan, +nan, +nan;; }", false},
      {"nan vertex count", "Mesh { nan; }", false},
      {"infinite face index", "Mesh { " + tri + " 1; 3; 0, 1, inf;; }", false},
      {"negative corner count", "Mesh { " + tri + " 1; -3; 0, 1, 2;; }", false},
      {"1e300 normals", "Mesh { " + tri + face + " MeshNormals { 1e300; } }", false},
      {"fractional normal index",
       "Mesh { " + tri + face + " MeshNormals { 1; 0.0; 0.0; 1.0;; 1; 3; 0, 0, 0.5;; } }", false},
      {"negative texture coordinate count", "Mesh { " + tri + face + " MeshTextureCoords { -3; } }", false},
      {"nan colour index", "Mesh { " + tri + face + " MeshVertexColors { 1; nan; 1.0; 1.0; 1.0; 1.0;; } }", false},
      {"-1 material count", "Mesh { " + tri + face + " MeshMaterialList { -1; 1; 0;; } }", false},
      {"1e300 face material", "Mesh { " + tri + face + " MeshMaterialList { 1; 1; 1e300;; " + red + " } }", false},
      {"20,000 stray characters", std::string(20000, '%'), false},
  };
  for (const Hostile& h : cases) {
    SCOPED_TRACE(h.what);
    const std::string text = "xof 0302txt 0032\n" + h.body + "\n";
    for (Encoding e : {Encoding::kText, Encoding::kBinary32}) {
      if (e == Encoding::kBinary32 && !h.binary_twin) continue;
      std::string path = Write("hostile.x", x_test::Encode(text, e));
      ID3DXBuffer *adjacency = nullptr, *materials = nullptr;
      // Not zero at the start, so the 0 expected after the failure has to come from the loader.
      DWORD count = 9;
      ID3DXMesh* mesh = nullptr;
      // An expectation rather than an assertion, so one accepted file does not hide the results of
      // the cases after it.
      EXPECT_EQ(D3DXLoadMeshFromX(path.c_str(), 0, &device_, &adjacency, &materials, &count, &mesh),
                D3DXERR_INVALIDDATA)
          << x_test::Name(e);
      EXPECT_EQ(mesh, nullptr);
      EXPECT_EQ(adjacency, nullptr);
      EXPECT_EQ(materials, nullptr);
      // A failed load leaves the caller nothing to release, and a count that agrees with the
      // missing materials.
      EXPECT_EQ(count, 0u);
      std::remove(path.c_str());
    }
  }
  ID3DXMesh* mesh = nullptr;
  // Nothing was written under this name: a file that is not there gets its own error, apart from
  // the one for bad contents.
  EXPECT_EQ(D3DXLoadMeshFromX(TempPath("none.x").c_str(), 0, &device_, nullptr, nullptr, nullptr, &mesh),
            D3DERR_NOTFOUND);
}

}  // namespace
