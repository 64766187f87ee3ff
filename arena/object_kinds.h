// The four kinds of arena object. Each settles in its constructor what
// differs between objects: type, mass, size, inertia, collision shapes,
// records in the collision world and mesh.
#pragma once

#include "arena/arena_object.h"
#include "arena/shape_node.h"

// A static wall rectangle from a first corner over an extent, drawn as a
// rail 0.9 outside its plane.
class WallObject : public ArenaObject {
 public:
  WallObject(float x, float y, float z, float dx, float dy, float dz, int tag);
  void AddToWorld();

  WallNode m_WallNode;
};

class SphereObject : public ArenaObject {
 public:
  SphereObject(float x, float z, int unused);
  void AddToWorld();
  void ComputeInertia();

  float m_fRadius;
  SphereNode m_Spheres[1];
};

// Five collision spheres along the local x axis: the body, the spout toward
// +x and the handle toward -x. Element 0 is the bounding sphere.
class TeapotObject : public ArenaObject {
 public:
  TeapotObject(float x, float z, int unused);
  void AddToWorld();
  void ComputeInertia();

  float m_fScale;
  SphereNode m_Spheres[6];
};

// Nine collision spheres filling the square's centre and reaching into its
// corners. Element 0 is the bounding sphere.
class CubeObject : public ArenaObject {
 public:
  CubeObject(float x, float z, int unused);
  void AddToWorld();
  void ComputeInertia();

  float m_fSide;
  SphereNode m_Spheres[10];
};
