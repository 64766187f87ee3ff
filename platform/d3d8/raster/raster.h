// The software rasteriser: triangles in screen space, with perspective-
// correct attributes, through the fixed-function pixel pipeline into a
// colour target and a depth buffer.
//
// Pixel centres lie at integer coordinates; a pixel is covered when its
// centre is inside the triangle, or on a top or left edge.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "platform/d3d8.h"

namespace platform::d3d8::raster {

constexpr int kMaxStages = 8;
// Attributes interpolated per vertex: diffuse RGBA, specular RGBA, fog, then
// u, v for each texture stage in use.
constexpr int kDiffuse = 0;
constexpr int kSpecular = 4;
constexpr int kFog = 8;  // the vertex fog factor, or the pixel's fog distance with table fog
constexpr int kTexCoord = 9;
constexpr int kMaxAttributes = kTexCoord + 2 * kMaxStages;

struct Vertex {
  float x, y, z, rhw;
  float a[kMaxAttributes];
};

// An allocator whose resize leaves new elements unwritten, for storage every
// element of which is written before it is read: zeroing a frame's vertices
// at every draw would cost about as much as making them.
template <class T>
struct UninitializedAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UninitializedAllocator<U>;
  };
  UninitializedAllocator() = default;
  template <class U>
  UninitializedAllocator(const UninitializedAllocator<U>&) {}
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    if constexpr (sizeof...(Args) == 0)
      ::new (static_cast<void*>(p)) U;
    else
      ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

// A batch's screen vertices, and the indices of its primitives' corners.
using VertexList = std::vector<Vertex, UninitializedAllocator<Vertex>>;
using IndexList = std::vector<uint32_t, UninitializedAllocator<uint32_t>>;

// Twice the signed area of the screen triangle (a, b, c): above 0 when its
// corners turn clockwise on the screen (y grows downwards).
template <class T>
inline T TwiceSignedArea(T ax, T ay, T bx, T by, T cx, T cy) {
  return (bx - ax) * (cy - ay) - (cx - ax) * (by - ay);
}
inline float TwiceSignedArea(const Vertex& a, const Vertex& b, const Vertex& c) {
  return TwiceSignedArea(a.x, a.y, b.x, b.y, c.x, c.y);
}

// Whether the cull mode removes a triangle of this signed area; one within
// `margin` of none is kept.
template <class T>
inline bool Culled(DWORD cull, T area, T margin = T(0)) {
  return (cull == D3DCULL_CCW && area < -margin) || (cull == D3DCULL_CW && area > margin);
}

struct Rect {
  int x0, y0, x1, y1;  // [x0, x1) x [y0, y1)
};

struct Target {
  uint8_t* color = nullptr;
  UINT pitch = 0;
  D3DFORMAT format = D3DFMT_X8R8G8B8;
  float* depth = nullptr;  // width floats per row; null without a depth buffer
  uint8_t* stencil = nullptr;  // width bytes per row; null without stencil
  uint8_t stencil_bits = 0;
  UINT width = 0, height = 0;
};

struct Level {
  const uint32_t* texels;  // A8R8G8B8, width apart
  int width, height;
};

struct Stage {
  DWORD color_op, color_arg[3];  // arg[0] is ARG0 (multiply-add, lerp), then ARG1, ARG2
  DWORD alpha_op, alpha_arg[3];
  DWORD result_arg;              // D3DTA_CURRENT or D3DTA_TEMP
  // The texture; levels == 0 samples opaque white.
  Level levels[16];
  int level_count = 0;
  DWORD mag_filter, min_filter, mip_filter;
  DWORD address_u, address_v;
  uint32_t border;
  int max_mip_level;
  float lod_bias;
};

struct PixelState {
  Target target;
  int stage_count = 0;  // stages before the first disabled one
  Stage stages[kMaxStages];
  uint32_t texture_factor = 0xFFFFFFFF;
  bool flat = false;            // flat shading: the first vertex's colours
  bool specular = false;        // add the specular colour after the stages
  bool z_enable = false, z_write = true;
  DWORD z_func = D3DCMP_LESSEQUAL;
  bool stencil = false;
  DWORD stencil_func = D3DCMP_ALWAYS, stencil_fail = D3DSTENCILOP_KEEP, stencil_zfail = D3DSTENCILOP_KEEP,
        stencil_pass = D3DSTENCILOP_KEEP;
  uint32_t stencil_ref = 0, stencil_mask = 0xFF, stencil_write = 0xFF;
  bool alpha_test = false;
  DWORD alpha_func = D3DCMP_ALWAYS;
  uint32_t alpha_ref = 0;
  bool blend = false;
  DWORD src_blend = D3DBLEND_ONE, dest_blend = D3DBLEND_ZERO, blend_op = D3DBLENDOP_ADD;
  DWORD color_write = 0xF;
  // Fog: the vertex's factor (kVertexFog) or a factor from the pixel's
  // distance by the table mode (kTableFog), w when the projection has
  // perspective, else z.
  enum { kNoFog, kVertexFog, kTableFog } fog = kNoFog;
  DWORD fog_table = D3DFOG_NONE;
  bool fog_w = true;
  float fog_start = 0.0f, fog_end = 1.0f, fog_density = 1.0f;
  uint32_t fog_color = 0;
  DWORD cull = D3DCULL_CCW;
  DWORD fill = D3DFILL_SOLID;
  bool last_pixel = true;  // lines draw their end pixel
  int attributes = kTexCoord;  // attributes in use
  Rect scissor{0, 0, 0, 0};
};

}  // namespace platform::d3d8::raster
