// Meshes from .x files: every Mesh of the file, inside its frames' transforms,
// merged into one mesh with one subset per material.
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "d3dx8/whole_file.h"
#include "d3dx8/mesh.h"
#include "d3dx8/xfile_text.h"

namespace platform::d3dx8 {
namespace {

struct Material {
  D3DMATERIAL8 m{};
  std::string texture;
  bool has_texture = false;
};

struct Vertex {
  float pos[3], normal[3], uv[2];
  DWORD color;
};

struct Builder {
  std::vector<Vertex> vertices;
  std::vector<DWORD> indices;     // three per face
  std::vector<DWORD> attributes;  // one per face
  std::vector<DWORD> corners;     // the position of each index, for the adjacency
  std::vector<Material> materials;
  std::map<std::string, Material> named;  // materials at the top of the file
  bool normals = false, uvs = false, colors = false;
  size_t positions = 0;
};

Material ReadMaterial(const XObject& o) {
  Material mat;
  const std::vector<double>& n = o.numbers;
  auto at = [&](size_t i) { return i < n.size() ? (float)n[i] : 0.0f; };
  mat.m.Diffuse = {at(0), at(1), at(2), at(3)};
  mat.m.Power = at(4);
  mat.m.Specular = {at(5), at(6), at(7), 1.0f};
  mat.m.Emissive = {at(8), at(9), at(10), 1.0f};
  for (const XObject& c : o.children)
    if (c.type == "TextureFilename" && !c.strings.empty()) {
      mat.texture = c.strings[0];
      mat.has_texture = true;
    }
  return mat;
}

const XObject* Child(const XObject& o, const char* type) {
  for (const XObject& c : o.children)
    if (c.type == type) return &c;
  return nullptr;
}

// One Mesh object, its positions through `world`.
bool AddMesh(const XObject& mesh, const float world[4][4], Builder& b, std::string* why) {
  const std::vector<double>& n = mesh.numbers;
  size_t i = 0;
  auto next = [&](double* v) {
    if (i >= n.size()) return false;
    *v = n[i++];
    return true;
  };
  double count;
  if (!next(&count) || count < 0 || count > 65536 || i + (size_t)count * 3 > n.size()) {
    *why = "bad vertex list";
    return false;
  }
  size_t nv = (size_t)count;
  std::vector<float> pos(nv * 3);
  for (size_t k = 0; k < nv * 3; ++k) pos[k] = (float)n[i++];
  double faces;
  if (!next(&faces) || faces < 0 || faces > 1e7) {
    *why = "bad face list";
    return false;
  }
  std::vector<std::vector<DWORD>> polys((size_t)faces);
  for (auto& p : polys) {
    double k;
    if (!next(&k) || k < 3 || k > 64) {
      *why = "bad face";
      return false;
    }
    for (int j = 0; j < (int)k; ++j) {
      double v;
      if (!next(&v) || v < 0 || v >= (double)nv) {
        *why = "face index out of range";
        return false;
      }
      p.push_back((DWORD)v);
    }
  }
  // Per-corner normals (their own index lists), per-position texture
  // coordinates and colours.
  std::vector<float> normals;
  std::vector<std::vector<DWORD>> normal_faces;
  if (const XObject* mn = Child(mesh, "MeshNormals")) {
    const std::vector<double>& m = mn->numbers;
    size_t j = 0, nn = m.empty() ? 0 : (size_t)m[j++];
    if (j + nn * 3 <= m.size()) {
      for (size_t k = 0; k < nn * 3; ++k) normals.push_back((float)m[j++]);
      size_t nf = j < m.size() ? (size_t)m[j++] : 0;
      for (size_t f = 0; f < nf && j < m.size(); ++f) {
        size_t c = (size_t)m[j++];
        std::vector<DWORD> idx;
        for (size_t q = 0; q < c && j < m.size(); ++q) idx.push_back((DWORD)m[j++]);
        normal_faces.push_back(idx);
      }
    }
  }
  std::vector<float> uv(nv * 2, 0.0f);
  bool has_uv = false;
  if (const XObject* tc = Child(mesh, "MeshTextureCoords")) {
    const std::vector<double>& m = tc->numbers;
    if (!m.empty() && (size_t)m[0] == nv && m.size() >= 1 + nv * 2) {
      for (size_t k = 0; k < nv * 2; ++k) uv[k] = (float)m[1 + k];
      has_uv = true;
    }
  }
  std::vector<DWORD> color(nv, 0xFFFFFFFF);
  bool has_color = false;
  if (const XObject* vc = Child(mesh, "MeshVertexColors")) {
    const std::vector<double>& m = vc->numbers;
    size_t cnt = m.empty() ? 0 : (size_t)m[0];
    for (size_t k = 0; k < cnt && 1 + k * 5 + 4 < m.size(); ++k) {
      size_t v = (size_t)m[1 + k * 5];
      if (v >= nv) continue;
      auto ch = [&](int c) { return (DWORD)std::lround(std::fmin(std::fmax(m[1 + k * 5 + 1 + c], 0.0), 1.0) * 255.0); };
      color[v] = (ch(3) << 24) | (ch(0) << 16) | (ch(1) << 8) | ch(2);
      has_color = true;
    }
  }
  // Materials and the face attributes.
  DWORD first_material = (DWORD)b.materials.size();
  std::vector<DWORD> face_material(polys.size(), 0);
  if (const XObject* ml = Child(mesh, "MeshMaterialList")) {
    const std::vector<double>& m = ml->numbers;
    size_t nf = m.size() > 1 ? (size_t)m[1] : 0;
    for (size_t f = 0; f < polys.size(); ++f) {
      size_t at = 2 + (f < nf ? f : nf - 1);  // a short list repeats its last entry
      if (nf > 0 && at < m.size()) face_material[f] = (DWORD)m[at];
    }
    for (const XObject& c : ml->children) {
      if (c.type == "Material") b.materials.push_back(ReadMaterial(c));
      if (c.type != "&") continue;
      auto it = b.named.find(c.name);
      if (it != b.named.end()) b.materials.push_back(it->second);
    }
  }
  if (b.materials.size() == first_material) {
    Material white;
    white.m.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    b.materials.push_back(white);
  }
  DWORD mats = (DWORD)b.materials.size() - first_material;

  // Corners become vertices: one per (position, normal) pair.
  std::map<std::pair<DWORD, DWORD>, DWORD> made;
  bool has_normals = !normal_faces.empty() && normal_faces.size() == polys.size();
  for (size_t f = 0; f < polys.size(); ++f) {
    std::vector<DWORD> corner;
    for (size_t c = 0; c < polys[f].size(); ++c) {
      DWORD p = polys[f][c];
      DWORD ni = has_normals && c < normal_faces[f].size() ? normal_faces[f][c] : 0xFFFFFFFFu;
      if (ni != 0xFFFFFFFFu && (size_t)ni * 3 + 2 >= normals.size()) ni = 0xFFFFFFFFu;
      auto key = std::make_pair(p, ni);
      auto it = made.find(key);
      if (it == made.end()) {
        Vertex v{};
        float x = pos[p * 3], y = pos[p * 3 + 1], z = pos[p * 3 + 2];
        for (int k = 0; k < 3; ++k) v.pos[k] = x * world[0][k] + y * world[1][k] + z * world[2][k] + world[3][k];
        if (ni != 0xFFFFFFFFu) {
          float nx = normals[ni * 3], ny = normals[ni * 3 + 1], nz = normals[ni * 3 + 2], l = 0;
          for (int k = 0; k < 3; ++k) {
            v.normal[k] = nx * world[0][k] + ny * world[1][k] + nz * world[2][k];
            l += v.normal[k] * v.normal[k];
          }
          l = std::sqrt(l);
          if (l > 0)
            for (float& q : v.normal) q /= l;
        }
        v.uv[0] = uv[p * 2];
        v.uv[1] = uv[p * 2 + 1];
        v.color = color[p];
        it = made.emplace(key, (DWORD)b.vertices.size()).first;
        b.vertices.push_back(v);
      }
      corner.push_back(it->second);
    }
    // A polygon becomes a fan of triangles.
    for (size_t c = 1; c + 1 < corner.size(); ++c) {
      b.indices.insert(b.indices.end(), {corner[0], corner[c], corner[c + 1]});
      b.corners.insert(b.corners.end(), {(DWORD)(b.positions + polys[f][0]), (DWORD)(b.positions + polys[f][c]),
                                         (DWORD)(b.positions + polys[f][c + 1])});
      b.attributes.push_back(first_material + (face_material[f] < mats ? face_material[f] : 0));
    }
  }
  b.positions += nv;
  b.normals = b.normals || has_normals;
  b.uvs = b.uvs || has_uv;
  b.colors = b.colors || has_color;
  return true;
}

void Multiply(const float a[4][4], const float b[4][4], float out[4][4]) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a[i][k] * b[k][j];
      out[i][j] = s;
    }
}

