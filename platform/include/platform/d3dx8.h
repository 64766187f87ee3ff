// The Direct3D 8 extension library as the system's code sees it: single-
// precision vector, matrix and quaternion math, and the built-in meshes.
//
// Points are row vectors, (x, y, z, 1)·M; the translation sits in _41.._43;
// a product A·B applies A first; coordinates are left-handed.
#pragma once

#include "platform/d3d8.h"
#include "platform/dxfile.h"

#define D3DX_PI 3.141592654f

struct D3DXVECTOR3 : public D3DVECTOR {
  D3DXVECTOR3() : D3DVECTOR{0.0f, 0.0f, 0.0f} {}
  D3DXVECTOR3(float fx, float fy, float fz) : D3DVECTOR{fx, fy, fz} {}
  D3DXVECTOR3(const D3DVECTOR& v) : D3DVECTOR(v) {}

  D3DXVECTOR3& operator+=(const D3DXVECTOR3& v) { x += v.x; y += v.y; z += v.z; return *this; }
  D3DXVECTOR3& operator-=(const D3DXVECTOR3& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
  D3DXVECTOR3& operator*=(float f) { x *= f; y *= f; z *= f; return *this; }
  D3DXVECTOR3& operator/=(float f) { x /= f; y /= f; z /= f; return *this; }
  D3DXVECTOR3 operator+() const { return *this; }
  D3DXVECTOR3 operator-() const { return D3DXVECTOR3(-x, -y, -z); }
  D3DXVECTOR3 operator+(const D3DXVECTOR3& v) const { return D3DXVECTOR3(x + v.x, y + v.y, z + v.z); }
  D3DXVECTOR3 operator-(const D3DXVECTOR3& v) const { return D3DXVECTOR3(x - v.x, y - v.y, z - v.z); }
  D3DXVECTOR3 operator*(float f) const { return D3DXVECTOR3(x * f, y * f, z * f); }
  D3DXVECTOR3 operator/(float f) const { return D3DXVECTOR3(x / f, y / f, z / f); }
  bool operator==(const D3DXVECTOR3& v) const { return x == v.x && y == v.y && z == v.z; }
  bool operator!=(const D3DXVECTOR3& v) const { return !(*this == v); }
};
inline D3DXVECTOR3 operator*(float f, const D3DXVECTOR3& v) { return v * f; }

struct D3DXVECTOR2 {
  float x, y;
  D3DXVECTOR2() : x(0.0f), y(0.0f) {}
  D3DXVECTOR2(float fx, float fy) : x(fx), y(fy) {}
};

struct D3DXVECTOR4 {
  float x, y, z, w;
  D3DXVECTOR4() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}
  D3DXVECTOR4(float fx, float fy, float fz, float fw) : x(fx), y(fy), z(fz), w(fw) {}
};

struct D3DXQUATERNION {
  float x, y, z, w;
  D3DXQUATERNION() : x(0.0f), y(0.0f), z(0.0f), w(1.0f) {}
  D3DXQUATERNION(float fx, float fy, float fz, float fw) : x(fx), y(fy), z(fz), w(fw) {}
  bool operator==(const D3DXQUATERNION& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
};

struct D3DXMATRIX : public D3DMATRIX {
  D3DXMATRIX() : D3DMATRIX{} {}
  D3DXMATRIX(const D3DMATRIX& mat) : D3DMATRIX(mat) {}
  D3DXMATRIX(float f11, float f12, float f13, float f14, float f21, float f22, float f23, float f24,
             float f31, float f32, float f33, float f34, float f41, float f42, float f43, float f44) {
    _11 = f11; _12 = f12; _13 = f13; _14 = f14;
    _21 = f21; _22 = f22; _23 = f23; _24 = f24;
    _31 = f31; _32 = f32; _33 = f33; _34 = f34;
    _41 = f41; _42 = f42; _43 = f43; _44 = f44;
  }
  float& operator()(UINT row, UINT col) { return m[row][col]; }
  float operator()(UINT row, UINT col) const { return m[row][col]; }
  D3DXMATRIX operator*(const D3DXMATRIX& b) const;
  D3DXMATRIX& operator*=(const D3DXMATRIX& b);
  bool operator==(const D3DXMATRIX& b) const;
};

// ---- vectors ----------------------------------------------------------------
inline float D3DXVec3Dot(const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
  return a->x * b->x + a->y * b->y + a->z * b->z;
}
inline D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
  D3DXVECTOR3 r(a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x);
  *out = r;
  return out;
}
float D3DXVec3Length(const D3DXVECTOR3* v);
inline float D3DXVec3LengthSq(const D3DXVECTOR3* v) { return D3DXVec3Dot(v, v); }
inline D3DXVECTOR3* D3DXVec3Add(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
  *out = *a + *b;
  return out;
}
inline D3DXVECTOR3* D3DXVec3Subtract(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
  *out = *a - *b;
  return out;
}
inline D3DXVECTOR3* D3DXVec3Scale(D3DXVECTOR3* out, const D3DXVECTOR3* v, float s) {
  *out = *v * s;
  return out;
}
// A zero vector stays zero.
D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v);
// (v, 1)·M divided by w.
D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m);
// (v, 0)·M: direction only.
D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m);
D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* out, const D3DXVECTOR3* v, const D3DXMATRIX* m);

