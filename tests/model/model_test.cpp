// The model loader: a file's frames and meshes become the tree, in every
// encoding; the tree is searched, drawn with its matrices in two passes,
// reset and freed; exported files and hostile ones load or fail soundly;
// and a loaded model draws its pixels on the rasteriser.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "../d3d8/device_fixture.h"
#include "log_device.h"
#include "model/model_file.h"
#include "platform/rc.h"
#include "x_encodings.h"

namespace {

using model_test::LogDevice;
using x_test::Encoding;

std::string TempPath(const std::string& name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/vantrell_model_" + std::to_string(getpid()) + "_" + name;
}

const char kTree[] = R"(xof 0302txt 0032
Header { 1; 0; 1; }
FrameTransformMatrix { 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 7.0, 1.0;; }
Mesh RootMesh { 3; 0.0; 0.0; 0.0;, 1.0; 0.0; 0.0;, 0.0; 1.0; 0.0;; 1; 3; 0, 1, 2;; }
Material Loose { 1.0; 1.0; 1.0; 1.0;; 0.0; 0.0; 0.0; 0.0;; 0.0; 0.0; 0.0;; }
Frame First {
 FrameTransformMatrix { 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0, 0.0, 0.0, 1.0;; }
 Frame Older { }
 Frame Younger {
  Mesh Tri {
   3; 0.0; 0.0; 0.0;, 1.0; 0.0; 0.0;, 0.0; 1.0; 0.0;;
   3; 3; 0, 1, 2;, 3; 0, 2, 1;, 3; 1, 0, 2;;
   MeshMaterialList { 3; 3; 0, 1, 2;;
    Material { 1.0; 0.0; 0.0; 1.0;; 0.0; 0.0; 0.0; 0.0;; 0.0; 0.0; 0.0;; }
    Material { 0.0; 1.0; 0.0; 0.5;; 0.0; 0.0; 0.0; 0.0;; 0.0; 0.0; 0.0;; TextureFilename { "missing.bmp"; } }
    Material { 0.0; 0.0; 1.0; 1.5;; 0.0; 0.0; 0.0; 0.0;; 0.0; 0.0; 0.0;; }
   }
  }
 }
}
AnimationSet { Animation { { First } AnimationKey { 0; 1; 0; 3; 0.0, 0.0, 0.0;;; } } }
Frame { }
)";

class ModelTest : public ::testing::Test {
 protected:
  void TearDown() override {
    platform::testing::ClearDirect3DFailures();
    root_.Free();
    EXPECT_EQ(device_.RefCount(), 1u);
  }
  HRESULT LoadText(const std::string& text, Encoding e = Encoding::kText) {
    std::string path = TempPath("model.x");
    std::ofstream(path, std::ios::binary) << x_test::Encode(text, e);
    HRESULT hr = root_.LoadFromFile(&device_, path.c_str());
    std::remove(path.c_str());
    return hr;
  }
  LogDevice device_;
  ModelFile root_{"root"};
};

TEST_F(ModelTest, FramesMeshesAndTransformsFormTheTreeInEveryEncoding) {
  for (Encoding e : x_test::AllEncodings()) {
    SCOPED_TRACE(x_test::Name(e));
    ASSERT_EQ(LoadText(kTree, e), S_OK);
    EXPECT_EQ(root_.m_matLocal._43, 7.0f);
    ASSERT_NE(root_.m_pFrameMesh, nullptr);
    EXPECT_STREQ(root_.m_pFrameMesh->m_szName, "RootMesh");
    // Top-level frames, and children, stand in reverse file order.
    ModelFrame* unnamed = root_.m_pChild;
    ASSERT_NE(unnamed, nullptr);
    EXPECT_STREQ(unnamed->m_szName, "");
    ModelFrame* first = unnamed->m_pSibling;
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->m_szName, "First");
    EXPECT_EQ(first->m_pSibling, nullptr);
    EXPECT_EQ(first->m_matLocal._41, 1.0f);
    ASSERT_NE(first->m_pChild, nullptr);
    EXPECT_STREQ(first->m_pChild->m_szName, "Younger");
    EXPECT_STREQ(first->m_pChild->m_pSibling->m_szName, "Older");
    ModelMesh* tri = root_.FindMesh("tri");
    ASSERT_NE(tri, nullptr);
    EXPECT_EQ(tri, first->m_pChild->m_pFrameMesh);
    EXPECT_EQ(tri->m_dwMaterialCount, 3u);
    EXPECT_EQ(tri->m_ppTextures[1], nullptr);  // not found: drawn untextured
    for (DWORD i = 0; i < 3; ++i) {
      const D3DMATERIAL8& m = tri->m_aMaterials[i];
      EXPECT_EQ(m.Ambient.a, m.Diffuse.a);
      EXPECT_EQ(m.Ambient.g, m.Diffuse.g);
    }
    EXPECT_EQ(root_.FindFrame("OLDER"), first->m_pChild->m_pSibling);
    EXPECT_EQ(root_.FindFrame("nothing"), nullptr);
    EXPECT_EQ(first->FindMesh("RootMesh"), nullptr);  // only later siblings and below
    root_.Free();
    EXPECT_EQ(root_.m_pChild, nullptr);
    EXPECT_EQ(root_.m_pFrameMesh, nullptr);
    D3DXMatrixIdentity(&root_.m_matLocal);
  }
}