bool Walk(const XObject& o, const float parent[4][4], Builder& b, std::string* why) {
  if (o.type == "Mesh") return AddMesh(o, parent, b, why);
  if (o.type != "Frame") return true;
  float local[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  if (const XObject* t = Child(o, "FrameTransformMatrix"))
    if (t->numbers.size() >= 16)
      for (int k = 0; k < 16; ++k) local[k / 4][k % 4] = (float)t->numbers[(size_t)k];
  float world[4][4];
  Multiply(local, parent, world);  // the frame's own transform first, then its parent's
  for (const XObject& c : o.children)
    if (!Walk(c, world, b, why)) return false;
  return true;
}

}  // namespace
}  // namespace platform::d3dx8

HRESULT D3DXLoadMeshFromX(LPCSTR file, DWORD, LPDIRECT3DDEVICE8 device, LPD3DXBUFFER* adjacency,
                          LPD3DXBUFFER* materials, DWORD* material_count, LPD3DXMESH* mesh) {
  using namespace platform::d3dx8;
  if (adjacency) *adjacency = nullptr;
  if (materials) *materials = nullptr;
  if (material_count) *material_count = 0;
  if (mesh) *mesh = nullptr;
  if (!file || !device || !mesh) return kInvalidCall;
  std::string text;
  if (HRESULT hr = ReadWholeFile(file, 64u << 20, &text); FAILED(hr)) return hr;
  std::vector<XObject> top;
  std::string why;
  if (!ParseXText(text, &top, &why)) return D3DXERR_INVALIDDATA;
  Builder b;
  for (const XObject& o : top)
    if (o.type == "Material" && !o.name.empty()) b.named[o.name] = ReadMaterial(o);
  const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  for (const XObject& o : top)
    if (!Walk(o, identity, b, &why)) return D3DXERR_INVALIDDATA;
  if (b.indices.empty() || b.vertices.size() > 0x10000) return D3DXERR_INVALIDDATA;

  DWORD fvf = D3DFVF_XYZ | (b.normals ? D3DFVF_NORMAL : 0) | (b.colors ? D3DFVF_DIFFUSE : 0) | (b.uvs ? D3DFVF_TEX1 : 0);
  DWORD faces = (DWORD)b.attributes.size();
  Mesh* m = Mesh::Create(device, fvf, (DWORD)b.vertices.size(), faces);
  if (!m) return E_OUTOFMEMORY;
  DWORD stride = m->GetNumBytesPerVertex();
  for (size_t v = 0; v < b.vertices.size(); ++v) {
    BYTE* p = m->Vertices() + v * stride;
    const Vertex& s = b.vertices[v];
    std::memcpy(p, s.pos, 12);
    p += 12;
    if (b.normals) { std::memcpy(p, s.normal, 12); p += 12; }
    if (b.colors) { std::memcpy(p, &s.color, 4); p += 4; }
    if (b.uvs) std::memcpy(p, s.uv, 8);
  }
  for (size_t k = 0; k < b.indices.size(); ++k) m->Indices()[k] = (WORD)b.indices[k];
  std::memcpy(m->Attributes(), b.attributes.data(), faces * sizeof(DWORD));

  if (adjacency && SUCCEEDED(D3DXCreateBuffer(faces * 3 * sizeof(DWORD), adjacency))) {
    // Faces that share an edge, by the positions of the file.
    DWORD* adj = static_cast<DWORD*>((*adjacency)->GetBufferPointer());
    std::map<std::pair<DWORD, DWORD>, DWORD> edges;
    for (DWORD f = 0; f < faces; ++f)
      for (int e = 0; e < 3; ++e) edges[{b.corners[f * 3 + e], b.corners[f * 3 + (e + 1) % 3]}] = f;
    for (DWORD f = 0; f < faces; ++f)
      for (int e = 0; e < 3; ++e) {
        auto it = edges.find({b.corners[f * 3 + (e + 1) % 3], b.corners[f * 3 + e]});
        adj[f * 3 + e] = it != edges.end() && it->second != f ? it->second : 0xFFFFFFFFu;
      }
  }
  if (materials) {
    // The records, then the texture names they point at, in one buffer.
    size_t bytes = b.materials.size() * sizeof(D3DXMATERIAL);
    for (const Material& mat : b.materials)
      if (mat.has_texture) bytes += mat.texture.size() + 1;
    if (SUCCEEDED(D3DXCreateBuffer((DWORD)bytes, materials))) {
      BYTE* base = static_cast<BYTE*>((*materials)->GetBufferPointer());
      auto* rec = reinterpret_cast<D3DXMATERIAL*>(base);
      char* names = reinterpret_cast<char*>(base + b.materials.size() * sizeof(D3DXMATERIAL));
      for (size_t k = 0; k < b.materials.size(); ++k) {
        rec[k].MatD3D = b.materials[k].m;
        rec[k].pTextureFilename = nullptr;
        if (b.materials[k].has_texture) {
          std::memcpy(names, b.materials[k].texture.c_str(), b.materials[k].texture.size() + 1);
          rec[k].pTextureFilename = names;
          names += b.materials[k].texture.size() + 1;
        }
      }
    }
  }
  if (material_count) *material_count = (DWORD)b.materials.size();
  *mesh = m;
  return D3D_OK;
}
