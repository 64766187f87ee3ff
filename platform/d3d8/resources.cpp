/*
 * Implements reference handling, description and locking for the objects a device hands out.
 * Surfaces and textures share the same image helpers: a lock first flushes the device's queued
 * drawing, then marks the image locked and returns a pointer into its pixels, and an unlock clears
 * the mark. A texture owns one image and one surface per level, and that surface works on the
 * texture's image, so both routes to a level see one lock state. Buffers hold plain bytes and
 * count their locks instead.
 */
#include "d3d8/resources.h"

#include "d3d8/device.h"
#include "d3d8/format.h"

namespace platform::d3d8 {
namespace {

HRESULT GiveDevice(Device* device, IDirect3DDevice8** out) {
  if (!out) return D3DERR_INVALIDCALL;
  // The reference is taken for the caller, who must release the device when finished with it.
  device->AddRef();
  *out = device;
  return D3D_OK;
}

HRESULT LockImage(Image& image, D3DLOCKED_RECT* out, const RECT* rect) {
  if (!out) return D3DERR_INVALIDCALL;
  // One lock at a time per image: a second fails until the first is undone, and an image with no
  // pixels can't be locked.
  if (image.locked || image.bits.empty()) return D3DERR_INVALIDCALL;
  UINT x = 0, y = 0;
  if (rect) {
    // Right and bottom are exclusive, so they may equal the width and height. Empty and inverted
    // rectangles are refused.
    if (rect->left < 0 || rect->top < 0 || rect->right > (LONG)image.width || rect->bottom > (LONG)image.height ||
        rect->left >= rect->right || rect->top >= rect->bottom)
      return D3DERR_INVALIDCALL;
    x = (UINT)rect->left;
    y = (UINT)rect->top;
  }
  image.locked = true;
  out->Pitch = (INT)image.pitch;
  // With 4 bytes per pixel, a rectangle starting at x 3, y 2 yields the start of row 2 plus 12
  // bytes.
  out->pBits = image.Row(y) + x * BytesPerPixel(image.format);
  return D3D_OK;
}

HRESULT UnlockImage(Image& image) {
  if (!image.locked) return D3DERR_INVALIDCALL;
  image.locked = false;
  // Reached only after a matching lock, once the caller has finished writing.
  image.Touch();
  return D3D_OK;
}

void Describe(const Image& image, D3DRESOURCETYPE type, DWORD usage, D3DPOOL pool, D3DSURFACE_DESC* d) {
  d->Format = image.format;
  d->Type = type;
  d->Usage = usage;
  d->Pool = pool;
  d->Size = image.SizeInBytes();
  d->MultiSampleType = D3DMULTISAMPLE_NONE;
  d->Width = image.width;
  d->Height = image.height;
}

}  // namespace

// ---- surfaces ---------------------------------------------------------------
Surface::Surface(Device* device, SurfaceKind kind, D3DFORMAT format, UINT width, UINT height, D3DPOOL pool,
                 DWORD usage, bool lockable)
    : DeviceChild(device, kind == SurfaceKind::kImage),
      kind_(kind),
      image_(&own_),
      pool_(pool),
      usage_(usage),
      lockable_(lockable) {
  own_.Init(format, width, height);
}

// Copies pool and usage from the texture, which must therefore have set both before it creates its
// level surfaces.
Surface::Surface(Texture* texture, Image* level)
    : DeviceChild(texture->device(), false),
      kind_(SurfaceKind::kTextureLevel),
      texture_(texture),
      image_(level),
      pool_(texture->pool()),
      usage_(texture->usage()),
      lockable_(true) {}

ULONG Surface::AddRef() { return texture_ ? texture_->AddRef() : AddRefPublic(); }
ULONG Surface::Release() { return texture_ ? texture_->Release() : ReleasePublic(); }

HRESULT Surface::GetDevice(IDirect3DDevice8** out) { return GiveDevice(device(), out); }

HRESULT Surface::GetDesc(D3DSURFACE_DESC* d) {
  if (!d) return D3DERR_INVALIDCALL;
  Describe(*image_, D3DRTYPE_SURFACE, usage_, pool_, d);
  return D3D_OK;
}

HRESULT Surface::LockRect(D3DLOCKED_RECT* out, const RECT* rect, DWORD) {
  if (!lockable_) return D3DERR_INVALIDCALL;
  // Comes before the image is exposed, so that queued drawing doesn't run while the caller edits
  // the pixels.
  device()->Flush();
  return LockImage(*image_, out, rect);
}

HRESULT Surface::UnlockRect() { return UnlockImage(*image_); }

// ---- textures ---------------------------------------------------------------
UINT Texture::FullChain(UINT width, UINT height) {
  UINT n = 1;
  // A side that reaches 1 stays there while the other keeps halving: 8x2, 4x1, 2x1, 1x1 gives 4
  // levels.
  while (width > 1 || height > 1) {
    width = width > 1 ? width / 2 : 1;
    height = height > 1 ? height / 2 : 1;
    ++n;
  }
  return n;
}

Texture::Texture(Device* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                 D3DPOOL pool)
    : DeviceChild(device, true), usage_(usage), pool_(pool) {
  UINT full = FullChain(width, height);
  // Zero asks for the full chain, and a larger request is cut to it: 9 levels for an 8x2 texture
  // become 4.
  if (levels == 0 || levels > full) levels = full;
  for (UINT i = 0; i < levels; ++i) {
    auto img = std::make_unique<Image>();
    img->Init(format, width, height);
    levels_.push_back(std::move(img));
    // The surface keeps a raw pointer to the image. Each image is allocated separately, so the
    // pointer survives growth of the vector.
    surfaces_.push_back(std::make_unique<Surface>(this, levels_.back().get()));
    width = width > 1 ? width / 2 : 1;
    height = height > 1 ? height / 2 : 1;
  }
}

// Drawing still queued may read the levels.
Texture::~Texture() { device()->Flush(); }

HRESULT Texture::GetDevice(IDirect3DDevice8** out) { return GiveDevice(device(), out); }

HRESULT Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC* d) {
  if (!d || level >= levels_.size()) return D3DERR_INVALIDCALL;
  Describe(*levels_[level], D3DRTYPE_SURFACE, usage_, pool_, d);
  return D3D_OK;
}

