// The object kinds, their records in the collision world and the refresh.
#include <cmath>

#include "arena/object_kinds.h"
#include "arena/shape_node.h"
#include "arena_fixture.h"

namespace {

using KindsTest = ArenaTest;

TEST_F(KindsTest, TheArenaBuildsItsThirteenObjectsAndRecords) {
  BuildArena(&device);
  EXPECT_TRUE(Prompts().empty());
  EXPECT_EQ(g_ObjectList.m_nCount, 13);
  EXPECT_EQ(g_CollisionWorld.m_nBodyRecs, 13);
  // Three teapots with 5 primitives, three spheres with 1, three cubes with 9 and four walls with
  // 1: 15 + 3 + 27 + 4 = 49.
  EXPECT_EQ(g_CollisionWorld.m_nPrimRecs, 49);

  struct Kind {
    int8_t type;
    float inertia, bodyRadius;
    int prims;
  } kinds[] = {{TYPE_TEAPOT, 1.0f, 2.0f, 5}, {TYPE_SPHERE, 0.225f, 0.75f, 1}, {TYPE_CUBE, 16.0f / 12.0f, 2.0f, 9}};
  for (int i = 0; i < 9; ++i) {
    // The objects come in runs of three of a kind, so i / 3 selects the expected row.
    const Kind& k = kinds[i / 3];
    ArenaObject* o = Listed(i);
    EXPECT_EQ(o->GetType(), k.type);
    EXPECT_FLOAT_EQ(o->m_fInertia, k.inertia);
    EXPECT_EQ(o->m_wId, i + 1);
    EXPECT_EQ(o->m_wFlags, OBJF_NO_CARRY | OBJF_RESET_MOTION);
    EXPECT_EQ(o->m_pBodyRec, &g_CollisionWorld.m_Bodies[i]);
    EXPECT_EQ(o->m_pBodyRec->m_cLevel, 0);
    EXPECT_EQ(o->m_pBodyRec->m_fRadius, k.bodyRadius);
    EXPECT_EQ(o->m_pBodyRec->m_nChildren, k.prims);
    // The link means different things by level: a body, at level 0, points to its first primitive,
    // while a primitive, whose level is its object's type, points to the object itself. Code that
    // follows a link must check the level first.
    EXPECT_EQ(o->m_pBodyRec->m_pLink, o->m_pPrimRec);
    EXPECT_NE(o->m_pMesh, nullptr);
    for (int p = 0; p < k.prims; ++p) {
      EXPECT_EQ(o->m_pPrimRec[p].m_pLink, o);
      EXPECT_EQ(o->m_pPrimRec[p].m_cLevel, k.type);
      EXPECT_EQ(o->m_pPrimRec[p].m_wOwnerId, o->m_wId);
    }
  }

  // The teapot's five spheres lie on its x axis, indexed 0 to 4 under a body of index -1.
  ArenaObject* teapot = Listed(0);
  EXPECT_EQ(teapot->m_pBodyRec->m_cIndex, -1);
  const float teapotRadii[] = {1.0f, 1.0f / 3.0f, 0.2f, 1.0f / 6.0f, 1.0f / 6.0f};
  for (int p = 0; p < 5; ++p) {
    EXPECT_EQ(teapot->m_pPrimRec[p].m_cIndex, p);
    EXPECT_FLOAT_EQ(teapot->m_pPrimRec[p].m_fRadius, teapotRadii[p]);
  }
  ArenaObject* cube = Listed(6);
  EXPECT_FLOAT_EQ(cube->m_pPrimRec[0].m_fRadius, 1.1f);
  // After the large centre sphere, the eight small ones alternate between two radii, starting with
  // the larger at index 1.
  for (int p = 1; p < 9; ++p) EXPECT_FLOAT_EQ(cube->m_pPrimRec[p].m_fRadius, p % 2 ? 0.344f : 0.08f);

  // The walls, their codes, corners and rails.
  struct Wall {
    int8_t code;
    D3DXVECTOR3 start, end, rail;
  } walls[] = {
      {WALL_NEG_X, {-6, -2.5f, -6.5f}, {-6, 2.5f, 6.5f}, {-6.9f, -2.5f, 0}},
      {WALL_POS_X, {6, -2.5f, 6.5f}, {6, 2.5f, -6.5f}, {6.9f, -2.5f, 0}},
      {WALL_POS_Z, {-6.5f, -2.5f, 6}, {6.5f, 2.5f, 6}, {0, -2.5f, 6.9f}},
      {WALL_NEG_Z, {6.5f, -2.5f, -6}, {-6.5f, 2.5f, -6}, {0, -2.5f, -6.9f}},
  };
  for (int w = 0; w < 4; ++w) {
    ArenaObject* o = Listed(9 + w);
    EXPECT_EQ(o->GetType(), TYPE_WALL);
    EXPECT_TRUE(o->IsStatic());
    EXPECT_EQ(o->GetMass(), 100000.0f);
    EXPECT_EQ(o->m_cTag, 2);
    // Body and primitive carry the same wall code. Opposite walls run in opposite directions, for
    // instance z from -6.5 to 6.5 at x = -6 and back at x = 6; the sign of the extent is what
    // tells them apart. The rail sits 0.9 outside the plane, at the lower edge.
    EXPECT_EQ(o->m_pBodyRec->m_cShape, walls[w].code);
    EXPECT_EQ(o->m_pBodyRec->m_vStart, walls[w].start);
    EXPECT_EQ(o->m_pBodyRec->m_vEnd, walls[w].end);
    EXPECT_EQ(o->m_pPrimRec->m_cShape, walls[w].code);
    EXPECT_EQ(o->m_pPrimRec->m_pLink, o);
    EXPECT_FLOAT_EQ(o->m_matWorld._41, walls[w].rail.x);
    EXPECT_FLOAT_EQ(o->m_matWorld._42, walls[w].rail.y);
    EXPECT_FLOAT_EQ(o->m_matWorld._43, walls[w].rail.z);
    EXPECT_EQ(o->m_pMesh->GetNumFaces(), 12u);
  }
}

TEST_F(KindsTest, RebuildStartsAgainAtTheFirstRecordWithNewIds) {
  BuildArena(&device);
  DestroyArena();
  EXPECT_EQ(g_CollisionWorld.m_nBodyRecs, 0);
  EXPECT_EQ(g_ObjectList.m_nCount, 0);
  BuildArena(&device);
  EXPECT_EQ(g_CollisionWorld.m_nBodyRecs, 13);
  EXPECT_EQ(g_CollisionWorld.m_nPrimRecs, 49);
  // Ids are not reused: the first arena took 1 to 13, so the second runs from 14 to 26, while the
  // record tables begin again at entry 0.
  EXPECT_EQ(Listed(0)->m_wId, 14);
  EXPECT_EQ(Listed(12)->m_wId, 26);
  EXPECT_EQ(Listed(0)->m_pBodyRec, &g_CollisionWorld.m_Bodies[0]);
  DestroyArena();
  EXPECT_EQ(device.RefCount(), 1u);  // every mesh gave its device reference back
}

TEST_F(KindsTest, WallCodesFromTheExtent) {
  struct Case {
    D3DXVECTOR3 extent;
    int8_t code;
    std::vector<long> prompts;
    bool mesh;
  } cases[] = {
      {{0, 5, 13}, WALL_NEG_X, {}, true},
      {{3, 5, 2}, WALL_NEG_X, {4153, 4155}, true},   // later matches override
      {{0, -5, -2}, WALL_POS_X, {4152}, true},
      {{5, 0, 3}, WALL_CEILING, {4441}, false},     // a ceiling has no rail
      {{-5, 0, -3}, WALL_FLOOR, {4158, 4441}, false},
      {{0, 5, 0}, 0, {4441}, false},
  };
  for (const Case& c : cases) {
    platform::testing::ClearMessageBoxLog();
    WallObject wall(1, 0, 1, c.extent.x, c.extent.y, c.extent.z, 2);
    EXPECT_EQ(wall.m_pBodyRec->m_cShape, c.code);
    EXPECT_EQ(Prompts(), c.prompts);
    EXPECT_EQ(wall.m_pMesh != nullptr, c.mesh);
    g_ObjectList.Clear();
  }
  platform::testing::ClearMessageBoxLog();
  WallObject tagged(0, 0, 0, 0, 5, 13, 200);
  // The tag is kept in a signed byte, so 200 wraps to 200 - 256 = -56, and the change is reported.
  EXPECT_EQ(tagged.m_cTag, -56);
  EXPECT_EQ(Prompts(), std::vector<long>{4162});
  g_ObjectList.Clear();
}

TEST_F(KindsTest, RecordsSweepFromFrameToFrameAndTurnWithTheObject) {
  TeapotObject teapot(3, 3, 1);
  CollisionRecord* body = teapot.m_pBodyRec;
  CollisionRecord* spout = &teapot.m_pPrimRec[1];
  EXPECT_EQ(body->m_vEnd, D3DXVECTOR3(0, 0, 0));  // placed by the first step

  // A step has to be marked as a new frame for the sweep to begin at the old end. The mark is used
  // up by the step, so it is set again before the next full one.
  teapot.m_wFlags |= OBJF_NEW_FRAME;
  teapot.m_vVelocity.x = 30.0f;
  teapot.Move(FULL_FRAME_STEP);
  EXPECT_EQ(body->m_vStart, body->m_vEnd);  // the first step snaps: no sweep
  EXPECT_EQ(body->m_vEnd, teapot.m_vPosition);
  // With no yaw the spout's centre lies 1.1 along +x from the object, so it must follow the
  // position exactly.
  EXPECT_FLOAT_EQ(spout->m_vEnd.x, teapot.m_vPosition.x + 1.1f);

  const D3DXVECTOR3 before = body->m_vEnd;
  teapot.m_vAngles.y = D3DX_PI / 2;  // turned by 90 degrees: the spout now lies toward -z
  teapot.m_vVelocity.z = 30.0f;
  teapot.m_wFlags |= OBJF_NEW_FRAME;
  teapot.Move(FULL_FRAME_STEP);
  EXPECT_EQ(body->m_vStart, before);
  EXPECT_NE(body->m_vEnd, before);
  const D3DXVECTOR3 offset = spout->m_vEnd - teapot.m_vPosition;
  EXPECT_NEAR(offset.x, 0.0f, 1e-5f);
  EXPECT_NEAR(offset.z, -1.1f, 1e-5f);

  // A collision step without a new frame moves only the ends.
  const D3DXVECTOR3 start = body->m_vStart;
  teapot.m_vVelocity.x = 30.0f;
  // The flag is left unset here, so the start recorded for this frame stays and the sweep covers
  // the whole path, including this half step.
  teapot.Move(0.5f);
  EXPECT_EQ(body->m_vStart, start);
  EXPECT_EQ(body->m_vEnd, teapot.m_vPosition);
  EXPECT_TRUE(Prompts().empty());
  g_ObjectList.Clear();
}

TEST_F(KindsTest, RenderSetsTheWorldThenDrawsTheFirstSubset) {
  SphereObject sphere(1, 2, 1);
  sphere.Render(&device);
  const auto& calls = device.Calls();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[0].kind, platform::testing::DeviceCallKind::SetTransform);
  EXPECT_EQ(calls[0].state, D3DTS_WORLD);
  EXPECT_TRUE(D3DXMATRIX(calls[0].matrix) == sphere.m_matWorld);
  EXPECT_EQ(calls.back().kind, platform::testing::DeviceCallKind::DrawIndexedPrimitiveUP);
  EXPECT_EQ(calls.back().primitiveCount, sphere.m_pMesh->GetNumFaces());
  g_ObjectList.Clear();
}

