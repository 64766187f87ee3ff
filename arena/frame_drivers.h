// The simulation's per-frame work, run in this order:
//   MoveAllObjects, ClearAllTorques, g_CollisionWorld.DetectAndResolve,
//   PostCollisionStep, g_CollisionWorld.ResetMaxImpulse.
#pragma once

// A whole-frame step of every listed object that is not static.
void MoveAllObjects();
// Zeroes the torque of every listed object that is not static.
void ClearAllTorques();
// Holds the place after the collision pass; does nothing.
void PostCollisionStep();