TEST_F(ModelTest, FailedLoadsKeepWhatWasReadOrFailWithTheFilesCode) {
  const std::string head = "xof 0302txt 0032\n";
  const std::string tri = "Mesh { 3; 0.0; 0.0; 0.0;, 1.0; 0.0; 0.0;, 0.0; 1.0; 0.0;; 1; 3; 0, 1, 2;; }";
  EXPECT_EQ(LoadText(head + "Header { 1; 0; 1; }"), S_OK);
  EXPECT_EQ(root_.m_pChild, nullptr);
  // A second mesh in a frame ends the load; the frames before it stay.
  EXPECT_EQ(LoadText(head + "Frame Kept { } Frame Two { " + tri + tri + " }"), E_FAIL);
  EXPECT_NE(root_.FindFrame("Kept"), nullptr);
  EXPECT_NE(root_.FindFrame("Two"), nullptr);
  root_.Free();
  EXPECT_EQ(LoadText(head + "Frame F { } Frame G { { F } }"), E_FAIL);  // a reference inside a frame
  root_.Free();
  EXPECT_EQ(LoadText(head + "Frame { Frame {"), DXFILEERR_PARSEERROR);
  EXPECT_EQ(root_.m_pChild, nullptr);
  EXPECT_EQ(root_.LoadFromFile(&device_, "/nonexistent/none.x"), DXFILEERR_FILENOTFOUND);
  // A mesh that does not load stays attached, empty.
  EXPECT_EQ(LoadText(head + "Frame F { Mesh Bad { 3; 0.0; 0.0; 0.0;, 1.0; 0.0; 0.0;, 0.0; 1.0; 0.0;; 1; 3; 0, 1, 5;; } }"),
            S_OK);
  ASSERT_NE(root_.FindMesh("Bad"), nullptr);
  EXPECT_EQ(root_.FindMesh("Bad")->m_pLoadedMesh, nullptr);
  EXPECT_EQ(root_.FindMesh("Bad")->CreateVolatileResources(&device_), E_FAIL);
}

TEST_F(ModelTest, LoadsFromAResource) {
  static const std::string text = kTree;
  static const rc::Resource kResources[] = {{"MODEL", "TREE", 0, text.data(), static_cast<DWORD>(text.size())}};
  rc::RegisterModuleResources(kResources, 1);
  ASSERT_EQ(root_.LoadFromResource(&device_, "TREE", "MODEL"), S_OK);
  EXPECT_NE(root_.FindMesh("Tri"), nullptr);
  root_.Free();
  EXPECT_EQ(root_.LoadFromResource(&device_, "NONE", "MODEL"), DXFILEERR_RESOURCENOTFOUND);
  EXPECT_EQ(root_.LoadFromResource(&device_, "TREE", std::string(300, 't').c_str()), E_INVALIDARG);
}