// ---- matrices ---------------------------------------------------------------
inline D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out) {
  *out = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  return out;
}
inline bool D3DXMatrixIsIdentity(const D3DXMATRIX* m) {
  D3DXMATRIX id;
  D3DXMatrixIdentity(&id);
  return *m == id;
}
// out = a·b (a applied first); out may be a or b.
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b);
D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m);
// Null when m is singular; the determinant goes to *det when det is given.
D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* det, const D3DXMATRIX* m);
D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z);
D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float sx, float sy, float sz);
// The rotations take sin and cos in double and round them to float, so the
// results do not depend on the C library's single-precision functions.
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle);
D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle);
D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle);
D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* out, const D3DXVECTOR3* axis, float angle);
D3DXMATRIX* D3DXMatrixRotationQuaternion(D3DXMATRIX* out, const D3DXQUATERNION* q);
D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* out, float yaw, float pitch, float roll);
D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up);
D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovy, float aspect, float zn, float zf);
D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* out, float w, float h, float zn, float zf);

// ---- quaternions ------------------------------------------------------------
inline D3DXQUATERNION* D3DXQuaternionIdentity(D3DXQUATERNION* out) {
  *out = D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f);
  return out;
}
// The rotation q1 followed by q2.
D3DXQUATERNION* D3DXQuaternionMultiply(D3DXQUATERNION* out, const D3DXQUATERNION* q1,
                                       const D3DXQUATERNION* q2);
D3DXQUATERNION* D3DXQuaternionRotationAxis(D3DXQUATERNION* out, const D3DXVECTOR3* axis, float angle);
D3DXQUATERNION* D3DXQuaternionNormalize(D3DXQUATERNION* out, const D3DXQUATERNION* q);

// ---- buffers and meshes -----------------------------------------------------
struct ID3DXBuffer : public IUnknown {
  virtual LPVOID GetBufferPointer() = 0;
  virtual DWORD GetBufferSize() = 0;
};
typedef ID3DXBuffer* LPD3DXBUFFER;
HRESULT D3DXCreateBuffer(DWORD numBytes, LPD3DXBUFFER* ppBuffer);

// A mesh holds a reference on the device it was made on until it is
// destroyed; GetDevice adds one more for the caller.
struct ID3DXMesh : public IUnknown {
  // Draws every face whose attribute is attribId, with the device's current
  // transforms and states.
  virtual HRESULT DrawSubset(DWORD attribId) = 0;
  virtual DWORD GetNumFaces() = 0;
  virtual DWORD GetNumVertices() = 0;
  virtual DWORD GetFVF() = 0;
  // The D3DXMESH_ flags it was made with; D3DXMESH_32BIT for 32-bit indices.
  virtual DWORD GetOptions() = 0;
  virtual DWORD GetNumBytesPerVertex() = 0;
  virtual HRESULT GetDevice(IDirect3DDevice8** ppDevice) = 0;
  // The vertices, the indices (three per face, 16 bits, or 32 with
  // D3DXMESH_32BIT) and the face attributes.
  virtual HRESULT LockVertexBuffer(DWORD flags, BYTE** ppData) = 0;
  virtual HRESULT UnlockVertexBuffer() = 0;
  virtual HRESULT LockIndexBuffer(DWORD flags, BYTE** ppData) = 0;
  virtual HRESULT UnlockIndexBuffer() = 0;
  virtual HRESULT LockAttributeBuffer(DWORD flags, DWORD** ppData) = 0;
  virtual HRESULT UnlockAttributeBuffer() = 0;
  // A copy in another vertex format on a device: the parts both formats have
  // are copied, new normals and texture coordinates are zero, a new diffuse
  // colour is opaque white. The options (memory pools) are accepted and
  // change nothing: every mesh lives in memory.
  virtual HRESULT CloneMeshFVF(DWORD Options, DWORD FVF, IDirect3DDevice8* pDevice, ID3DXMesh** ppCloneMesh) = 0;
  // D3DXMESHOPT_ATTRSORT sorts the faces by attribute (stably);
  // D3DXMESHOPT_COMPACT drops vertices no face uses; D3DXMESHOPT_VERTEXCACHE
  // keeps the order. The adjacency (three per face, 0xFFFFFFFF for none)
  // follows the faces; pFaceRemap[new face] = old face; the vertex remap
  // buffer holds the old vertex of each new one.
  virtual HRESULT OptimizeInplace(DWORD Flags, const DWORD* pAdjacencyIn, DWORD* pAdjacencyOut, DWORD* pFaceRemap,
                                  ID3DXBuffer** ppVertexRemap) = 0;
};
typedef ID3DXMesh* LPD3DXMESH;