TEST_F(KindsTest, AMeshThatCannotBeMadeIsReportedAndTheObjectStillCollides) {
  // Without a device no mesh can be made. The records do not depend on it, so three bodies are
  // still entered, and the prompts follow the order of construction.
  g_FrameClock.m_pDevice = nullptr;
  {
    SphereObject sphere(0, 0, 1);
    TeapotObject teapot(0, 0, 1);
    CubeObject cube(0, 0, 1);
    EXPECT_EQ(sphere.m_pMesh, nullptr);
    EXPECT_EQ(g_CollisionWorld.m_nBodyRecs, 3);
  }
  EXPECT_EQ(Prompts(), (std::vector<long>{4436, 4433, 4439}));
  g_ObjectList.Clear();
}

TEST_F(KindsTest, AnObjectTheFullListRefusesStaysOutOfTheWorldsPass) {
  std::vector<ArenaObject*> fillers;
  // A plain ArenaObject does not enter itself in the list, so the fillers are added by hand. Fifty
  // of them use up its capacity before the sphere tries to register.
  for (int i = 0; i < 50; ++i) fillers.push_back(new ArenaObject);
  for (ArenaObject* f : fillers) g_ObjectList.Add(f);
  SphereObject outsider(0, 0, 1);
  EXPECT_EQ(Prompts(), std::vector<long>{4442});
  EXPECT_FALSE(outsider.IsRegistered());
  // The refused sphere still holds a body record in the table. The inactive level is what makes
  // the pass skip it; otherwise the sphere placed at the same spot below would collide with it.
  EXPECT_EQ(outsider.m_pBodyRec->m_cLevel, LEVEL_INACTIVE);
  // Nothing collides with it: a sphere placed on it finds no contact.
  g_ObjectList.Clear();
  // Clearing the list just unlinks the objects, so the fillers must be deleted by hand, and after
  // the list has let go of them.
  for (ArenaObject* f : fillers) delete f;
  SphereObject sphere(0, 0, 1);
  sphere.m_wFlags |= OBJF_NEW_FRAME;
  sphere.Move(FULL_FRAME_STEP);
  const uint32_t before = g_CollisionWorld.m_nCollisions;
  g_CollisionWorld.DetectAndResolve();
  EXPECT_EQ(g_CollisionWorld.m_nCollisions, before);
  g_ObjectList.Clear();
}