TEST_F(ModelTest, DrawingAppliesEachFramesMatrixAndSortsSubsetsByAlpha) {
  ASSERT_EQ(LoadText(kTree), S_OK);
  root_.CreateVolatileResources(&device_);
  // A second creation replaces the device copies (the one before would
  // keep a device reference, which TearDown counts).
  root_.CreateVolatileResources(&device_);
  D3DXMATRIX world;
  D3DXMatrixTranslation(&world, 0, 100, 0);
  device_.calls.clear();
  root_.Draw(&device_, &world);
  // Subset 0 (alpha 1) opaque only, 1 (0.5) translucent only, 2 (1.5) both.
  std::vector<std::string> names;
  std::vector<float> alphas;
  for (const model_test::Call& c : device_.calls) {
    if (c.name == "SetMaterial") alphas.push_back(c.material.Diffuse.a);
    if (c.name == "SetRenderState" || c.name == "Draw") names.push_back(c.name);
  }
  EXPECT_EQ(alphas, (std::vector<float>{1.0f, 1.5f, 0.5f, 1.5f}));
  EXPECT_EQ(names, (std::vector<std::string>{"Draw", "Draw", "SetRenderState", "SetRenderState", "SetRenderState",
                                             "Draw", "Draw", "SetRenderState"}));
  std::vector<model_test::Call> states = device_.Of("SetRenderState");
  EXPECT_EQ(states.back().a, static_cast<DWORD>(D3DRS_ALPHABLENDENABLE));
  EXPECT_EQ(states.back().b, static_cast<DWORD>(FALSE));
  // The mesh's frame: Younger (identity) in First (x + 1) under the root
  // (given world first, then z + 7).
  std::vector<model_test::Call> transforms = device_.Of("SetTransform");
  D3DMATRIX first{};
  for (const model_test::Call& c : device_.calls) {
    if (c.name == "Draw") break;
    if (c.name == "SetTransform") first = c.matrix;
  }
  EXPECT_EQ(first._41, 1.0f);
  EXPECT_EQ(first._42, 100.0f);
  EXPECT_EQ(first._43, 7.0f);
  EXPECT_EQ(transforms.back().matrix._42, 100.0f);  // the world as it was
  EXPECT_EQ(transforms.back().matrix._43, 0.0f);

  // Without materials applied the opaque pass draws every subset bare and
  // the translucent pass nothing.
  ModelMesh* tri = root_.FindMesh("Tri");
  tri->m_bApplyMaterials = FALSE;
  device_.calls.clear();
  EXPECT_EQ(tri->Draw(&device_, TRUE, TRUE), S_OK);
  EXPECT_EQ(device_.Of("Draw").size(), 3u);
  EXPECT_TRUE(device_.Of("SetMaterial").empty());
  // A reset drops the device copy; drawing fails until it is made again.
  root_.ReleaseVolatileResources();
  EXPECT_EQ(tri->Draw(&device_, TRUE, TRUE), E_FAIL);
  root_.CreateVolatileResources(&device_);
  EXPECT_EQ(tri->Draw(&device_, TRUE, FALSE), S_OK);
}

// An unnamed parent's matrix reaches children; siblings take the parent's
// matrix, never the one before them; a null parent is the device's world.
TEST_F(ModelTest, FrameDrawRestoresTheWorldForEverySibling) {
  ModelFrame a("a");
  a.m_pSibling = new ModelFrame("b");
  a.m_pChild = new ModelFrame("c");
  D3DXMatrixTranslation(&a.m_matLocal, 1, 0, 0);
  D3DXMatrixTranslation(&a.m_pSibling->m_matLocal, 0, 2, 0);
  D3DXMatrixTranslation(&a.m_pChild->m_matLocal, 0, 0, 3);
  D3DXMATRIX start;
  D3DXMatrixTranslation(&start, 10, 0, 0);
  device_.SetTransform(D3DTS_WORLD, &start);
  device_.calls.clear();
  a.Draw(&device_, TRUE, TRUE, nullptr);
  std::vector<model_test::Call> t = device_.Of("SetTransform");
  ASSERT_EQ(t.size(), 6u);
  EXPECT_EQ(t[0].matrix._41, 11.0f);  // a
  EXPECT_EQ(t[1].matrix._43, 3.0f);   // c under a
  EXPECT_EQ(t[1].matrix._41, 11.0f);
  EXPECT_EQ(t[4].matrix._41, 10.0f);  // b: the start, not a's
  EXPECT_EQ(t[4].matrix._42, 2.0f);
  EXPECT_EQ(t[5].matrix._41, 10.0f);
  EXPECT_EQ(device_.Of("GetTransform").size(), 1u);
  a.Free();
}