#define D3DXMESH_32BIT 0x001
#define D3DXMESH_DONOTCLIP 0x002
#define D3DXMESH_VB_SYSTEMMEM 0x010
#define D3DXMESH_VB_MANAGED 0x020
#define D3DXMESH_VB_WRITEONLY 0x040
#define D3DXMESH_VB_DYNAMIC 0x080
#define D3DXMESH_IB_SYSTEMMEM 0x100
#define D3DXMESH_IB_MANAGED 0x200
#define D3DXMESH_IB_WRITEONLY 0x400
#define D3DXMESH_IB_DYNAMIC 0x800
#define D3DXMESH_SYSTEMMEM 0x110
#define D3DXMESH_MANAGED 0x220
#define D3DXMESH_WRITEONLY 0x440
#define D3DXMESH_DYNAMIC 0x880

#define D3DXMESHOPT_COMPACT 0x01000000
#define D3DXMESHOPT_ATTRSORT 0x02000000
#define D3DXMESHOPT_VERTEXCACHE 0x04000000
#define D3DXMESHOPT_STRIPREORDER 0x08000000
#define D3DXMESHOPT_IGNOREVERTS 0x10000000

// One material of a loaded mesh: its colours and the file name of its
// texture, or null.
struct D3DXMATERIAL {
  D3DMATERIAL8 MatD3D;
  LPSTR pTextureFilename;
};
typedef D3DXMATERIAL* LPD3DXMATERIAL;

// A mesh from a .x file of any encoding: every Mesh of the file, placed by
// its frames' transforms (positions by the matrix, normals by its inverse
// transpose), in one mesh of position, and normal, colour and texture
// coordinates where the file has them; one attribute per material, the
// materials of the meshes one after another. A mesh without a material
// list has no materials (beside meshes with them, one white material). The
// material buffer holds *pNumMaterials D3DXMATERIAL records followed by the
// texture names they point at, or is null for none; the adjacency three
// face numbers per face (0xFFFFFFFF for none), by shared positions. More
// than 65,535 vertices, or D3DXMESH_32BIT in Options, give 32-bit indices;
// the memory pools are accepted and change nothing. D3DERR_NOTFOUND for a
// missing file, D3DXERR_INVALIDDATA for a malformed one or a count or index
// that does not fit what the file holds, E_OUTOFMEMORY when memory runs out.
HRESULT D3DXLoadMeshFromX(LPCSTR pFilename, DWORD Options, LPDIRECT3DDEVICE8 pDevice, LPD3DXBUFFER* ppAdjacency,
                          LPD3DXBUFFER* ppMaterials, DWORD* pNumMaterials, LPD3DXMESH* ppMesh);
// The same for one Mesh data object (no frame transform applies). Reading
// it walks the object's children, so its GetNextObject is at their end
// afterwards.
HRESULT D3DXLoadMeshFromXof(LPDIRECTXFILEDATA pXofObjMesh, DWORD Options, LPDIRECT3DDEVICE8 pDevice,
                            LPD3DXBUFFER* ppAdjacency, LPD3DXBUFFER* ppMaterials, DWORD* pNumMaterials,
                            LPD3DXMESH* ppMesh);

// Smooth normals: each vertex gets the normalised sum of the (area-
// weighted) normals of the faces that use it. D3DERR_INVALIDCALL for a mesh
// without D3DFVF_NORMAL. The adjacency is not needed and may be null.
HRESULT D3DXComputeNormals(LPD3DXMESH pMesh, const DWORD* pAdjacency);

