/*
 * Checks the recording device that stands in for Direct3D in tests. Calls are made on a device
 * local to each test, then the recorded calls, return codes or reference count are compared with
 * what was passed in. The cases cover transforms, indexed draws from user memory and COM reference
 * counting.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/d3dx8.h"
#include "testing/testing.h"

namespace {

using platform::testing::DeviceCall;
using platform::testing::DeviceCallKind;
using platform::testing::RecordingDevice;

TEST(RecordingDevice, RecordsTransformsAndReturnsTheLastSet) {
  RecordingDevice device;
  D3DXMATRIX got;
  ASSERT_EQ(device.GetTransform(D3DTS_WORLD, &got), D3D_OK);
  // A transform that was not set reads back as the identity, and setting the world matrix below
  // leaves the view matrix that way.
  EXPECT_TRUE(D3DXMatrixIsIdentity(&got));

  D3DXMATRIX world;
  D3DXMatrixTranslation(&world, 3, 0, -4);
  ASSERT_EQ(device.SetTransform(D3DTS_WORLD, &world), D3D_OK);
  world._41 = 99;  // the device keeps its own copy
  ASSERT_EQ(device.GetTransform(D3DTS_WORLD, &got), D3D_OK);
  EXPECT_EQ(got._41, 3.0f);
  ASSERT_EQ(device.GetTransform(D3DTS_VIEW, &got), D3D_OK);
  EXPECT_TRUE(D3DXMatrixIsIdentity(&got));

  // One call is recorded although GetTransform ran three times: reading a transform leaves no
  // entry.
  ASSERT_EQ(device.Calls().size(), 1u);
  EXPECT_EQ(device.Calls()[0].kind, DeviceCallKind::SetTransform);
  EXPECT_EQ(device.Calls()[0].state, D3DTS_WORLD);
  EXPECT_EQ(device.Calls()[0].matrix._41, 3.0f);
  EXPECT_EQ(device.Calls()[0].matrix._43, -4.0f);
  device.ClearCalls();
  EXPECT_TRUE(device.Calls().empty());
}

TEST(RecordingDevice, CopiesTheDataOfIndexedDraws) {
  RecordingDevice device;
  const float vertices[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  const WORD indices16[] = {1, 2, 3};
  const DWORD indices32[] = {3, 2, 1, 0};
  // Minimum index 1 with 3 vertices covers vertices 1 to 3. The copy still starts at vertex 0, so
  // that the indices stay valid: 4 vertices of 12 bytes are expected.
  ASSERT_EQ(device.DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 1, 3, 1, indices16, D3DFMT_INDEX16,
                                          vertices, 12),
            D3D_OK);
  ASSERT_EQ(device.DrawIndexedPrimitiveUP(D3DPT_TRIANGLESTRIP, 0, 4, 2, indices32, D3DFMT_INDEX32,
                                          vertices, 12),
            D3D_OK);
  std::vector<DeviceCall> draws = device.CallsOf(DeviceCallKind::DrawIndexedPrimitiveUP);
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].indices, (std::vector<DWORD>{1, 2, 3}));
  EXPECT_EQ(draws[0].vertices.size(), 4u * 12);
  EXPECT_EQ(draws[0].VectorAt(3).x, 1.0f);
  EXPECT_EQ(draws[0].VectorAt(3).y, 1.0f);
  EXPECT_EQ(draws[1].primitiveType, D3DPT_TRIANGLESTRIP);
  EXPECT_EQ(draws[1].indices, (std::vector<DWORD>{3, 2, 1, 0}));

  // Tested before SetDrawResult, so the error comes from the null index pointer and not from a
  // scripted result.
  EXPECT_EQ(device.DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, nullptr, D3DFMT_INDEX16,
                                          vertices, 12),
            E_INVALIDARG);
  device.SetDrawResult(E_FAIL);
  EXPECT_EQ(device.DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 1, 3, 1, indices16, D3DFMT_INDEX16,
                                          vertices, 12),
            E_FAIL);
}

TEST(RecordingDevice, CountsReferencesWithoutDeletingItself) {
  RecordingDevice device;
  EXPECT_EQ(device.RefCount(), 1u);
  EXPECT_EQ(device.AddRef(), 2u);
  void* unknown = nullptr;
  // A successful QueryInterface adds a reference, taking the count from 2 to 3. The two releases
  // below bring it back to the initial 1; the device lives on the stack, so Release must not
  // delete it.
  ASSERT_EQ(device.QueryInterface(IID_IUnknown, &unknown), S_OK);
  EXPECT_EQ(device.RefCount(), 3u);
  EXPECT_EQ(device.Release(), 2u);
  EXPECT_EQ(device.Release(), 1u);
}

}  // namespace