// The root's own matrix applies after the given world; every frame below
// applies its own matrix before its parent's. Scales and translations, so
// that either order swapped shows.
TEST_F(ModelTest, TheRootsMatrixFollowsTheWorldAndEachFramesPrecedesItsParents) {
  D3DXMatrixScaling(&root_.m_matLocal, 2, 2, 2);
  root_.m_pChild = new ModelFrame("child");
  D3DXMatrixScaling(&root_.m_pChild->m_matLocal, 3, 3, 3);
  root_.m_pChild->m_pChild = new ModelFrame("grandchild");
  D3DXMatrixTranslation(&root_.m_pChild->m_pChild->m_matLocal, 1, 0, 0);
  D3DXMATRIX world;
  D3DXMatrixTranslation(&world, 0, 100, 0);
  device_.calls.clear();
  root_.Draw(&device_, &world);
  std::vector<model_test::Call> t = device_.Of("SetTransform");
  ASSERT_GE(t.size(), 3u);
  EXPECT_EQ(t[0].matrix._11, 2.0f);  // the root: the world, then scaled by 2
  EXPECT_EQ(t[0].matrix._42, 200.0f);
  EXPECT_EQ(t[1].matrix._11, 6.0f);  // the child: scaled by 3, then the root's
  EXPECT_EQ(t[1].matrix._42, 200.0f);
  EXPECT_EQ(t[2].matrix._41, 6.0f);  // the grandchild: moved by 1, then the child's
  EXPECT_EQ(t[2].matrix._42, 200.0f);
}

// A mesh whose optimisation fails keeps the unoptimised mesh with no
// materials: it draws nothing, frees cleanly, and the file loads on.
TEST_F(ModelTest, AFailedOptimisationKeepsTheMeshWithNothingToDraw) {
  using platform::testing::Direct3DCall;
  // RootMesh is optimised first, Tri second.
  platform::testing::FailDirect3DCall(Direct3DCall::kOptimizeInplace, E_OUTOFMEMORY, 1);
  ASSERT_EQ(LoadText(kTree), S_OK);
  ModelMesh* tri = root_.FindMesh("Tri");
  ASSERT_NE(tri, nullptr);
  ASSERT_NE(tri->m_pLoadedMesh, nullptr);
  EXPECT_EQ(tri->m_pLoadedMesh->GetNumFaces(), 3u);
  EXPECT_EQ(tri->m_dwMaterialCount, 0u);
  EXPECT_EQ(tri->m_aMaterials, nullptr);
  EXPECT_EQ(tri->m_ppTextures, nullptr);
  EXPECT_EQ(root_.FindMesh("RootMesh")->m_dwMaterialCount, 0u);
  root_.CreateVolatileResources(&device_);
  device_.calls.clear();
  EXPECT_EQ(tri->Draw(&device_, TRUE, TRUE), S_OK);
  EXPECT_TRUE(device_.Of("Draw").empty());
  EXPECT_TRUE(device_.Of("SetMaterial").empty());

  // The mesh's own load gives the optimisation's code.
  const std::string path = TempPath("tri.x");
  std::ofstream(path, std::ios::binary) << kTree;
  ModelMesh alone("alone");
  platform::testing::FailDirect3DCall(Direct3DCall::kOptimizeInplace, E_OUTOFMEMORY);
  EXPECT_EQ(alone.LoadFromFile(&device_, path.c_str()), E_OUTOFMEMORY);
  std::remove(path.c_str());
  EXPECT_NE(alone.m_pLoadedMesh, nullptr);
  EXPECT_EQ(alone.m_dwMaterialCount, 0u);
  EXPECT_EQ(alone.Free(), S_OK);
  EXPECT_EQ(alone.Free(), S_OK);
}

