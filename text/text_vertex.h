// The two vertex records through which the texture font hands its glyph quads
// to Direct3D. Their layouts are fixed by their vertex formats.
#pragma once

#include "platform/d3d8.h"
#include "platform/d3dx8.h"

// Screen-space text: D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, 28 bytes.
struct TextVertex2D {
  D3DXVECTOR4 position;  // x, y in screen pixels, z in 0..1, rhw
  D3DCOLOR color;
  FLOAT tu;
  FLOAT tv;
};
constexpr DWORD TEXTVERTEX2D_FVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
static_assert(sizeof(TextVertex2D) == 28, "TextVertex2D is 28 bytes");
static_assert(TEXTVERTEX2D_FVF == 0x144, "TextVertex2D format");

// Model-space text: D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, 32 bytes.
struct TextVertex3D {
  D3DXVECTOR3 position;
  D3DXVECTOR3 normal;
  FLOAT tu;
  FLOAT tv;
};
constexpr DWORD TEXTVERTEX3D_FVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
static_assert(sizeof(TextVertex3D) == 32, "TextVertex3D is 32 bytes");
static_assert(TEXTVERTEX3D_FVF == 0x112, "TextVertex3D format");

TextVertex2D MakeTextVertex2D(const D3DXVECTOR4& position, D3DCOLOR color, FLOAT tu, FLOAT tv);
TextVertex3D MakeTextVertex3D(const D3DXVECTOR3& position, const D3DXVECTOR3& normal, FLOAT tu,
                              FLOAT tv);