// Built-in meshes: triangle lists of position and unit normal (D3DFVF_XYZ |
// D3DFVF_NORMAL, 24 bytes a vertex), 16-bit indices, one subset (attribute
// 0), centred on the local origin, front faces clockwise seen from outside.
// The box spans +-width/2, +-height/2, +-depth/2 with flat sides; the sphere
// has its slices around the y axis and its stacks from +y to -y; the teapot
// has its lid up (+y), its spout along +x (reaching x = 1.72), its handle
// along -x (to x = -1.5), a body 1 in radius and a height of 1.575.
// With ppAdjacency the faces across each face's three edges (0xFFFFFFFF for
// none) come back in a new buffer. A null device or out pointer, a size that
// is not positive and finite, fewer than 3 slices or 2 stacks, or more
// vertices than 16-bit indices reach fail with D3DERR_INVALIDCALL (where
// d3d8.h defines it, else E_INVALIDARG) and leave *ppMesh null.
HRESULT D3DXCreateBox(LPDIRECT3DDEVICE8 pDevice, FLOAT width, FLOAT height, FLOAT depth,
                      LPD3DXMESH* ppMesh, LPD3DXBUFFER* ppAdjacency);
HRESULT D3DXCreateSphere(LPDIRECT3DDEVICE8 pDevice, FLOAT radius, UINT slices, UINT stacks,
                         LPD3DXMESH* ppMesh, LPD3DXBUFFER* ppAdjacency);
HRESULT D3DXCreateTeapot(LPDIRECT3DDEVICE8 pDevice, LPD3DXMESH* ppMesh, LPD3DXBUFFER* ppAdjacency);

// ---- textures and shaders from files ------------------------------------------
#define D3DX_DEFAULT ((UINT)-1)
#define D3DX_FILTER_NONE (1 << 0)
#define D3DX_FILTER_POINT (2 << 0)
#define D3DX_FILTER_LINEAR (3 << 0)
#define D3DX_FILTER_TRIANGLE (4 << 0)
#define D3DX_FILTER_BOX (5 << 0)
#define D3DX_FILTER_MIRROR_U (1 << 16)
#define D3DX_FILTER_MIRROR_V (2 << 16)
#define D3DX_FILTER_MIRROR_W (4 << 16)
#define D3DX_FILTER_MIRROR (7 << 16)
#define D3DX_FILTER_DITHER (8 << 16)

#define D3DXERR_INVALIDDATA MAKE_HRESULT(1, 0x876, 2905)

enum D3DXIMAGE_FILEFORMAT {
  D3DXIFF_BMP = 0,
  D3DXIFF_JPG = 1,
  D3DXIFF_TGA = 2,
  D3DXIFF_PNG = 3,
  D3DXIFF_DDS = 4,
  D3DXIFF_PPM = 5,
  D3DXIFF_DIB = 6,
  D3DXIFF_FORCE_DWORD = 0x7fffffff,
};

struct D3DXIMAGE_INFO {
  UINT Width;
  UINT Height;
  UINT Depth;
  UINT MipLevels;
  D3DFORMAT Format;
  D3DRESOURCETYPE ResourceType;
  D3DXIMAGE_FILEFORMAT ImageFileFormat;
};

struct PALETTEENTRY;

// Reads a BMP, TGA, PNG or JPEG file into a new texture: the file's size and
// a full mip chain, in the file's format (A8R8G8B8, or X8R8G8B8 without
// alpha), in the managed pool.
HRESULT D3DXCreateTextureFromFileA(LPDIRECT3DDEVICE8 pDevice, LPCSTR pSrcFile, LPDIRECT3DTEXTURE8* ppTexture);
// The same with every choice given: D3DX_DEFAULT sizes take the file's,
// D3DX_DEFAULT (or 0) levels a full chain; D3DFMT_UNKNOWN the file's format.
// Images are resized and levels made with the filters (box for the
// triangle filter; point, linear and box as named); texels equal to a
// non-zero ColorKey become transparent black.
HRESULT D3DXCreateTextureFromFileExA(LPDIRECT3DDEVICE8 pDevice, LPCSTR pSrcFile, UINT Width, UINT Height,
                                     UINT MipLevels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, DWORD Filter,
                                     DWORD MipFilter, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo,
                                     PALETTEENTRY* pPalette, LPDIRECT3DTEXTURE8* ppTexture);

// Assembles vs.1.0 / vs.1.1 source text into shader tokens for
// IDirect3DDevice8::CreateVertexShader. Errors, one line each, go to
// *ppCompilationErrors when asked for; ppConstants receives no declaration
// (none are written by the source) and is set to null.
HRESULT D3DXAssembleShader(LPCVOID pSrcData, UINT SrcDataLen, DWORD Flags, LPD3DXBUFFER* ppConstants,
                           LPD3DXBUFFER* ppCompiledShader, LPD3DXBUFFER* ppCompilationErrors);
HRESULT D3DXAssembleShaderFromFileA(LPCSTR pSrcFile, DWORD Flags, LPD3DXBUFFER* ppConstants,
                                    LPD3DXBUFFER* ppCompiledShader, LPD3DXBUFFER* ppCompilationErrors);