// A new vertex format replaces both copies and recomputes their normals;
// a format the meshes cannot take changes nothing.
TEST_F(ModelTest, ChangingTheVertexFormatReplacesBothCopies) {
  ASSERT_EQ(LoadText(kTree), S_OK);
  ModelMesh* mesh = root_.m_pFrameMesh;  // one triangle facing +z, no normals
  ASSERT_EQ(mesh->CreateVolatileResources(&device_), S_OK);
  ID3DXMesh* loaded = mesh->m_pLoadedMesh;
  ID3DXMesh* draw = mesh->m_pDrawMesh;
  EXPECT_EQ(mesh->ChangeVertexFormat(&device_, 0), E_FAIL);  // no position
  EXPECT_EQ(mesh->m_pLoadedMesh, loaded);
  EXPECT_EQ(mesh->m_pDrawMesh, draw);
  const DWORD fvf = D3DFVF_XYZ | D3DFVF_NORMAL;
  ASSERT_EQ(mesh->ChangeVertexFormat(&device_, fvf), S_OK);
  for (ID3DXMesh* m : {mesh->m_pLoadedMesh, mesh->m_pDrawMesh}) {
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetFVF(), fvf);
    BYTE* v = nullptr;
    ASSERT_EQ(m->LockVertexBuffer(0, &v), D3D_OK);
    float normal[3];
    std::memcpy(normal, v + 12, sizeof normal);
    m->UnlockVertexBuffer();
    EXPECT_FLOAT_EQ(std::fabs(normal[2]), 1.0f);
  }
}

// Frames of a file 100,000 long in one chain, and names of hundreds of
// characters, load, search, draw and free without deep recursion or
// overflowing a buffer.
TEST_F(ModelTest, LongChainsAndLongNamesAreSafe) {
  std::string text = "xof 0302txt 0032\nFrame " + std::string(600, 'n') + " { Mesh " + std::string(400, 'm') +
                     " { 3; 0.0; 0.0; 0.0;, 1.0; 0.0; 0.0;, 0.0; 1.0; 0.0;; 1; 3; 0, 1, 2;; MeshMaterialList { 1; 1; 0;; "
                     "Material { 1.0; 0.0; 0.0; 1.0;; 0.0; 0.0; 0.0; 0.0;; 0.0; 0.0; 0.0;; TextureFilename { \"" +
                     std::string(300, 't') + "\"; } } } } }\n";
  for (int i = 0; i < 100000; ++i) text += "Frame{}";
  ASSERT_EQ(LoadText(text), S_OK);
  ModelFrame* named = root_.FindFrame(std::string(259, 'n').c_str());
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(std::strlen(named->m_szName), 259u);
  ASSERT_NE(named->m_pFrameMesh, nullptr);
  EXPECT_EQ(std::strlen(named->m_pFrameMesh->m_szName), 259u);
  EXPECT_EQ(named->m_pFrameMesh->m_ppTextures[0], nullptr);
  root_.CreateVolatileResources(&device_);
  root_.Draw(&device_, nullptr);
  int meshes = 0;
  root_.ForEachMesh([](ModelMesh*, void* n) { ++*static_cast<int*>(n); return TRUE; }, &meshes);
  EXPECT_EQ(meshes, 1);
  EXPECT_EQ(root_.LoadFromFile(&device_, std::string(300, 'p').c_str()), E_INVALIDARG);
}

// A transform that holds fewer than its 16 floats is refused.
TEST_F(ModelTest, AShortTransformFailsTheFrame) {
  struct ShortMatrix : IDirectXFileData {
    float values[3] = {1, 2, 3};
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT GetName(LPSTR, LPDWORD n) override { *n = 0; return DXFILE_OK; }
    HRESULT GetId(GUID*) override { return DXFILE_OK; }
    HRESULT GetData(LPCSTR, DWORD* size, void** data) override { *size = sizeof values; *data = values; return DXFILE_OK; }
    HRESULT GetType(const GUID** t) override { *t = &TID_D3DRMFrameTransformMatrix; return DXFILE_OK; }
    HRESULT GetNextObject(LPDIRECTXFILEOBJECT*) override { return DXFILEERR_NOMOREOBJECTS; }
    HRESULT AddDataObject(LPDIRECTXFILEDATA) override { return E_NOTIMPL; }
    HRESULT AddDataReference(LPCSTR, const GUID*) override { return E_NOTIMPL; }
    HRESULT AddBinaryObject(LPCSTR, const GUID*, LPCSTR, LPVOID, DWORD) override { return E_NOTIMPL; }
  } short_matrix;
  EXPECT_EQ(root_.LoadFrame(&device_, &short_matrix, &root_), E_FAIL);
  EXPECT_TRUE(D3DXMatrixIsIdentity(&root_.m_matLocal));
}

