// The control points of the classic teapot's 32 bicubic Bezier patches, a
// public-domain data set.
#pragma once

namespace platform::d3dx8 {

inline constexpr int kTeapotPointCount = 306;
inline constexpr int kTeapotPatchCount = 32;
// The first of the four quarters of the rim (its first row is the rim's inner
// edge) and of the lid (its last row is the lid's edge); the quarters of both
// turn the same way from the same start.
inline constexpr int kTeapotRimPatch = 0;
inline constexpr int kTeapotLidPatch = 24;

extern const float kTeapotPoints[kTeapotPointCount][3];
extern const unsigned short kTeapotPatches[kTeapotPatchCount][16];

}  // namespace platform::d3dx8
