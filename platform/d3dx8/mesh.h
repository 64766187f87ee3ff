// The mesh object behind ID3DXMesh: vertices of one FVF, 16- or 32-bit
// indices (three per face) and one attribute per face, drawn through the
// device it was made on.
#pragma once

#include <vector>

#include "com/com_object.h"
#include "platform/d3dx8.h"

namespace platform::d3dx8 {

// The result of a call with bad arguments.
#ifdef D3DERR_INVALIDCALL
inline constexpr HRESULT kInvalidCall = D3DERR_INVALIDCALL;
#else
inline constexpr HRESULT kInvalidCall = E_INVALIDARG;
#endif

// Bytes per vertex of an FVF made of the position, normal, colour and 2D
// texture-coordinate parts; 0 when the FVF has no position.
DWORD FvfVertexSize(DWORD fvf);

class Mesh final : public com::Object<ID3DXMesh> {
 public:
  // A mesh of zeroed vertices, indices and attributes, holding one reference
  // and one on the device; 32-bit indices with D3DXMESH_32BIT in options.
  // Null (nothing allocated) for a null device, an FVF without a position,
  // no faces, more vertices than its indices reach, or too little memory.
  static Mesh* Create(IDirect3DDevice8* device, DWORD fvf, DWORD numVertices, DWORD numFaces, DWORD options = 0);

  HRESULT DrawSubset(DWORD attribId) override;
  DWORD GetNumFaces() override;
  DWORD GetNumVertices() override;
  DWORD GetFVF() override;
  DWORD GetOptions() override;
  DWORD GetNumBytesPerVertex() override;
  HRESULT GetDevice(IDirect3DDevice8** ppDevice) override;
  HRESULT LockVertexBuffer(DWORD flags, BYTE** ppData) override;
  HRESULT UnlockVertexBuffer() override;
  HRESULT LockIndexBuffer(DWORD flags, BYTE** ppData) override;
  HRESULT UnlockIndexBuffer() override;
  HRESULT LockAttributeBuffer(DWORD flags, DWORD** ppData) override;
  HRESULT UnlockAttributeBuffer() override;
  HRESULT CloneMeshFVF(DWORD options, DWORD fvf, IDirect3DDevice8* device, ID3DXMesh** out) override;
  HRESULT OptimizeInplace(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                          ID3DXBuffer** vertexRemap) override;

  // Direct access for the library's own builders.
  BYTE* Vertices() { return vertices_.data(); }
  WORD* Indices() { return reinterpret_cast<WORD*>(indices_.data()); }     // 16-bit meshes
  DWORD* Indices32() { return reinterpret_cast<DWORD*>(indices_.data()); }  // 32-bit meshes
  bool Has32BitIndices() const { return index_size_ == 4; }
  DWORD Index(size_t k) const;
  void SetIndex(size_t k, DWORD v);
  DWORD* Attributes() { return attributes_.data(); }

 private:
  Mesh(IDirect3DDevice8* device, DWORD fvf, DWORD vertexSize, DWORD numVertices, DWORD numFaces, DWORD options);
  ~Mesh() override;

  // Draws faces [first, first + count) in one call.
  HRESULT DrawFaces(DWORD first, DWORD count);
  // OptimizeInplace once the call may go ahead; may throw std::bad_alloc.
  HRESULT Optimize(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                   ID3DXBuffer** vertexRemap);

  IDirect3DDevice8* device_;
  DWORD fvf_;
  DWORD vertex_size_;
  DWORD num_vertices_;
  DWORD options_;
  DWORD index_size_;  // 2 or 4 bytes
  std::vector<BYTE> vertices_;
  std::vector<BYTE> indices_;
  std::vector<DWORD> attributes_;
};

}  // namespace platform::d3dx8