// What a modelling tool writes: its own template declarations, a skinned
// mesh with duplication indices and vertex data, an animation set and its
// ticks; loaded with the right numbers of frames, meshes, vertices, faces
// and materials.
const char kExported[] = R"(xof 0303txt 0032
template XSkinMeshHeader { <3CF169CE-FF7C-44AB-93C0-F78F62D172E2> WORD nMaxSkinWeightsPerVertex; WORD nMaxSkinWeightsPerFace; WORD nBones; }
template SkinWeights { <6F0D123B-BAD2-4167-A0D0-80224F25FABB> STRING transformNodeName; DWORD nWeights; array DWORD vertexIndices[nWeights]; array FLOAT weights[nWeights]; Matrix4x4 matrixOffset; }
template ExporterInfo { <0E1F2A3B-4C5D-6E7F-8091-A2B3C4D5E6F7> STRING tool; DWORD build; }
ExporterInfo { "some tool"; 1234; }
AnimTicksPerSecond { 4800; }
Frame Scene_Root {
 FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,0.0,0.0,1.0;; }
 Frame Bone01 {
  FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,1.0,0.0,1.0;; }
  Frame Bone02 { FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,1.0,0.0,1.0;; } }
 }
 Frame Body {
  Mesh BodyMesh {
   8;
   -1.0;-1.0;-1.0;, -1.0;1.0;-1.0;, 1.0;1.0;-1.0;, 1.0;-1.0;-1.0;,
   -1.0;-1.0;1.0;, -1.0;1.0;1.0;, 1.0;1.0;1.0;, 1.0;-1.0;1.0;;
   6;
   4;0,1,2,3;, 4;7,6,5,4;, 4;4,5,1,0;, 4;3,2,6,7;, 4;1,5,6,2;, 4;4,0,3,7;;
   MeshNormals { 6; 0.0;0.0;-1.0;, 0.0;0.0;1.0;, -1.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;, 0.0;-1.0;0.0;;
    6; 4;0,0,0,0;, 4;1,1,1,1;, 4;2,2,2,2;, 4;3,3,3,3;, 4;4,4,4,4;, 4;5,5,5,5;; }
   MeshTextureCoords { 8; 0.0;0.0;, 0.0;1.0;, 1.0;1.0;, 1.0;0.0;, 0.0;0.0;, 0.0;1.0;, 1.0;1.0;, 1.0;0.0;; }
   MeshMaterialList { 2; 6; 0,0,0,0,1,1;;
    Material Skin { 0.8;0.6;0.5;1.0;; 10.0; 0.2;0.2;0.2;; 0.0;0.0;0.0;; TextureFilename { "skin.png"; } }
    Material Hair { 0.1;0.1;0.1;1.0;; 10.0; 0.2;0.2;0.2;; 0.0;0.0;0.0;; }
   }
   XSkinMeshHeader { 2; 4; 2; }
   SkinWeights { "Bone01"; 4; 0,1,2,3; 1.0,1.0,0.5,0.5; 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,-1.0,0.0,1.0;; }
   SkinWeights { "Bone02"; 2; 2,3; 0.5,0.5; 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,-2.0,0.0,1.0;; }
   VertexDuplicationIndices { 8; 8; 0,1,2,3,4,5,6,7; }
   FVFData { 258; 2; 0, 0; }
  }
 }
}
AnimationSet Walk {
 Animation { { Bone01 } AnimationOptions { 1; 0; }
  AnimationKey { 0; 2; 0; 4; 1.0, 0.0, 0.0, 0.0;;, 4800; 4; 0.7071, 0.7071, 0.0, 0.0;;; }
  AnimationKey { 2; 2; 0; 3; 0.0, 1.0, 0.0;;, 4800; 3; 0.0, 2.0, 0.0;;; }
 }
}
)";

