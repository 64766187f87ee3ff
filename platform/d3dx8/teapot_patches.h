// The control points of the classic teapot's 32 bicubic Bezier patches, a
// public-domain data set.
#pragma once

namespace platform {

inline constexpr int kTeapotPointCount = 306;
inline constexpr int kTeapotPatchCount = 32;

extern const float kTeapotPoints[kTeapotPointCount][3];
extern const unsigned short kTeapotPatches[kTeapotPatchCount][16];

}  // namespace platform