TEST_F(KindsTest, FullTablesEnterNothingPastTheirEnd) {
  // Raising the count makes the table look full without building the objects. It has to be put
  // back to 0 before the primitive table is tried in the same way.
  g_CollisionWorld.m_nBodyRecs = CollisionWorld::kMaxBodies;
  {
    SphereObject sphere(0, 0, 1);
    EXPECT_EQ(sphere.m_pBodyRec, nullptr);
    EXPECT_EQ(sphere.m_nPrims, 0);
    sphere.m_wFlags |= OBJF_NEW_FRAME;
    sphere.Move(FULL_FRAME_STEP);  // moves, never refreshes a record
  }
  g_CollisionWorld.m_nBodyRecs = 0;
  // Four free entries are too few for the cube's nine primitives. Its body must not be entered
  // either, so the body count is still 0 at the end.
  g_CollisionWorld.m_nPrimRecs = CollisionWorld::kMaxPrims - 4;
  { CubeObject cube(0, 0, 1); }
  EXPECT_EQ(Prompts(), (std::vector<long>{54, 55}));
  EXPECT_EQ(g_CollisionWorld.m_nBodyRecs, 0);
  g_ObjectList.Clear();
}

TEST_F(KindsTest, ARefreshThroughABadRecordWritesNothing) {
  SphereObject sphere(0, 0, 1);
  // This record has a valid shape but lies outside the world's tables, so its place in memory is
  // the reason for refusing it, first as a body and then as a primitive.
  CollisionRecord stray{};
  stray.m_cShape = SHAPE_SPHERE;
  g_CollisionWorld.UpdateObjectRecords(&sphere, &stray, sphere.m_pPrimRec, sphere.m_pShapes, 1, 1);
  g_CollisionWorld.UpdateObjectRecords(&sphere, sphere.m_pBodyRec, &stray, sphere.m_pShapes, 1, 1);
  // The sphere has one primitive, so a count of 2 would run past its own records. The last call
  // has good records but no shape chain to take the centres from.
  g_CollisionWorld.UpdateObjectRecords(&sphere, sphere.m_pBodyRec, sphere.m_pPrimRec, sphere.m_pShapes, 2, 1);
  g_CollisionWorld.UpdateObjectRecords(&sphere, sphere.m_pBodyRec, sphere.m_pPrimRec, nullptr, 1, 1);
  EXPECT_EQ(Prompts(), (std::vector<long>{4445, 4446, 4446, 302}));
  EXPECT_EQ(stray.m_vEnd, D3DXVECTOR3(0, 0, 0));
  g_ObjectList.Clear();
}