TEST_F(ModelTest, ExportedFilesLoadWithTheRightCounts) {
  for (Encoding e : {Encoding::kText, Encoding::kBinary32, Encoding::kBinaryZip}) {
    SCOPED_TRACE(x_test::Name(e));
    ASSERT_EQ(LoadText(kExported, e), S_OK);
    int frames = 0;
    for (const char* name : {"Scene_Root", "Bone01", "Bone02", "Body"}) frames += root_.FindFrame(name) != nullptr;
    EXPECT_EQ(frames, 4);
    ModelMesh* body = root_.FindMesh("BodyMesh");
    ASSERT_NE(body, nullptr);
    ASSERT_NE(body->m_pLoadedMesh, nullptr);
    EXPECT_EQ(body->m_pLoadedMesh->GetNumVertices(), 24u);  // a cube with a normal per side
    EXPECT_EQ(body->m_pLoadedMesh->GetNumFaces(), 12u);
    EXPECT_EQ(body->m_dwMaterialCount, 2u);
    root_.Free();

    std::string path = TempPath("exported.x");
    std::ofstream(path, std::ios::binary) << x_test::Encode(kExported, e);
    ID3DXMesh* mesh = nullptr;
    DWORD count = 0;
    ID3DXBuffer* materials = nullptr;
    ASSERT_EQ(D3DXLoadMeshFromX(path.c_str(), D3DXMESH_SYSTEMMEM, &device_, nullptr, &materials, &count, &mesh),
              D3D_OK);
    std::remove(path.c_str());
    EXPECT_EQ(mesh->GetNumFaces(), 12u);
    EXPECT_EQ(count, 2u);
    materials->Release();
    mesh->Release();
  }
}

// A model drawn on the rasteriser: a red opaque quad on the left, a half
// transparent green one on the right over the blue clear colour.
class ModelDrawTest : public d3d8_test::DeviceTest {};

TEST_F(ModelDrawTest, ALoadedModelDrawsItsPixels) {
  device_ = Create(D3DDEVTYPE_HAL, 32, 16);
  ASSERT_NE(device_, nullptr);
  const std::string text = R"(xof 0302txt 0032
Frame Quads {
 Mesh Two {
  8; -1.0;-1.0;0.5;, -1.0;1.0;0.5;, 0.0;1.0;0.5;, 0.0;-1.0;0.5;, 0.0;-1.0;0.5;, 0.0;1.0;0.5;, 1.0;1.0;0.5;, 1.0;-1.0;0.5;;
  2; 4; 0,1,2,3;, 4; 4,5,6,7;;
  MeshMaterialList { 2; 2; 0, 1;;
   Material { 1.0; 0.0; 0.0; 1.0;; 0.0; 0.0; 0.0; 0.0;; 0.0; 0.0; 0.0;; }
   Material { 0.0; 1.0; 0.0; 0.5;; 0.0; 0.0; 0.0; 0.0;; 0.0; 0.0; 0.0;; }
  }
 }
}
)";
  for (Encoding e : {Encoding::kText, Encoding::kBinary64}) {
    SCOPED_TRACE(x_test::Name(e));
    std::string path = TempPath("quads.x");
    std::ofstream(path, std::ios::binary) << x_test::Encode(text, e);
    ModelFile model("quads");
    ASSERT_EQ(model.LoadFromFile(device_, path.c_str()), S_OK);
    std::remove(path.c_str());
    model.CreateVolatileResources(device_);
    // The materials' ambient (their diffuse) under a white ambient light,
    // untextured; positions already in clip space.
    device_->SetRenderState(D3DRS_LIGHTING, TRUE);
    device_->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device_->SetRenderState(D3DRS_ZENABLE, FALSE);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    device_->SetTransform(D3DTS_VIEW, &identity);
    device_->SetTransform(D3DTS_PROJECTION, &identity);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x000000FF, 1.0f, 0);
    device_->BeginScene();
    model.Draw(device_, &identity);
    device_->EndScene();
    platform::testing::Frame f = platform::testing::ReadBackBuffer(device_);
    EXPECT_EQ(f.At(8, 8) & 0xFFFFFF, 0xFF0000u);
    uint32_t right = f.At(24, 8) & 0xFFFFFF;
    EXPECT_NEAR(static_cast<int>((right >> 8) & 0xFF), 128, 2);  // green, half
    EXPECT_NEAR(static_cast<int>(right & 0xFF), 128, 2);         // blue, half
    EXPECT_EQ(right >> 16, 0u);
    DWORD blend = TRUE;
    device_->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
    EXPECT_EQ(blend, static_cast<DWORD>(FALSE));
    model.Free();
  }
}

}  // namespace
