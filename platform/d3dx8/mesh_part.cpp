// Reading one Mesh object: each step takes its members from the object's
// data through a bounded cursor and checks every count and index against
// what the data holds, so no later step reads outside it.
#include "d3dx8/mesh_part.h"

#include <cmath>
#include <cstring>
#include <new>

namespace platform::d3dx8 {
namespace {

// Reads a data object's packed members, never past its end.
class Cursor {
 public:
  Cursor(const void* data, DWORD size)
      : p_(static_cast<const uint8_t*>(data)), end_(p_ + (data ? size : 0)) {}
  bool U32(uint32_t* v) {
    if (Left() < 4) return false;
    *v = ReadU32(p_);
    p_ += 4;
    return true;
  }
  // n items of size bytes; null when the data is shorter.
  const uint8_t* Take(uint64_t n, size_t size) {
    if (n > Left() / size) return nullptr;
    const uint8_t* at = p_;
    p_ += n * size;
    return at;
  }
  size_t Left() const { return static_cast<size_t>(end_ - p_); }
  bool Done() const { return p_ == end_; }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
};

bool IsType(IDirectXFileData* o, const GUID& type) {
  const GUID* t = nullptr;
  return SUCCEEDED(o->GetType(&t)) && t && *t == type;
}

bool WholeData(IDirectXFileData* o, Cursor* c) {
  DWORD size = 0;
  void* data = nullptr;
  if (FAILED(o->GetData(nullptr, &size, &data))) return false;
  *c = Cursor(data, size);
  return true;
}

// A list of faces: polygons x (count, count indices), each index below
// limit. Gives the corners and the triangles of the fans.
bool WalkFaces(Cursor& c, uint32_t polygons, uint32_t limit, const uint8_t** start, uint32_t* corners,
               uint32_t* triangles) {
  *start = nullptr;
  uint64_t total_corners = 0, total_triangles = 0;
  for (uint32_t f = 0; f < polygons; ++f) {
    uint32_t n;
    if (!c.U32(&n) || n < 3) return false;
    const uint8_t* idx = c.Take(n, 4);
    if (idx == nullptr) return false;
    if (f == 0) *start = idx - 4;
    for (uint32_t k = 0; k < n; ++k)
      if (ReadU32(idx + k * 4) >= limit) return false;
    total_corners += n;
    total_triangles += n - 2;
  }
  if (total_corners > 0x40000000u) return false;
  *corners = static_cast<uint32_t>(total_corners);
  *triangles = static_cast<uint32_t>(total_triangles);
  return true;
}

bool ReadPositionsAndFaces(IDirectXFileData* mesh, MeshPart* part) {
  Cursor c(nullptr, 0);
  if (!WholeData(mesh, &c) || !c.U32(&part->positions)) return false;
  part->position_data = c.Take(part->positions, 12);
  if (part->position_data == nullptr || !c.U32(&part->polygons)) return false;
  if (!WalkFaces(c, part->polygons, part->positions, &part->face_data, &part->corners, &part->triangles)) return false;
  return c.Done() && part->triangles > 0;
}

// Normals with their own faces, which must match the mesh's face by face.
bool ReadNormals(IDirectXFileData* o, MeshPart* part) {
  Cursor c(nullptr, 0);
  uint32_t polygons;
  if (!WholeData(o, &c) || !c.U32(&part->normals)) return false;
  part->normal_data = c.Take(part->normals, 12);
  if (part->normal_data == nullptr || !c.U32(&polygons) || polygons != part->polygons) return false;
  uint32_t corners, triangles;
  if (!WalkFaces(c, polygons, part->normals, &part->face_normal_data, &corners, &triangles) || !c.Done())
    return false;
  // Each face has as many normal indices as position indices.
  const uint8_t* p = part->face_data;
  const uint8_t* q = part->face_normal_data;
  for (uint32_t f = 0; f < polygons; ++f) {
    uint32_t n = ReadU32(p);
    if (ReadU32(q) != n) return false;
    p += 4 + n * 4;
    q += 4 + n * 4;
  }
  return true;
}

bool ReadTextureCoords(IDirectXFileData* o, MeshPart* part) {
  Cursor c(nullptr, 0);
  uint32_t n;
  if (!WholeData(o, &c) || !c.U32(&n) || n != part->positions) return false;
  part->uv_data = c.Take(n, 8);
  return part->uv_data != nullptr && c.Done();
}

DWORD ColorByte(float v) {
  if (!(v > 0.0f)) return 0;  // also NaN
  if (v >= 1.0f) return 255;
  return static_cast<DWORD>(std::lround(v * 255.0f));
}

bool ReadVertexColors(IDirectXFileData* o, MeshPart* part) {
  Cursor c(nullptr, 0);
  uint32_t n;
  if (!WholeData(o, &c) || !c.U32(&n)) return false;
  const uint8_t* list = c.Take(n, 20);
  if (list == nullptr || !c.Done()) return false;
  part->colors.assign(part->positions, 0xFFFFFFFFu);
  for (uint32_t k = 0; k < n; ++k) {
    const uint8_t* e = list + k * 20;
    uint32_t v = ReadU32(e);
    if (v >= part->positions) return false;
    DWORD r = ColorByte(ReadF32(e + 4)), g = ColorByte(ReadF32(e + 8)), b = ColorByte(ReadF32(e + 12)),
          a = ColorByte(ReadF32(e + 16));
    part->colors[v] = (a << 24) | (r << 16) | (g << 8) | b;
  }
  return true;
}

// A Material: face colour, power, specular and emissive colours, and the
// name of its first TextureFilename child.
bool ReadMaterial(IDirectXFileData* o, PartMaterial* m) {
  if (!IsType(o, TID_D3DRMMaterial)) return false;
  Cursor c(nullptr, 0);
  if (!WholeData(o, &c)) return false;
  const uint8_t* v = c.Take(11, 4);
  if (v == nullptr || !c.Done()) return false;
  D3DMATERIAL8& mat = m->material;
  mat.Diffuse = {ReadF32(v), ReadF32(v + 4), ReadF32(v + 8), ReadF32(v + 12)};
  mat.Power = ReadF32(v + 16);
  mat.Specular = {ReadF32(v + 20), ReadF32(v + 24), ReadF32(v + 28), 1.0f};
  mat.Emissive = {ReadF32(v + 32), ReadF32(v + 36), ReadF32(v + 40), 1.0f};
  IDirectXFileObject* child = nullptr;
  while (m->texture == nullptr && SUCCEEDED(o->GetNextObject(&child))) {
    IDirectXFileData* d = nullptr;
    if (SUCCEEDED(child->QueryInterface(IID_IDirectXFileData, reinterpret_cast<void**>(&d)))) {
      Cursor t(nullptr, 0);
      const uint8_t* name;
      if (IsType(d, TID_D3DRMTextureFilename) && WholeData(d, &t) && (name = t.Take(1, sizeof(char*))) != nullptr) {
        const char* s;
        std::memcpy(&s, name, sizeof s);
        m->texture = s;
      }
      d->Release();
    }
    child->Release();
  }
  return true;
}

// The material list: a material index per face (a short list repeats its
// last), and the materials, inline or referred to.
bool ReadMaterialList(IDirectXFileData* o, MeshPart* part) {
  Cursor c(nullptr, 0);
  uint32_t count;
  if (!WholeData(o, &c) || !c.U32(&count) || !c.U32(&part->face_materials)) return false;
  part->face_material_data = c.Take(part->face_materials, 4);
  if (part->face_material_data == nullptr || !c.Done()) return false;
  for (uint32_t f = 0; f < part->face_materials; ++f)
    if (ReadU32(part->face_material_data + f * 4) >= count) return false;
  IDirectXFileObject* child = nullptr;
  bool ok = true;
  while (ok && part->materials.size() < count && SUCCEEDED(o->GetNextObject(&child))) {
    IDirectXFileData* d = nullptr;
    IDirectXFileDataReference* ref = nullptr;
    if (SUCCEEDED(child->QueryInterface(IID_IDirectXFileDataReference, reinterpret_cast<void**>(&ref)))) {
      if (FAILED(ref->Resolve(&d))) ok = false;
      ref->Release();
    } else if (FAILED(child->QueryInterface(IID_IDirectXFileData, reinterpret_cast<void**>(&d)))) {
      d = nullptr;
    }
    child->Release();
    if (!ok || d == nullptr) continue;
    PartMaterial m;
    ok = ReadMaterial(d, &m);
    d->Release();
    if (ok) part->materials.push_back(m);
  }
  return ok && part->materials.size() == count;
}

bool ReadChildren(IDirectXFileData* mesh, MeshPart* part) {
  bool normals = false, uvs = false, colors = false, materials = false;
  IDirectXFileObject* child = nullptr;
  bool ok = true;
  while (ok && SUCCEEDED(mesh->GetNextObject(&child))) {
    IDirectXFileData* d = nullptr;
    if (SUCCEEDED(child->QueryInterface(IID_IDirectXFileData, reinterpret_cast<void**>(&d)))) {
      // The first of each kind counts; skinning, wraps, duplication
      // indices and the rest are passed over.
      if (!normals && IsType(d, TID_D3DRMMeshNormals)) ok = normals = ReadNormals(d, part);
      else if (!uvs && IsType(d, TID_D3DRMMeshTextureCoords)) ok = uvs = ReadTextureCoords(d, part);
      else if (!colors && IsType(d, TID_D3DRMMeshVertexColors)) ok = colors = ReadVertexColors(d, part);
      else if (!materials && IsType(d, TID_D3DRMMeshMaterialList)) ok = materials = ReadMaterialList(d, part);
      d->Release();
    }
    child->Release();
  }
  return ok;
}

// Corners to vertices. Without normals each position is a vertex; with
// them a position gets one vertex per distinct normal its corners use,
// found along a chain per position.
void PlanVertices(MeshPart* part) {
  part->corner_vertex.resize(part->corners);
  const uint8_t* p = part->face_data;
  uint32_t* out = part->corner_vertex.data();
  // Normals indexed like the positions (as exporters mostly write them)
  // need no vertex of their own.
  const size_t face_bytes = static_cast<size_t>(part->polygons + part->corners) * 4;
  if (part->face_normal_data != nullptr && part->normals == part->positions &&
      std::memcmp(part->face_data, part->face_normal_data, face_bytes) == 0) {
    part->face_normal_data = nullptr;
  }
  if (part->face_normal_data == nullptr) {
    for (uint32_t f = 0; f < part->polygons; ++f) {
      uint32_t n = ReadU32(p);
      std::memcpy(out, p + 4, n * 4);
      out += n;
      p += 4 + n * 4;
    }
    part->vertices = part->positions;
    return;
  }
  std::vector<uint32_t> head(part->positions, UINT32_MAX), next;
  next.reserve(part->positions);
  part->vertex_position.reserve(part->positions);
  part->vertex_normal.reserve(part->positions);
  const uint8_t* q = part->face_normal_data;
  for (uint32_t f = 0; f < part->polygons; ++f) {
    uint32_t n = ReadU32(p);
    for (uint32_t k = 0; k < n; ++k) {
      uint32_t pos = ReadU32(p + 4 + k * 4), nor = ReadU32(q + 4 + k * 4);
      uint32_t v = head[pos];
      while (v != UINT32_MAX && part->vertex_normal[v] != nor) v = next[v];
      if (v == UINT32_MAX) {
        v = static_cast<uint32_t>(part->vertex_position.size());
        part->vertex_position.push_back(pos);
        part->vertex_normal.push_back(nor);
        next.push_back(head[pos]);
        head[pos] = v;
      }
      *out++ = v;
    }
    p += 4 + n * 4;
    q += 4 + n * 4;
  }
  part->vertices = static_cast<uint32_t>(part->vertex_position.size());
}

}  // namespace

MeshPart::MeshPart(MeshPart&& o) noexcept
    : object(o.object),
      world(o.world),
      moved(o.moved),
      positions(o.positions),
      position_data(o.position_data),
      polygons(o.polygons),
      face_data(o.face_data),
      triangles(o.triangles),
      corners(o.corners),
      normals(o.normals),
      normal_data(o.normal_data),
      face_normal_data(o.face_normal_data),
      uv_data(o.uv_data),
      colors(std::move(o.colors)),
      materials(std::move(o.materials)),
      face_materials(o.face_materials),
      face_material_data(o.face_material_data),
      vertices(o.vertices),
      corner_vertex(std::move(o.corner_vertex)),
      vertex_position(std::move(o.vertex_position)),
      vertex_normal(std::move(o.vertex_normal)) {
  o.object = nullptr;
}

MeshPart::~MeshPart() {
  if (object) object->Release();
}

HRESULT ReadMeshPart(IDirectXFileData* mesh, const D3DXMATRIX& world, MeshPart* part) {
  if (mesh == nullptr || !IsType(mesh, TID_D3DRMMesh)) return D3DXERR_INVALIDDATA;
  mesh->AddRef();
  part->object = mesh;
  part->world = world;
  part->moved = !D3DXMatrixIsIdentity(&world);
  try {
    if (!ReadPositionsAndFaces(mesh, part) || !ReadChildren(mesh, part)) return D3DXERR_INVALIDDATA;
    PlanVertices(part);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return D3D_OK;
}

}  // namespace platform::d3dx8