// Records that are not all spheres, and a chain shorter than the records:
// every record starts its sweep before any end moves, the ends move up to the
// odd record or the end of the chain, and the snap comes last, or not at all
// after a short chain.
TEST_F(KindsTest, ARefreshOverOddRecordsGoesStepByStep) {
  CubeObject cube(0, 0, 1);
  CollisionRecord* prims = cube.m_pPrimRec;
  auto place = [&] {
    for (int i = 0; i < 9; ++i) {
      // Using the index as z makes each record recognisable, and the x values -1, 1 and about 10
      // tell an old start, an old end and a refreshed end apart.
      prims[i].m_vStart = D3DXVECTOR3(-1, 0, static_cast<float>(i));
      prims[i].m_vEnd = D3DXVECTOR3(1, 0, static_cast<float>(i));
    }
    D3DXMatrixTranslation(&cube.m_matWorld, 10, 0, 0);
  };
  auto refresh = [&](uint16_t flags, int snap) {
    cube.m_wFlags = flags;
    g_CollisionWorld.UpdateObjectRecords(&cube, cube.m_pBodyRec, prims, cube.m_pShapes, 9, snap);
  };
  // Primitive i takes its centre from node i + 1 of m_Spheres. The matrix only translates, so
  // adding 10 to x gives the expected place.
  const auto moved = [&](int i) { return D3DXVECTOR3(10, 0, 0) + cube.m_Spheres[i + 1].m_vCenter; };

  place();
  prims[3].m_cShape = 6;  // two wall bits at once: no shape
  prims[5].m_cShape = WALL_POS_Z;
  refresh(OBJF_NEW_FRAME, 0);
  EXPECT_EQ(Prompts(), (std::vector<long>{4123, 4120}));
  // Records 4 and 8 lie behind the odd ones and still get their own centres, so the walk along the
  // chain keeps in step with the records it passes over.
  for (int i : {0, 4, 8}) {
    EXPECT_EQ(prims[i].m_vStart, D3DXVECTOR3(1, 0, static_cast<float>(i))) << i;
    EXPECT_EQ(prims[i].m_vEnd, moved(i)) << i;
  }
  for (int i : {3, 5}) {
    EXPECT_EQ(prims[i].m_vStart, D3DXVECTOR3(-1, 0, static_cast<float>(i))) << i;
    EXPECT_EQ(prims[i].m_vEnd, D3DXVECTOR3(1, 0, static_cast<float>(i))) << i;
  }
  // With no new frame the sweep stage is skipped and 4123 does not return. Moving the ends reports
  // 4120 again, and the snap adds 4125 of its own.
  refresh(0, 1);
  EXPECT_EQ(Prompts(), (std::vector<long>{4123, 4120, 4120, 4125}));
  EXPECT_EQ(prims[8].m_vStart, prims[8].m_vEnd);
  EXPECT_EQ(prims[5].m_vStart, D3DXVECTOR3(-1, 0, 5));

  place();
  prims[3].m_cShape = prims[5].m_cShape = SHAPE_SPHERE;
  cube.m_Spheres[5].m_pNext = nullptr;  // five nodes for nine records
  refresh(OBJF_NEW_FRAME, 1);
  EXPECT_EQ(Prompts().back(), 302);
  for (int i = 0; i < 9; ++i) {
    // Starting the sweep needs no shape nodes, so all nine starts have taken the old ends. The
    // ends moved just for the five records that had a node, and the requested snap was dropped, or
    // the starts would equal the new ends.
    EXPECT_EQ(prims[i].m_vStart, D3DXVECTOR3(1, 0, static_cast<float>(i))) << i;  // the sweep, no snap
    EXPECT_EQ(prims[i].m_vEnd, i < 5 ? moved(i) : D3DXVECTOR3(1, 0, static_cast<float>(i))) << i;
  }
  g_ObjectList.Clear();
}

}  // namespace
