/*
 * Builds, steps, draws and deletes the arena through the global object list, frame clock and
 * collision world. The list is walked with its own single cursor, so each walk starts with Rewind
 * and must not be nested in another.
 */
#include "arena/arena_scene.h"

#include "arena/collision_world.h"
#include "arena/frame_clock.h"
#include "arena/frame_drivers.h"
#include "arena/object_kinds.h"
#include "arena/object_list.h"

void BuildArena(IDirect3DDevice8* device) {
  g_FrameClock.m_pDevice = device;
  new TeapotObject(3.0f, 3.0f, 1);
  new TeapotObject(-4.0f, -4.0f, 1);
  new TeapotObject(3.0f, -4.0f, 1);
  new SphereObject(0.0f, 0.0f, 1);
  new SphereObject(-1.9f, 0.5f, 1);
  new SphereObject(-2.8f, 3.0f, 1);
  new CubeObject(3.0f, -0.5f, 1);
  new CubeObject(0.0f, -2.5f, 1);
  new CubeObject(-3.0f, -1.5f, 1);
  new WallObject(-6.0f, -2.5f, -6.5f, 0.0f, 5.0f, 13.0f, 2);
  new WallObject(6.0f, -2.5f, 6.5f, 0.0f, 5.0f, -13.0f, 2);
  new WallObject(-6.5f, -2.5f, 6.0f, 13.0f, 5.0f, 0.0f, 2);
  new WallObject(6.5f, -2.5f, -6.0f, -13.0f, 5.0f, 0.0f, 2);
}

void DestroyArena() {
  g_ObjectList.Rewind();
  while (ArenaObject* object = g_ObjectList.Next()) delete object;
  // The walk above leaves deleted objects behind, so the list is emptied before anything can walk
  // it again.
  g_ObjectList.Clear();
  g_CollisionWorld.Clear();
}

void RunArenaFrame(const Steering& steering) {
  g_FrameClock.m_dwFrameCount += 1;
  g_ObjectList.Rewind();
  if (ArenaObject* player = g_ObjectList.Next()) {
    if (steering.right) player->AddVelocity(0.2f, 0.0f, 0.0f);
    if (steering.left) player->AddVelocity(-0.2f, 0.0f, 0.0f);
    if (steering.up) player->AddVelocity(0.0f, 0.0f, 0.2f);
    if (steering.down) player->AddVelocity(0.0f, 0.0f, -0.2f);
    // At a spin of 15.02, Z then X gives 14.97 and 15.02 again; X first would be refused, ending
    // at 14.97.
    if (steering.z) player->AddSpin(0.0f, -0.05f, 0.0f);
    if (steering.x) player->AddSpin(0.0f, 0.05f, 0.0f);
    if (g_FrameClock.m_dwFrameCount == 200) player->AddVelocity(-4.0f, 0.0f, -8.0f);
  }
  MoveAllObjects();
  // ApplyToSide adds contact torque and calls Move again, so torque already used by the full move
  // must be gone by then.
  ClearAllTorques();
  g_CollisionWorld.DetectAndResolve();
  PostCollisionStep();
  g_CollisionWorld.ResetMaxImpulse();
}

void RenderArena(IDirect3DDevice8* device) {
  g_ObjectList.Rewind();
  while (ArenaObject* object = g_ObjectList.Next()) object->Render(device);
}