HRESULT Texture::GetSurfaceLevel(UINT level, IDirect3DSurface8** out) {
  if (!out || level >= levels_.size()) return D3DERR_INVALIDCALL;
  // The reference goes to the texture because the level surface forwards its own counting there.
  // The caller's Release on the surface balances it.
  AddRef();
  *out = surfaces_[level].get();
  return D3D_OK;
}

HRESULT Texture::LockRect(UINT level, D3DLOCKED_RECT* out, const RECT* rect, DWORD) {
  if (level >= levels_.size()) return D3DERR_INVALIDCALL;
  device()->Flush();
  return LockImage(*levels_[level], out, rect);
}

HRESULT Texture::UnlockRect(UINT level) {
  if (level >= levels_.size()) return D3DERR_INVALIDCALL;
  return UnlockImage(*levels_[level]);
}

// ---- buffers ----------------------------------------------------------------
template <class I, class Desc>
HRESULT Buffer<I, Desc>::GetDevice(IDirect3DDevice8** out) {
  return GiveDevice(this->device(), out);
}

template <class I, class Desc>
HRESULT Buffer<I, Desc>::Lock(UINT offset, UINT size, BYTE** out, DWORD) {
  if (!out) return D3DERR_INVALIDCALL;
  // Zero offset with zero size means the whole buffer.
  if (size == 0 && offset == 0) size = (UINT)data_.size();
  // Comparing with the remaining bytes avoids a sum that could wrap. For 100 bytes, offset 60 and
  // size 50 fail because only 40 remain.
  if (offset > data_.size() || size > data_.size() - offset) return D3DERR_INVALIDCALL;
  ++lock_count_;
  *out = data_.data() + offset;
  return D3D_OK;
}

template <class I, class Desc>
HRESULT Buffer<I, Desc>::Unlock() {
  if (lock_count_ == 0) return D3DERR_INVALIDCALL;
  --lock_count_;
  return D3D_OK;
}

// The member templates are defined here, so both buffer types must be instantiated here for other
// sources to link.
template class Buffer<IDirect3DVertexBuffer8, D3DVERTEXBUFFER_DESC>;
template class Buffer<IDirect3DIndexBuffer8, D3DINDEXBUFFER_DESC>;

}  // namespace platform::d3d8
