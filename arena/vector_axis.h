// Vector helpers shared by the integrator, the pair tests and the response:
// a component by its axis number, and the all-zero test.
#pragma once

#include "platform/d3dx8.h"

// Axis 0 is x, 1 is y, 2 is z.
inline float& Axis(D3DXVECTOR3& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }
inline float Axis(const D3DXVECTOR3& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

inline bool IsZero(const D3DXVECTOR3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }
