// One Mesh data object of a .x file, read and checked: where its positions,
// faces, normals, texture coordinates, colours and materials sit in the
// object's data, and how its corners become vertices. Nothing of the vertex
// data is copied here; the mesh is filled straight from the file's data.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/d3dx8.h"
#include "platform/dxfile.h"

namespace platform::d3dx8 {

struct PartMaterial {
  D3DMATERIAL8 material{};
  const char* texture = nullptr;  // in the file's data, or null
};

struct MeshPart {
  MeshPart() = default;
  MeshPart(const MeshPart&) = delete;
  MeshPart& operator=(const MeshPart&) = delete;
  MeshPart(MeshPart&& o) noexcept;
  ~MeshPart();

  IDirectXFileData* object = nullptr;  // held, so the data below stays
  D3DXMATRIX world;
  bool moved = false;  // world is not the identity

  uint32_t positions = 0;
  const uint8_t* position_data = nullptr;  // positions x 3 floats
  uint32_t polygons = 0;
  const uint8_t* face_data = nullptr;  // the faces: count, then indices
  uint32_t triangles = 0, corners = 0;

  uint32_t normals = 0;
  const uint8_t* normal_data = nullptr;       // normals x 3 floats
  const uint8_t* face_normal_data = nullptr;  // like face_data, or null
  const uint8_t* uv_data = nullptr;           // positions x 2 floats, or null
  std::vector<DWORD> colors;                  // per position, when the file has any

  std::vector<PartMaterial> materials;
  uint32_t face_materials = 0;
  const uint8_t* face_material_data = nullptr;

  // The vertices: one per position without normals, else one per distinct
  // (position, normal) pair of a corner.
  uint32_t vertices = 0;
  std::vector<uint32_t> corner_vertex;  // per corner, in face order
  std::vector<uint32_t> vertex_position, vertex_normal;  // per vertex, with normals
};

// Reads one Mesh object; D3DXERR_INVALIDDATA for an object that is not a
// Mesh or whose counts or indices do not fit what it holds.
HRESULT ReadMeshPart(IDirectXFileData* mesh, const D3DXMATRIX& world, MeshPart* part);

inline uint32_t ReadU32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline float ReadF32(const uint8_t* p) {
  float v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace platform::d3dx8
