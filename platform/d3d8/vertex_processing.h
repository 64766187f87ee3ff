// The fixed-function vertex stage: vertex fetch by vertex format or
// declaration, transform, lighting, texture coordinates, and the clipping
// of triangles in homogeneous space.
#pragma once

#include <array>
#include <vector>

#include "d3d8/device_state.h"
#include "d3d8/raster/raster.h"
#include "d3d8/vertex_shader.h"

namespace platform::d3d8 {

// One vertex as read from the streams.
struct FetchedVertex {
  float pos[4] = {0, 0, 0, 1};
  bool rhw = false;  // pos holds screen x, y, z and rhw
  float normal[3] = {0, 0, 0};
  bool has_normal = false;
  float diffuse[4] = {1, 1, 1, 1};
  bool has_diffuse = false;
  float specular[4] = {0, 0, 0, 0};
  bool has_specular = false;
  // Sets 0 .. tex_count - 1 only: a vertex is made for every one drawn.
  float tex[8][4];
  int tex_dim[8];
  int tex_count = 0;
};

struct FvfLayout {
  UINT stride = 0;
  bool rhw = false;
  UINT normal = 0, diffuse = 0, specular = 0;  // byte offsets, 0 when absent
  bool has_normal = false, has_diffuse = false, has_specular = false;
  int tex_count = 0;
  UINT tex[8] = {};
  int tex_dim[8] = {};
};

// False for a vertex format the device cannot draw.
bool ParseFvf(DWORD fvf, FvfLayout* layout);
void FetchFvf(const FvfLayout& l, const uint8_t* p, FetchedVertex* out);
// A vertex through a declaration: input registers by their fixed-function
// meaning (v0 position, v3 normal, v5 diffuse, v6 specular, v7.. texture).
void RegistersToVertex(const float regs[16][4], const bool present[16], FetchedVertex* out);

// A vertex ready for clipping: clip-space position and attributes.
struct ClipVertex {
  float clip[4];
  float a[raster::kMaxAttributes];
};

// Transform and lighting set up once per draw from the device state.
class VertexStage {
 public:
  VertexStage() = default;
  VertexStage(const DeviceState& s, int stages);
  // Set up again for the state, in the storage of the last set-up.
  void Set(const DeviceState& s, int stages);
  // Lets go of the device state, which the four-wide kernels do not read:
  // a stage kept for a draw made later on another thread.
  void ForgetState() { setup_.s = nullptr; }
  void Process(const FetchedVertex& in, ClipVertex* out) const;
  // Texture coordinates and colours of a shader's outputs.
  int stages() const { return setup_.stages; }

  struct Light {
    D3DLIGHT8 l;
    float pos[3], dir[3];  // view space; dir points from the light
    float cos_theta, cos_phi;
  };
  // What every vertex of the draw goes through.
  struct Setup {
    const DeviceState* s;
    int stages;
    UINT tex_set[raster::kMaxStages];  // each stage's coordinate set
    float wv[4][4], wvp[4][4], normal[3][3];
    std::vector<Light> lights;
    bool lighting, specular, normalize, local_viewer, color_vertex, fog;
    float ambient[4];
    // The common lit state (directional lights only, no specular, no fog,
    // no coordinates from the view-space position) needs no view-space
    // position, and its material colours and ambient sum are the same for
    // every vertex without colours of its own: lit = Sat(base + md * diffuse).
    bool directional_only;
    float base[3], md[4];
    std::vector<std::array<float, 3>> to_light;  // each light's L
  };
  // For the four-wide kernels, which do the same per vertex.
  const Setup& setup() const { return setup_; }

 private:
  Setup setup_;
};

// Clips the triangle (a, b, c) against the view volume (with a guard band
// at the sides) and appends the resulting screen triangles: vertices to
// out, index triples to tris.
void ClipAndProject(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, int attributes,
                    const D3DVIEWPORT8& vp, raster::VertexList& out, raster::IndexList& tris);

// Clips the segment (a, b) in place; false when nothing of it is left.
bool ClipLine(ClipVertex& a, ClipVertex& b, int attributes);
// True when the clip-space position is inside the view volume (and guard band).
bool InsideVolume(const float clip[4]);

// A clip-space vertex known to be inside, to screen space.
raster::Vertex Project(const ClipVertex& v, int attributes, const D3DVIEWPORT8& vp);

}  // namespace platform::d3d8
