// Meshes from .x data: one Mesh data object (D3DXLoadMeshFromXof), or every
// Mesh of a file placed by its frames' transforms and merged into one mesh
// (D3DXLoadMeshFromX), with one attribute per material. The file is read
// through the .x file interface; the mesh's buffers are filled straight
// from the file's data.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "d3dx8/mesh.h"
#include "d3dx8/mesh_part.h"

namespace platform::d3dx8 {
namespace {

// Adjacency entry for an edge that no other face shares.
constexpr DWORD kNoFace = 0xFFFFFFFFu;

// Each output pointer may be null. The entry points call this before they check their arguments,
// so even a rejected call leaves null pointers and a zero count behind.
void ClearOutputs(LPD3DXBUFFER* adjacency, LPD3DXBUFFER* materials, DWORD* count, LPD3DXMESH* mesh) {
  if (adjacency) *adjacency = nullptr;
  if (materials) *materials = nullptr;
  if (count) *count = 0;
  if (mesh) *mesh = nullptr;
}

// Every Mesh below a data object, the frames' transforms applied: a
// frame's own transform first, then its parent's.
HRESULT CollectMeshes(IDirectXFileData* o, const D3DXMATRIX& parent, std::vector<MeshPart>* parts) {
  const GUID* type = nullptr;
  if (FAILED(o->GetType(&type)) || type == nullptr) return D3DXERR_INVALIDDATA;
  if (*type == TID_D3DRMMesh) {
    // The part is filled in place inside the vector. When the vector grows, MeshPart's move
    // constructor takes over the object reference and nulls the old one, so it is released once. A
    // part that fails half way stays in the vector and is released with it.
    parts->emplace_back();
    return ReadMeshPart(o, parent, &parts->back());
  }
  // Objects of other kinds, such as materials at the top of a file, are passed over without an
  // error.
  if (*type != TID_D3DRMFrame) return D3D_OK;
  // The children are gathered before they are used, because the frame's transform may stand after
  // the meshes it applies to.
  std::vector<IDirectXFileData*> children;
  IDirectXFileObject* child = nullptr;
  while (SUCCEEDED(o->GetNextObject(&child))) {
    IDirectXFileData* d = nullptr;
    if (SUCCEEDED(child->QueryInterface(IID_IDirectXFileData, reinterpret_cast<void**>(&d)))) children.push_back(d);
    // QueryInterface gave the list its own reference, so the one from GetNextObject is dropped
    // here. Children that are not data objects are left out of the list.
    child->Release();
  }
  // A frame without a transform of its own passes its parent's on unchanged.
  D3DXMATRIX world = parent;
  HRESULT hr = D3D_OK;
  for (IDirectXFileData* d : children) {
    const GUID* t = nullptr;
    if (SUCCEEDED(d->GetType(&t)) && t && *t == TID_D3DRMFrameTransformMatrix) {
      DWORD size = 0;
      void* data = nullptr;
      // A transform shorter than its 16 floats is damage, not a matrix.
      if (FAILED(d->GetData(nullptr, &size, &data)) || size < sizeof(D3DMATRIX)) {
        hr = D3DXERR_INVALIDDATA;
        break;
      }
      D3DXMATRIX local;
      std::memcpy(&local.m[0][0], data, sizeof(D3DMATRIX));
      // Vectors are rows in D3DX, so the left matrix acts first. With a local shift of 1 in x
      // under a parent that scales by 2, the point x = 0 goes to 1 and then to 2. The break below
      // makes the first transform in the frame the one that counts.
      D3DXMatrixMultiply(&world, &local, &parent);
      break;
    }
  }
  // The loop runs to its end even after a failure, since the list owns a reference to each child.
  // Once hr has failed, the remaining children are released without being read.
  for (IDirectXFileData* d : children) {
    if (SUCCEEDED(hr)) hr = CollectMeshes(d, world, parts);
    d->Release();
  }
  return hr;
}

// Normals go through the inverse transpose of the world matrix.
D3DXMATRIX NormalMatrix(const D3DXMATRIX& world) {
  // A plain transform would tilt normals under uneven scaling. If x is scaled by 2, this matrix
  // scales a normal's x by 0.5, which keeps it at right angles to the stretched surface. A matrix
  // without an inverse is used as it stands.
  D3DXMATRIX inverse, out;
  if (D3DXMatrixInverse(&inverse, nullptr, &world) == nullptr) return world;
  D3DXMatrixTranspose(&out, &inverse);
  return out;
}

// Where the components of a vertex lie in the merged mesh. Zero can stand for absent because the
// position takes the first 12 bytes, so no other component starts there.
struct Layout {
  DWORD fvf = D3DFVF_XYZ;
  DWORD stride = 12, normal = 0, color = 0, uv = 0;  // offsets, 0 when absent
};

// The merged mesh has one format, so a component that a single part carries is given to the
// vertices of every part. The order is the one the FVF flags prescribe: with normals, colours and
// texture coordinates the offsets are 12, 24 and 28, and the stride is 36.
Layout LayoutFor(const std::vector<MeshPart>& parts) {
  bool normals = false, colors = false, uvs = false;
  for (const MeshPart& p : parts) {
    normals |= p.normal_data != nullptr;
    colors |= !p.colors.empty();
    uvs |= p.uv_data != nullptr;
  }
  Layout l;
  if (normals) { l.fvf |= D3DFVF_NORMAL; l.normal = l.stride; l.stride += 12; }
  if (colors) { l.fvf |= D3DFVF_DIFFUSE; l.color = l.stride; l.stride += 4; }
  if (uvs) { l.fvf |= D3DFVF_TEX1; l.uv = l.stride; l.stride += 8; }
  return l;
}

void FillVertices(const MeshPart& part, const Layout& l, BYTE* out) {
  const D3DXMATRIX normal_matrix = part.moved ? NormalMatrix(part.world) : part.world;
  // PlanVertices fills vertex_position only when positions had to be split by normal. Otherwise
  // vertex v is position v, and its normal has the same index.
  const bool split = !part.vertex_position.empty();
  for (uint32_t v = 0; v < part.vertices; ++v, out += l.stride) {
    const uint32_t pos = split ? part.vertex_position[v] : v;
    const uint8_t* src = part.position_data + static_cast<size_t>(pos) * 12;
    if (part.moved) {
      D3DXVECTOR3 p(ReadF32(src), ReadF32(src + 4), ReadF32(src + 8)), q;
      D3DXVec3TransformCoord(&q, &p, &part.world);
      std::memcpy(out, &q.x, 12);
    } else {
      // A part under the identity transform keeps the file's floats bit for bit.
      std::memcpy(out, src, 12);
    }
    // A part without normals, beside parts with them, leaves these bytes as Mesh::Create made
    // them. The same holds for texture coordinates below.
    if (l.normal && part.normal_data) {
      const uint8_t* n = part.normal_data + static_cast<size_t>(split ? part.vertex_normal[v] : pos) * 12;
      if (part.moved) {
        D3DXVECTOR3 a(ReadF32(n), ReadF32(n + 4), ReadF32(n + 8)), b;
        D3DXVec3TransformNormal(&b, &a, &normal_matrix);
        // The matrix can change a normal's length, so it is brought back to one. Normals of
        // unmoved parts are copied with the length they have in the file.
        D3DXVec3Normalize(&b, &b);
        std::memcpy(out + l.normal, &b.x, 12);
      } else {
        std::memcpy(out + l.normal, n, 12);
      }
    }
    if (l.color) {
      // Colours belong to positions, so vertices split from one position share its colour. Parts
      // without colours get opaque white.
      DWORD c = part.colors.empty() ? 0xFFFFFFFFu : part.colors[pos];
      std::memcpy(out + l.color, &c, 4);
    }
    if (l.uv && part.uv_data) std::memcpy(out + l.uv, part.uv_data + static_cast<size_t>(pos) * 8, 8);
  }
}

// Each polygon as a fan of triangles, its material as their attribute.
void FillFaces(const MeshPart& part, DWORD first_vertex, DWORD first_material, DWORD material_count, Mesh* mesh,
               size_t* face, std::vector<DWORD>* corner_positions, DWORD first_position) {
  // Each polygon record is a count n followed by n position indices, 4 + n * 4 bytes in all.
  // WalkFaces has already checked the counts and indices, so they are read here without further
  // tests.
  const uint8_t* p = part.face_data;
  const uint32_t* corner = part.corner_vertex.data();
  DWORD* attributes = mesh->Attributes();
  for (uint32_t f = 0; f < part.polygons; ++f) {
    uint32_t n = ReadU32(p);
    DWORD material = 0;
    // A short list repeats its last entry: with 3 entries and 10 polygons, polygons 3 to 9 use
    // entry 2.
    if (part.face_materials > 0)
      material = ReadU32(part.face_material_data + 4 * (f < part.face_materials ? f : part.face_materials - 1));
    // Material numbers in the file count from zero within their own part, so they are shifted to
    // where that part's materials begin in the merged list. If no part has materials, the
    // attribute is 0.
    DWORD attribute = material_count > 0 ? first_material + material : 0;
    // A polygon of 5 corners gives (0,1,2), (0,2,3) and (0,3,4). That is n - 2 triangles, the
    // number WalkFaces counted and the mesh was sized by.
    for (uint32_t k = 1; k + 1 < n; ++k) {
      const uint32_t ends[3] = {0, k, k + 1};
      for (int e = 0; e < 3; ++e) {
        // The index buffer takes vertex numbers, while corner_positions takes the file's position
        // numbers. Faces whose shared corners were split by normal therefore still count as
        // neighbours.
        mesh->SetIndex(*face * 3 + e, first_vertex + corner[ends[e]]);
        if (corner_positions)
          (*corner_positions)[*face * 3 + e] = first_position + ReadU32(p + 4 + ends[e] * 4);
      }
      attributes[*face] = attribute;
      // The counter belongs to the caller and runs on through the parts, so the next part's
      // triangles follow these.
      ++*face;
    }
    corner += n;
    p += 4 + n * 4;
  }
}

// Faces that share an edge, by the file's positions: a face's edge a->b
// meets the first other face (in face order) that has b->a. The directed
// edges are listed under their first end and sorted there by their second,
// so each look-up is a binary search however many faces share a position.
void FillAdjacency(const std::vector<DWORD>& corners, DWORD positions, DWORD* adjacency) {
  // Edge k runs from corner k to the next corner of its triangle, wrapping at the third: edge 5
  // starts at corner 5 and ends at corner 3.
  auto end_of = [&](size_t edge) { return corners[edge / 3 * 3 + (edge % 3 + 1) % 3]; };
  // After the running sum, the edges that leave position p occupy start[p] up to start[p + 1].
  // Corners {0,1,2, 2,1,3} give start = {0,1,3,5,6}.
  std::vector<uint32_t> start(static_cast<size_t>(positions) + 1, 0);
  for (size_t k = 0; k < corners.size(); ++k) ++start[corners[k] + 1];
  for (size_t i = 0; i < positions; ++i) start[i + 1] += start[i];
  // Each edge under its first end as (second end, edge number).
  std::vector<uint64_t> edges(corners.size());
  // The next free slot of each position; start itself must stay intact for the look-ups.
  std::vector<uint32_t> fill(start.begin(), start.end() - 1);
  // With the second end in the high half and the edge number in the low half, a plain integer sort
  // orders by end and then by face. That is what makes the first match the lowest face.
  for (size_t k = 0; k < corners.size(); ++k) edges[fill[corners[k]]++] = uint64_t{end_of(k)} << 32 | k;
  for (size_t i = 0; i < positions; ++i)
    if (start[i + 1] - start[i] > 1) std::sort(edges.begin() + start[i], edges.begin() + start[i + 1]);
  for (size_t k = 0; k < corners.size(); ++k) {
    const DWORD a = corners[k], b = end_of(k);
    const size_t f = k / 3;
    DWORD found = kNoFace;
    // The low half of the key is zero, so the search lands on the first edge b->a. In the example
    // above, edge 1 (1->2) finds edge 3 (2->1) and so face 1, while edge 3 finds face 0.
    auto i = std::lower_bound(edges.begin() + start[b], edges.begin() + start[b + 1], uint64_t{a} << 32);
    for (; i != edges.begin() + start[b + 1] && (*i >> 32) == a; ++i) {
      const size_t g = (*i & 0xFFFFFFFFu) / 3;
      // A triangle that repeats a position can hold both a->b and b->a, and must not become its
      // own neighbour.
      if (g != f) {
        found = static_cast<DWORD>(g);
        break;
      }
    }
    adjacency[k] = found;
  }
}

// The records, then the texture names they point at, in one buffer.
HRESULT MakeMaterialBuffer(const std::vector<PartMaterial>& materials, LPD3DXBUFFER* out) {
  // The names are copied behind the records, terminators included, so the record pointers stay
  // valid as long as the buffer does and one Release frees everything.
  size_t bytes = materials.size() * sizeof(D3DXMATERIAL);
  for (const PartMaterial& m : materials)
    if (m.texture) bytes += std::strlen(m.texture) + 1;
  if (bytes > UINT32_MAX) return E_OUTOFMEMORY;
  if (HRESULT hr = D3DXCreateBuffer(static_cast<DWORD>(bytes), out); FAILED(hr)) return hr;
  BYTE* base = static_cast<BYTE*>((*out)->GetBufferPointer());
  auto* records = reinterpret_cast<D3DXMATERIAL*>(base);
  char* names = reinterpret_cast<char*>(base + materials.size() * sizeof(D3DXMATERIAL));
  for (size_t k = 0; k < materials.size(); ++k) {
    records[k].MatD3D = materials[k].material;
    records[k].pTextureFilename = nullptr;
    if (materials[k].texture) {
      size_t n = std::strlen(materials[k].texture) + 1;
      std::memcpy(names, materials[k].texture, n);
      records[k].pTextureFilename = names;
      names += n;
    }
  }
  return D3D_OK;
}

// One mesh from the parts, with its adjacency and materials when asked.
HRESULT BuildMesh(std::vector<MeshPart>& parts, DWORD options, IDirect3DDevice8* device, LPD3DXBUFFER* adjacency,
                  LPD3DXBUFFER* materials, DWORD* material_count, LPD3DXMESH* out) {
  // The sums are 64-bit so that many parts cannot wrap them before the limit below is tested. At
  // that limit, 0x10000000 faces, the adjacency takes 0xC0000000 bytes, which still fits a DWORD.
  uint64_t vertices = 0, faces = 0, positions = 0;
  bool any_materials = false;
  for (const MeshPart& p : parts) {
    vertices += p.vertices;
    faces += p.triangles;
    positions += p.positions;
    any_materials |= !p.materials.empty();
  }
  if (parts.empty() || vertices > 0x10000000u || faces > 0x10000000u || positions > 0x10000000u)
    return D3DXERR_INVALIDDATA;
  // A part without materials, beside parts with them, draws in white.
  std::vector<PartMaterial> all;
  std::vector<DWORD> first_material(parts.size()), material_counts(parts.size());
  for (size_t i = 0; i < parts.size(); ++i) {
    first_material[i] = static_cast<DWORD>(all.size());
    if (parts[i].materials.empty() && any_materials) {
      PartMaterial white;
      white.material.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
      all.push_back(white);
    }
    all.insert(all.end(), parts[i].materials.begin(), parts[i].materials.end());
    material_counts[i] = static_cast<DWORD>(all.size()) - first_material[i];
  }
  // Up to 65,535 vertices the highest index is 65,534, which fits in 16 bits. Larger meshes get
  // 32-bit indices whether or not the caller asked.
  if (vertices > 0xFFFF) options |= D3DXMESH_32BIT;
  const Layout layout = LayoutFor(parts);
  Mesh* mesh = Mesh::Create(device, layout.fvf, static_cast<DWORD>(vertices), static_cast<DWORD>(faces), options);
  if (mesh == nullptr) return E_OUTOFMEMORY;

  std::vector<DWORD> corners;
  if (adjacency) corners.resize(static_cast<size_t>(faces) * 3);
  DWORD first_vertex = 0, first_position = 0;
  size_t face = 0;
  // Vertices, positions and faces are laid down part after part, and the running offsets turn each
  // part's own numbers into numbers of the merged mesh.
  for (size_t i = 0; i < parts.size(); ++i) {
    FillVertices(parts[i], layout, mesh->Vertices() + static_cast<size_t>(first_vertex) * layout.stride);
    FillFaces(parts[i], first_vertex, first_material[i], material_counts[i], mesh, &face,
              adjacency ? &corners : nullptr, first_position);
    first_vertex += parts[i].vertices;
    first_position += parts[i].positions;
  }
  HRESULT hr = D3D_OK;
  if (adjacency && SUCCEEDED(hr = D3DXCreateBuffer(static_cast<DWORD>(faces * 3 * sizeof(DWORD)), adjacency)))
    FillAdjacency(corners, first_position, static_cast<DWORD*>((*adjacency)->GetBufferPointer()));
  // Without materials no buffer is made; the caller's pointer stays null and the count is 0.
  if (SUCCEEDED(hr) && materials && !all.empty()) hr = MakeMaterialBuffer(all, materials);
  // The mesh is released here because it has not yet been handed to the caller. Buffers already
  // made are left for Finish to release.
  if (FAILED(hr)) {
    mesh->Release();
    return hr;
  }
  if (material_count) *material_count = static_cast<DWORD>(all.size());
  *out = mesh;
  return D3D_OK;
}

// The common exit of both loaders: on failure it releases the buffers made so far and clears the
// outputs. The mesh pointer needs no release, as BuildMesh sets it just before it succeeds.
HRESULT Finish(HRESULT hr, LPD3DXBUFFER* adjacency, LPD3DXBUFFER* materials, DWORD* count, LPD3DXMESH* mesh) {
  if (SUCCEEDED(hr)) return hr;
  if (adjacency && *adjacency) (*adjacency)->Release();
  if (materials && *materials) (*materials)->Release();
  ClearOutputs(adjacency, materials, count, mesh);
  return hr;
}

// What a failed read of the file gives the caller.
HRESULT FileFault(HRESULT hr) {
  if (hr == DXFILEERR_FILENOTFOUND) return D3DERR_NOTFOUND;
  if (hr == DXFILEERR_BADALLOC) return E_OUTOFMEMORY;
  return D3DXERR_INVALIDDATA;
}

}  // namespace
}  // namespace platform::d3dx8

