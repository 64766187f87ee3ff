// D3DXCreateTeapot: the classic teapot's Bezier patches, tessellated, at half
// their customary size and turned so that the lid is up (+y), the spout
// points along +x and the handle along -x. The body, 1 in radius, is centred
// on the origin in x and z, and the teapot's height (1.575) on the origin in
// y, so the spout reaches x = 1.72 and the handle x = -1.5.
#include <cmath>

#include "d3dx8/shape_builder.h"
#include "d3dx8/teapot_patches.h"

namespace platform::d3dx8 {
namespace {

constexpr int kSteps = 8;  // quads along each side of a patch
constexpr double kScale = 0.5;
constexpr double kLift = -1.575;  // half the customary height

struct Vec {
  double x, y, z;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator*(double s, Vec a) { return {s * a.x, s * a.y, s * a.z}; }
Vec Cross(Vec a, Vec b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Length(Vec a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

// The cubic Bernstein weights at t and their derivatives.
void Bernstein(double t, double w[4], double d[4]) {
  double s = 1.0 - t;
  w[0] = s * s * s;
  w[1] = 3.0 * t * s * s;
  w[2] = 3.0 * t * t * s;
  w[3] = t * t * t;
  d[0] = -3.0 * s * s;
  d[1] = 3.0 * s * s - 6.0 * t * s;
  d[2] = 6.0 * t * s - 3.0 * t * t;
  d[3] = 3.0 * t * t;
}

struct Patch {
  Vec p[4][4];  // [row][column]

  // The point at (u along a row, v down the columns) and the derivatives.
  void Evaluate(double u, double v, Vec* point, Vec* du, Vec* dv) const {
    double wu[4], du4[4], wv[4], dv4[4];
    Bernstein(u, wu, du4);
    Bernstein(v, wv, dv4);
    *point = *du = *dv = Vec{0, 0, 0};
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) {
        *point = *point + (wv[r] * wu[c]) * p[r][c];
        *du = *du + (wv[r] * du4[c]) * p[r][c];
        *dv = *dv + (dv4[r] * wu[c]) * p[r][c];
      }
    }
  }

  // The outward unit normal. Where the patch narrows to a point (the top of
  // the knob, the middle of the bottom) the derivatives are parallel or zero;
  // the normal there is the limit, taken a hair inside the patch.
  Vec Normal(double u, double v) const {
    Vec point, du, dv;
    Evaluate(u, v, &point, &du, &dv);
    Vec n = Cross(du, dv);
    double length = Length(n);
    if (length < 1e-9 * (Length(du) + Length(dv) + 1.0)) {
      const double nudge = 1e-4;
      Evaluate(u < 0.5 ? u + nudge : u - nudge, v < 0.5 ? v + nudge : v - nudge, &point, &du,
               &dv);
      n = Cross(du, dv);
      length = Length(n);
    }
    return (1.0 / length) * n;
  }
};

// From the data's frame (z up) to the mesh's (y up): x stays, the data's z
// becomes y and its y becomes z. The teapot is mirror-symmetric in the data's
// y, so the change of handedness does not show.
D3DXVECTOR3 ToMesh(Vec p, double scale, double lift) {
  return D3DXVECTOR3(static_cast<float>(scale * p.x), static_cast<float>(scale * (p.z + lift)),
                     static_cast<float>(scale * p.y));
}

Patch LoadPatch(int index) {
  Patch patch;
  for (int k = 0; k < 16; ++k) {
    const float* p = kTeapotPoints[kTeapotPatches[index][k] - 1];
    patch.p[k / 4][k % 4] = Vec{p[0], p[1], p[2]};
  }
  return patch;
}

D3DXVECTOR3 MeshPoint(const Patch& patch, double u, double v) {
  Vec point, du, dv;
  patch.Evaluate(u, v, &point, &du, &dv);
  return ToMesh(point, kScale, kLift);
}

double Step(int i) { return static_cast<double>(i) / kSteps; }

void AddPatch(ShapeBuilder& shape, const Patch& patch) {
  WORD grid[kSteps + 1][kSteps + 1];
  for (int j = 0; j <= kSteps; ++j) {
    for (int i = 0; i <= kSteps; ++i) {
      grid[j][i] = shape.AddVertex(MeshPoint(patch, Step(i), Step(j)),
                                   ToMesh(patch.Normal(Step(i), Step(j)), 1, 0));
    }
  }
  for (int j = 0; j < kSteps; ++j) {
    for (int i = 0; i < kSteps; ++i) {
      shape.AddTriangle(grid[j][i], grid[j][i + 1], grid[j + 1][i + 1]);
      shape.AddTriangle(grid[j][i], grid[j + 1][i + 1], grid[j + 1][i]);
    }
  }
}

// The lid's edge sits a little inside the rim, at the rim's height. A flat
// ring between the two seats the lid, so that no view looks through the gap
// into the hollow of the pot.
void AddLidSeat(ShapeBuilder& shape) {
  const D3DXVECTOR3 up(0, 1, 0);
  for (int q = 0; q < 4; ++q) {
    Patch rim = LoadPatch(kTeapotRimPatch + q), lid = LoadPatch(kTeapotLidPatch + q);
    WORD outer[kSteps + 1], inner[kSteps + 1];
    for (int i = 0; i <= kSteps; ++i) {
      outer[i] = shape.AddVertex(MeshPoint(rim, Step(i), 0.0), up);
      inner[i] = shape.AddVertex(MeshPoint(lid, Step(i), 1.0), up);
    }
    for (int i = 0; i < kSteps; ++i) {
      shape.AddTriangle(outer[i], outer[i + 1], inner[i + 1], up);
      shape.AddTriangle(outer[i], inner[i + 1], inner[i], up);
    }
  }
}

}  // namespace
}  // namespace platform::d3dx8

HRESULT D3DXCreateTeapot(LPDIRECT3DDEVICE8 pDevice, LPD3DXMESH* ppMesh, LPD3DXBUFFER* ppAdjacency) {
  using namespace platform::d3dx8;
  HRESULT hr = BeginShape(pDevice, ppMesh, ppAdjacency);
  if (FAILED(hr)) return hr;

  ShapeBuilder shape;
  for (int index = 0; index < kTeapotPatchCount; ++index) AddPatch(shape, LoadPatch(index));
  AddLidSeat(shape);
  // Neighbouring patches meet with equal tangents, so their edge vertices
  // merge into one smooth surface.
  shape.Weld(1e-5f, 0.999f);
  return shape.Finish(pDevice, ppMesh, ppAdjacency);
}
