// Table-driven vector length and point distance without a square root: the
// largest component is folded together with the middle one, then the result
// with the smallest, each time through one table of sqrt(1 + r^2).
#pragma once

#include "platform/d3dx8.h"

extern const float g_SqrtOnePlusSquare[1025];

// About sqrt(x^2 + y^2 + z^2): at most about 0.08 % below the true length.
float FastLength(float x, float y, float z);
// About the length of p - q: from about 0.08 % below to 0.04 % above.
float FastDistance(const D3DXVECTOR3* p, const D3DXVECTOR3* q);