HRESULT D3DXLoadMeshFromXof(LPDIRECTXFILEDATA data, DWORD options, LPDIRECT3DDEVICE8 device,
                            LPD3DXBUFFER* adjacency, LPD3DXBUFFER* materials, DWORD* material_count,
                            LPD3DXMESH* mesh) {
  using namespace platform::d3dx8;
  ClearOutputs(adjacency, materials, material_count, mesh);
  if (data == nullptr || device == nullptr || mesh == nullptr) return kInvalidCall;
  try {
    std::vector<MeshPart> parts(1);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // The identity leaves the part unmoved, so any transform of the frames around this mesh is not
    // applied.
    HRESULT hr = ReadMeshPart(data, identity, &parts[0]);
    if (SUCCEEDED(hr)) hr = BuildMesh(parts, options, device, adjacency, materials, material_count, mesh);
    return Finish(hr, adjacency, materials, material_count, mesh);
  } catch (const std::bad_alloc&) {
    return Finish(E_OUTOFMEMORY, adjacency, materials, material_count, mesh);
  }
}

HRESULT D3DXLoadMeshFromX(LPCSTR file, DWORD options, LPDIRECT3DDEVICE8 device, LPD3DXBUFFER* adjacency,
                          LPD3DXBUFFER* materials, DWORD* material_count, LPD3DXMESH* mesh) {
  using namespace platform::d3dx8;
  ClearOutputs(adjacency, materials, material_count, mesh);
  if (file == nullptr || device == nullptr || mesh == nullptr) return kInvalidCall;
  IDirectXFile* xfile = nullptr;
  IDirectXFileEnumObject* objects = nullptr;
  HRESULT hr = DirectXFileCreate(&xfile);
  // The templates must be registered before the file is opened for enumeration, since the parser
  // needs them to understand its objects.
  if (SUCCEEDED(hr)) hr = xfile->RegisterTemplates(const_cast<char*>(D3DRM_XTEMPLATES), D3DRM_XTEMPLATE_BYTES);
  if (SUCCEEDED(hr)) hr = xfile->CreateEnumObject(const_cast<char*>(file), DXFILELOAD_FROMFILE, &objects);
  if (FAILED(hr)) {
    if (xfile) xfile->Release();
    return FileFault(hr);
  }
  try {
    // The parts live inside the try block, so they drop their references to the file's objects
    // before the enumerator and the file are released below. They must outlast BuildMesh, which
    // reads straight from the file's data.
    std::vector<MeshPart> parts;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    IDirectXFileData* top = nullptr;
    while (SUCCEEDED(hr) && SUCCEEDED(objects->GetNextDataObject(&top))) {
      hr = CollectMeshes(top, identity, &parts);
      // ReadMeshPart took its own reference to each mesh it read, so the top object can go now.
      top->Release();
    }
    if (SUCCEEDED(hr)) hr = BuildMesh(parts, options, device, adjacency, materials, material_count, mesh);
  } catch (const std::bad_alloc&) {
    hr = E_OUTOFMEMORY;
  }
  objects->Release();
  xfile->Release();
  return Finish(hr, adjacency, materials, material_count, mesh);
}
