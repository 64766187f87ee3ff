// The objects a device makes: surfaces, textures, vertex and index buffers.
#pragma once

#include <memory>
#include <vector>

#include "d3d8/device_object.h"
#include "d3d8/image.h"

namespace platform::d3d8 {

class Texture;

// What a surface is for; decides whether it may be locked.
enum class SurfaceKind { kImage, kBackBuffer, kDepthStencil, kTextureLevel };

class Surface final : public DeviceChild<IDirect3DSurface8> {
 public:
  // A surface with its own pixels.
  Surface(Device* device, SurfaceKind kind, D3DFORMAT format, UINT width, UINT height, D3DPOOL pool,
          DWORD usage, bool lockable);
  // A level of a texture: its references are the texture's.
  Surface(Texture* texture, Image* level);

  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetDevice(IDirect3DDevice8** ppDevice) override;
  HRESULT GetDesc(D3DSURFACE_DESC* pDesc) override;
  HRESULT LockRect(D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) override;
  HRESULT UnlockRect() override;

  Image& image() { return *image_; }
  SurfaceKind kind() const { return kind_; }
  bool InDefaultPool() const override {
    return kind_ == SurfaceKind::kBackBuffer || kind_ == SurfaceKind::kDepthStencil;
  }

 private:
  SurfaceKind kind_;
  Texture* texture_ = nullptr;
  Image own_;
  Image* image_;
  D3DPOOL pool_;
  DWORD usage_;
  bool lockable_;
};

class Texture final : public DeviceChild<IDirect3DTexture8> {
 public:
  Texture(Device* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool);
  ~Texture() override;

  HRESULT GetDevice(IDirect3DDevice8** ppDevice) override;
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
  DWORD GetLevelCount() override { return (DWORD)levels_.size(); }
  HRESULT GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) override;
  HRESULT GetSurfaceLevel(UINT Level, IDirect3DSurface8** ppSurfaceLevel) override;
  HRESULT LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) override;
  HRESULT UnlockRect(UINT Level) override;

  const Image& level(UINT i) const { return *levels_[i]; }
  UINT level_count() const { return (UINT)levels_.size(); }
  D3DPOOL pool() const { return pool_; }
  DWORD usage() const { return usage_; }
  bool InDefaultPool() const override { return pool_ == D3DPOOL_DEFAULT; }

  // The number of levels a full chain down to 1x1 has.
  static UINT FullChain(UINT width, UINT height);

 private:
  std::vector<std::unique_ptr<Image>> levels_;
  std::vector<std::unique_ptr<Surface>> surfaces_;
  DWORD usage_;
  D3DPOOL pool_;
};

// A vertex or index buffer: bytes with a description, locked over a range.
// Locks nest; drawing reads the bytes as they stand.
template <class I, class Desc>
class Buffer : public DeviceChild<I> {
 public:
  Buffer(Device* device, UINT length, const Desc& desc) : DeviceChild<I>(device, true), data_(length, 0), desc_(desc) {}
  HRESULT GetDevice(IDirect3DDevice8** ppDevice) override;
  D3DRESOURCETYPE GetType() override { return desc_.Type; }
  HRESULT Lock(UINT OffsetToLock, UINT SizeToLock, BYTE** ppbData, DWORD Flags) override;
  HRESULT Unlock() override;
  HRESULT GetDesc(Desc* pDesc) override {
    if (!pDesc) return D3DERR_INVALIDCALL;
    *pDesc = desc_;
    return D3D_OK;
  }

  const std::vector<uint8_t>& data() const { return data_; }
  const Desc& desc() const { return desc_; }
  bool InDefaultPool() const override { return desc_.Pool == D3DPOOL_DEFAULT; }

 private:
  std::vector<uint8_t> data_;
  Desc desc_;
  UINT lock_count_ = 0;
};

class VertexBuffer final : public Buffer<IDirect3DVertexBuffer8, D3DVERTEXBUFFER_DESC> {
 public:
  using Buffer::Buffer;
};
class IndexBuffer final : public Buffer<IDirect3DIndexBuffer8, D3DINDEXBUFFER_DESC> {
 public:
  using Buffer::Buffer;
  D3DFORMAT format() const { return desc().Format; }
};

}  // namespace platform::d3d8
