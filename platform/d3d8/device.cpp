// The device's life: creation, references, the cooperative level, reset,
// presentation, the cursor and the resources it makes.
#include "d3d8/device.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "d3d8/direct3d.h"
#include "d3d8/format.h"
#include "d3d8/hooks.h"
#include "d3d8/window_bridge.h"

namespace platform::d3d8 {

// Only records the parameters and makes the renderer; the buffers come from MakeBuffers, which
// Reset calls. The reference taken on the Direct3D object keeps it alive until the destructor
// gives it back.
Device::Device(Direct3D* d3d, UINT adapter, D3DDEVTYPE type, HWND focus, DWORD behavior,
               const D3DPRESENT_PARAMETERS& params)
    : d3d_(d3d), adapter_(adapter), type_(type), focus_(focus), behavior_(behavior), params_(params) {
  ++LiveObjectCount();
  d3d_->AddRef();
  renderer_ = std::make_unique<raster::Renderer>(type == D3DDEVTYPE_HAL);
}

// The order matters: the renderer finishes its pending draws while their buffers still exist, then
// the bindings go, and the Direct3D object is released only after SetFullScreenMode has been
// called on it.
Device::~Device() {
  // Drop every binding first: objects the application released but the
  // device still held go with them.
  renderer_->Flush();
  recording_.reset();
  blocks_.clear();
  state_.Reset(1, 1, false, false);
  back_buffer_.Set(nullptr);
  depth_.Set(nullptr);
  // Undoes what Reset did for full screen: the window leaves it, and the null mode withdraws the
  // one set for the adapter.
  if (!params_.Windowed) {
    WindowBridge& bridge = TheWindowBridge();
    if (bridge.set_fullscreen) bridge.set_fullscreen(params_.hDeviceWindow, false, 0);
    d3d_->SetFullScreenMode(adapter_, nullptr);
  }
  d3d_->Release();
  --LiveObjectCount();
}

// ---- cooperative level --------------------------------------------------------
void Device::UpdateFocus() {
  WindowBridge& bridge = TheWindowBridge();
  // A windowed device counts as focused whatever window is in front, and so does any device when
  // the bridge cannot tell.
  bool focused = params_.Windowed || bridge.has_focus == nullptr || bridge.has_focus(params_.hDeviceWindow);
  // One call moves at most one step, since the first needs the focus gone and the second needs it
  // back. Losing focus takes kOk to kLost; regaining it leads to kNotReset, not to kOk, so the
  // application still has to call Reset. While forced_loss_ is set the device stays lost even with
  // focus.
  if (cooperation_ == Cooperation::kOk && !focused) cooperation_ = Cooperation::kLost;
  if (cooperation_ == Cooperation::kLost && focused && !forced_loss_) cooperation_ = Cooperation::kNotReset;
}

HRESULT Device::TestCooperativeLevel() {
  // Focus is polled, not notified: a loss is noticed when this, Present or Reset is called. Focus
  // that goes and returns between two such calls leaves no trace.
  UpdateFocus();
  switch (cooperation_) {
    case Cooperation::kOk: return D3D_OK;
    case Cooperation::kLost: return D3DERR_DEVICELOST;
    default: return D3DERR_DEVICENOTRESET;
  }
}

// A fixed 268,435,456 bytes (256 MiB), which does not shrink as textures are made.
UINT Device::GetAvailableTextureMem() { return 256u << 20; }

HRESULT Device::GetDirect3D(IDirect3D8** out) {
  if (!out) return D3DERR_INVALIDCALL;
  // The caller gets a reference of its own and must release it.
  d3d_->AddRef();
  *out = d3d_;
  return D3D_OK;
}

HRESULT Device::GetDeviceCaps(D3DCAPS8* caps) { return d3d_->GetDeviceCaps(adapter_, type_, caps); }

HRESULT Device::GetDisplayMode(D3DDISPLAYMODE* mode) { return d3d_->GetAdapterDisplayMode(adapter_, mode); }

HRESULT Device::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* p) {
  if (!p) return D3DERR_INVALIDCALL;
  *p = {adapter_, type_, focus_, behavior_};
  return D3D_OK;
}

// ---- reset ------------------------------------------------------------------
HRESULT Device::CheckParams(const D3DPRESENT_PARAMETERS& p) const {
  // Expects parameters whose defaults are already filled in. Reset replaces a zero size for
  // windowed devices only, so full screen with a zero size is refused below.
  AdapterConfig* a = d3d_->Adapter(adapter_);
  DeviceTypeConfig* t = d3d_->Type(adapter_, type_);
  if (!a || !t) return D3DERR_INVALIDCALL;
  if (p.BackBufferCount > 1) return D3DERR_INVALIDCALL;
  if (p.BackBufferWidth == 0 || p.BackBufferHeight == 0 || p.BackBufferWidth > 16384 || p.BackBufferHeight > 16384)
    return D3DERR_INVALIDCALL;
  if (p.SwapEffect < D3DSWAPEFFECT_DISCARD || p.SwapEffect > D3DSWAPEFFECT_COPY_VSYNC) return D3DERR_INVALIDCALL;
  if (std::find(t->multisample.begin(), t->multisample.end(), p.MultiSampleType) == t->multisample.end())
    return D3DERR_INVALIDCALL;
  if (p.EnableAutoDepthStencil &&
      std::find(t->depth_formats.begin(), t->depth_formats.end(), p.AutoDepthStencilFormat) == t->depth_formats.end())
    return D3DERR_INVALIDCALL;
  // In a window any size within the limits will do, but the format must suit the desktop's,
  // because the desktop mode stays.
  if (p.Windowed) {
    if (!IsBackBufferFormatFor(a->desktop.Format, p.BackBufferFormat)) return D3DERR_INVALIDCALL;
    if (!(t->caps.Caps2 & D3DCAPS2_CANRENDERWINDOWED)) return D3DERR_INVALIDCALL;
    return D3D_OK;
  }
  // Full screen needs a listed mode of exactly this size: on the headless display 800x600 passes
  // and 1000x700 does not. The mode's format must suit the back buffer and be one the device type
  // accepts.
  for (const D3DDISPLAYMODE& m : a->modes)
    if (m.Width == p.BackBufferWidth && m.Height == p.BackBufferHeight &&
        IsBackBufferFormatFor(m.Format, p.BackBufferFormat) &&
        std::find(t->display_formats.begin(), t->display_formats.end(), m.Format) != t->display_formats.end())
      return D3D_OK;
  return D3DERR_INVALIDCALL;
}

void Device::MakeBuffers() {
  bool lockable = (params_.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0;
  back_buffer_.Set(new Surface(this, SurfaceKind::kBackBuffer, params_.BackBufferFormat, params_.BackBufferWidth,
                               params_.BackBufferHeight, D3DPOOL_DEFAULT, D3DUSAGE_RENDERTARGET, lockable));
  // The depth surface takes the back buffer's size, so the same pixel position is valid in both.
  // Without automatic depth a surface left from before is dropped.
  if (params_.EnableAutoDepthStencil)
    depth_.Set(new Surface(this, SurfaceKind::kDepthStencil, params_.AutoDepthStencilFormat, params_.BackBufferWidth,
                           params_.BackBufferHeight, D3DPOOL_DEFAULT, D3DUSAGE_DEPTHSTENCIL, false));
  else
    depth_.Set(nullptr);
}

// All checks come before params_ or a buffer is touched, so a refused reset keeps the old buffers.
// Bad parameters, a hooked failure or a resource still held leave the device in kNotReset, where
// Present refuses until a later Reset succeeds; a null pointer or a lost device returns without
// that change.
HRESULT Device::Reset(D3DPRESENT_PARAMETERS* pp) {
  if (!pp) return D3DERR_INVALIDCALL;
  UpdateFocus();
  if (cooperation_ == Cooperation::kLost) return D3DERR_DEVICELOST;
  if (HRESULT hr = HookedFailure(Call::kReset); FAILED(hr)) {
    cooperation_ = Cooperation::kNotReset;
    return hr;
  }
  // Everything in the default pool must have been released.
  for (DeviceObject* o : objects_)
    if (o->public_refs() > 0 && o->InDefaultPool()) {
      // An object whose public_refs is zero does not stand in the way, even in the default pool.
      cooperation_ = Cooperation::kNotReset;
      return D3DERR_INVALIDCALL;
    }
  // Defaults are filled into a copy, so the caller's struct stays as it was on failure and
  // receives the completed values on success.
  D3DPRESENT_PARAMETERS p = *pp;
  if (p.hDeviceWindow == nullptr) p.hDeviceWindow = focus_;
  if (p.BackBufferCount == 0) p.BackBufferCount = 1;
  // Each zero side is taken from the window's client area, or from 640x480 when the bridge cannot
  // tell. A client area of 800x0 gives 800x1, since CheckParams refuses a zero side.
  if (p.Windowed && (p.BackBufferWidth == 0 || p.BackBufferHeight == 0)) {
    UINT w = 640, h = 480;
    WindowBridge& bridge = TheWindowBridge();
    if (bridge.client_size) bridge.client_size(p.hDeviceWindow, &w, &h);
    if (p.BackBufferWidth == 0) p.BackBufferWidth = w ? w : 1;
    if (p.BackBufferHeight == 0) p.BackBufferHeight = h ? h : 1;
  }
  if (HRESULT hr = CheckParams(p); FAILED(hr)) {
    cooperation_ = Cooperation::kNotReset;
    return hr;
  }
  // Must be read before params_ is overwritten: the step out of full screen further down depends
  // on the old value.
  bool was_fullscreen = !params_.Windowed;
  // Pending draws still aim at the old buffers and must finish before MakeBuffers replaces them.
  renderer_->Flush();
  params_ = p;
  *pp = p;
  recording_.reset();
  blocks_.clear();
  // A scene left open does not survive the reset, so the next BeginScene succeeds.
  in_scene_ = false;
  MakeBuffers();
  // The state starts afresh with the new size, as the old viewport may not fit the new back
  // buffer.
  state_.Reset(p.BackBufferWidth, p.BackBufferHeight, p.EnableAutoDepthStencil != FALSE,
               (behavior_ & D3DCREATE_SOFTWARE_VERTEXPROCESSING) != 0);

  WindowBridge& bridge = TheWindowBridge();
  AdapterConfig* a = d3d_->Adapter(adapter_);
  if (!p.Windowed) {
    D3DDISPLAYMODE mode{p.BackBufferWidth, p.BackBufferHeight, 0, p.BackBufferFormat};
    // A display mode has no alpha, so the formats with alpha are reported as their X counterparts
    // of the same layout.
    if (p.BackBufferFormat == D3DFMT_A8R8G8B8) mode.Format = D3DFMT_X8R8G8B8;
    if (p.BackBufferFormat == D3DFMT_A1R5G5B5) mode.Format = D3DFMT_X1R5G5B5;
    d3d_->SetFullScreenMode(adapter_, &mode);
    if (bridge.set_fullscreen) bridge.set_fullscreen(p.hDeviceWindow, true, a ? a->display : 0);
  } else if (was_fullscreen) {
    // Reached only on the way from full screen to a window; going from windowed to windowed leaves
    // the display and the bridge alone.
    d3d_->SetFullScreenMode(adapter_, nullptr);
    if (bridge.set_fullscreen) bridge.set_fullscreen(p.hDeviceWindow, false, a ? a->display : 0);
  }
  cooperation_ = Cooperation::kOk;
  return D3D_OK;
}

// ---- presentation -------------------------------------------------------------
HRESULT Device::Present(const RECT* src, const RECT*, HWND override, const void*) {
  UpdateFocus();
  // A device that merely waits for its Reset gets the same answer as a lost one;
  // TestCooperativeLevel tells the two apart.
  if (cooperation_ != Cooperation::kOk) return D3DERR_DEVICELOST;
  // The back buffer is read directly below, so all draws queued for it have to be finished.
  renderer_->Flush();
  Image& bb = back_buffer_.get()->image();
  UINT x0 = 0, y0 = 0, w = bb.width, h = bb.height;
  // The rectangle crops without scaling, and the frame passed on has its size. Right and bottom
  // are exclusive, so they may equal the back buffer's width and height; an empty or reversed
  // rectangle is refused.
  if (src) {
    if (src->left < 0 || src->top < 0 || src->right > (LONG)bb.width || src->bottom > (LONG)bb.height ||
        src->left >= src->right || src->top >= src->bottom)
      return D3DERR_INVALIDCALL;
    x0 = (UINT)src->left;
    y0 = (UINT)src->top;
    w = (UINT)(src->right - src->left);
    h = (UINT)(src->bottom - src->top);
  }
  // The window takes X8R8G8B8 with the cursor on top. A 32-bit back buffer
  // without a cursor is shown as it stands; anything else is made into a
  // frame in a buffer of the device's own.
  const uint32_t* pixels;
  UINT pitch;
  if ((bb.format == D3DFMT_X8R8G8B8 || bb.format == D3DFMT_A8R8G8B8) && !cursor_shown_) {
    pixels = reinterpret_cast<const uint32_t*>(bb.Row(y0)) + x0;
    // The image's pitch is in bytes, while the frame is addressed in pixels of four bytes.
    pitch = bb.pitch / 4;
  } else {
    frame_.resize((size_t)w * h);
    UINT bpp = BytesPerPixel(bb.format);
    // The offset into a row counts bytes of the source format: with R5G6B5, a rectangle starting
    // at x = 10 skips 20 bytes. ReadRow writes the rows into frame_ without gaps, hence the pitch
    // of w below.
    for (UINT y = 0; y < h; ++y) ReadRow(bb.format, bb.Row(y0 + y) + x0 * bpp, frame_.data() + (size_t)y * w, w);
    if (cursor_shown_) CompositeCursor(frame_, w, h);
    pixels = frame_.data();
    pitch = w;
  }
  // The hook sees the finished frame, cursor included, whether or not a window takes it.
  if (const Hooks& hooks = TheHooks(); hooks.presented) hooks.presented(pixels, w, h, pitch);
  WindowBridge& bridge = TheWindowBridge();
  HWND window = override ? override : params_.hDeviceWindow;
  FrameRows rows{};
  // The preferred way writes straight into memory the bridge lends and then asks for it to be
  // shown. When the bridge lends none for this window, present gets the pixels instead, with its
  // pitch in bytes. With neither way the frame goes nowhere and the call still succeeds.
  if (bridge.frame_rows && bridge.show_frame && bridge.frame_rows(window, w, h, &rows)) {
    CopyFrame(pixels, pitch, w, h, rows);
    bridge.show_frame(window);
  } else if (bridge.present) {
    bridge.present(window, pixels, w, h, pitch * 4);
  }
  return D3D_OK;
}

namespace {

// Copies a row past the caches: the frame is read next by the window system
// (another process), not by this one, and ordinary stores would first fetch
// every line they write.
void StreamRow(uint32_t* dst, const uint32_t* src, UINT n) {
  UINT x = 0;
  // The streaming store needs a destination aligned to 16 bytes, so single pixels come first. With
  // 11 pixels and an address ending in 8, two go singly, eight in two groups of four, and the last
  // one singly.
  while (x < n && (reinterpret_cast<uintptr_t>(dst + x) & 15)) {
    dst[x] = src[x];
    ++x;
  }
  for (; x + 4 <= n; x += 4)
    _mm_stream_si128(reinterpret_cast<__m128i*>(dst + x), _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x)));
  for (; x < n; ++x) dst[x] = src[x];
}

}  // namespace

// The two pitches count pixels and may differ, so the copy goes row by row and leaves any padding
// in the target untouched.
void Device::CopyFrame(const uint32_t* pixels, UINT pitch, UINT w, UINT h, const FrameRows& rows) const {
  for (UINT y = 0; y < h; ++y) StreamRow(rows.rows + (size_t)y * rows.pitch, pixels + (size_t)y * pitch, w);
  // Streaming stores are weakly ordered; the fence completes them before show_frame hands the
  // image on.
  _mm_sfence();
}

HRESULT Device::GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE, IDirect3DSurface8** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  // CheckParams allows no more than one back buffer, so index 0 is the only one there is.
  if (index != 0 || !back_buffer_) return D3DERR_INVALIDCALL;
  back_buffer_.get()->AddRef();
  *out = back_buffer_.get();
  return D3D_OK;
}

// The render target is the back buffer itself, so the caller gets the same surface and a reference
// to it.
HRESULT Device::GetRenderTarget(IDirect3DSurface8** out) { return GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, out); }

HRESULT Device::GetDepthStencilSurface(IDirect3DSurface8** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  // Without EnableAutoDepthStencil there is no depth surface, which is reported as not found and
  // not as a bad call.
  if (!depth_) return D3DERR_NOTFOUND;
  depth_.get()->AddRef();
  *out = depth_.get();
  return D3D_OK;
}

// ---- cursor -----------------------------------------------------------------
HRESULT Device::SetCursorProperties(UINT hot_x, UINT hot_y, IDirect3DSurface8* bitmap) {
  if (!bitmap) return D3DERR_INVALIDCALL;
  auto* s = static_cast<Surface*>(bitmap);
  // A surface made by another device is refused, even if its format and size would do.
  if (s->device() != this) return D3DERR_INVALIDCALL;
  const Image& img = s->image();
  // The hot spot must lie inside the bitmap, and only A8R8G8B8 is taken because CompositeCursor
  // blends by the alpha in the top byte.
  if (img.format != D3DFMT_A8R8G8B8 || hot_x >= img.width || hot_y >= img.height || img.width > 256 ||
      img.height > 256)
    return D3DERR_INVALIDCALL;
  cursor_w_ = img.width;
  cursor_h_ = img.height;
  hot_x_ = hot_x;
  hot_y_ = hot_y;
  // The pixels are copied, so the application may change or release the bitmap afterwards. Setting
  // a bitmap does not show it; that is up to ShowCursor.
  const uint32_t* texels = img.Argb();
  cursor_.assign(texels, texels + (size_t)img.width * img.height);
  return D3D_OK;
}

void Device::SetCursorPosition(int x, int y, DWORD) {
  cursor_x_ = x;
  cursor_y_ = y;
}

BOOL Device::ShowCursor(BOOL show) {
  BOOL was = cursor_shown_ ? TRUE : FALSE;
  // Takes effect at the next Present, which from then on builds a frame of its own to blend the
  // cursor into. The caller gets the previous setting back.
  cursor_shown_ = show != FALSE;
  return was;
}

void Device::CompositeCursor(std::vector<uint32_t>& frame, UINT w, UINT h) const {
  // Puts the hot spot on the cursor position. The sums are signed because the corner may lie
  // outside the frame: position 5 with hot spot 8 gives left = -3, and the first three columns are
  // skipped.
  int left = cursor_x_ - (int)hot_x_, top = cursor_y_ - (int)hot_y_;
  for (UINT cy = 0; cy < cursor_h_; ++cy) {
    int y = top + (int)cy;
    if (y < 0 || y >= (int)h) continue;
    for (UINT cx = 0; cx < cursor_w_; ++cx) {
      int x = left + (int)cx;
      if (x < 0 || x >= (int)w) continue;
      uint32_t c = cursor_[(size_t)cy * cursor_w_ + cx];
      uint32_t a = c >> 24;
      if (a == 0) continue;
      uint32_t& d = frame[(size_t)y * w + (UINT)x];
      uint32_t out = 0xFF000000u;
      for (int sh = 0; sh < 24; sh += 8) {
        uint32_t s = (c >> sh) & 0xFF, t = (d >> sh) & 0xFF;
        // Adding 127 rounds the division by 255 to nearest. With s = 200, t = 100 and a = 128 the
        // sum is 38427, which gives 150; a = 255 gives exactly s.
        out |= ((s * a + t * (255 - a) + 127) / 255) << sh;
      }
      d = out;
    }
  }
}

// ---- resources ----------------------------------------------------------------
HRESULT Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DTexture8** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  // The hook is asked after *out is cleared, so a failure it injects leaves the caller with null,
  // like any other failure.
  if (HRESULT hr = HookedFailure(Call::kCreateTexture); FAILED(hr)) return hr;
  D3DCAPS8 caps;
  GetDeviceCaps(&caps);
  // The limits come from the adapter table, so replacing the table changes what is accepted here.
  if (width == 0 || height == 0 || width > caps.MaxTextureWidth || height > caps.MaxTextureHeight)
    return D3DERR_INVALIDCALL;
  if (!IsTextureFormat(format) || pool == D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
  // Textures cannot be drawn into: both usages are turned down here, whatever the format.
  if (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) return D3DERR_INVALIDCALL;
  *out = new Texture(this, width, height, levels, usage, format, pool);
  return D3D_OK;
}

HRESULT Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer8** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (HRESULT hr = HookedFailure(Call::kCreateVertexBuffer); FAILED(hr)) return hr;
  // From 1 byte up to and including 256 MiB (268,435,456 bytes).
  if (length == 0 || length > (256u << 20) || pool == D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
  *out = new VertexBuffer(this, length, {D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, usage, pool, length, fvf});
  return D3D_OK;
}

HRESULT Device::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DIndexBuffer8** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (HRESULT hr = HookedFailure(Call::kCreateIndexBuffer); FAILED(hr)) return hr;
  if (length == 0 || length > (256u << 20) || pool == D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
  // Indices are read as 16-bit or 32-bit numbers, so no other format makes sense for the buffer.
  if (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32) return D3DERR_INVALIDCALL;
  *out = new IndexBuffer(this, length, {format, D3DRTYPE_INDEXBUFFER, usage, pool, length});
  return D3D_OK;
}

HRESULT Device::CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (HRESULT hr = HookedFailure(Call::kCreateImageSurface); FAILED(hr)) return hr;
  // The limit is the one CheckParams sets for back buffers, not the texture limit in the caps. The
  // surface lives in system memory, outside the default pool that Reset wants released.
  if (width == 0 || height == 0 || width > 16384 || height > 16384 || !IsTextureFormat(format))
    return D3DERR_INVALIDCALL;
  *out = new Surface(this, SurfaceKind::kImage, format, width, height, D3DPOOL_SYSTEMMEM, 0, true);
  return D3D_OK;
}

HRESULT Device::CopyRects(IDirect3DSurface8* src_if, const RECT* rects, UINT count, IDirect3DSurface8* dst_if,
                          const POINT* points) {
  if (!src_if || !dst_if) return D3DERR_INVALIDCALL;
  // Pending draws may still write to either surface, so they finish before any pixel is copied.
  renderer_->Flush();
  Image& src = static_cast<Surface*>(src_if)->image();
  Image& dst = static_cast<Surface*>(dst_if)->image();
  // Rows are copied as bytes without conversion, which works only between equal formats.
  if (src.format != dst.format || src.bits.empty() || dst.bits.empty() || src.locked || dst.locked)
    return D3DERR_INVALIDCALL;
  RECT whole{0, 0, (LONG)src.width, (LONG)src.height};
  // Either a zero count or null rectangles means the whole source once; a given points array still
  // places it by its first entry.
  if (count == 0 || !rects) {
    rects = &whole;
    count = 1;
  }
  UINT bpp = BytesPerPixel(src.format);
  for (UINT i = 0; i < count; ++i) {
    const RECT& r = rects[i];
    // In 64 bits: the rectangle's and the point's coordinates may be any LONG.
    int64_t dx = points ? points[i].x : r.left, dy = points ? points[i].y : r.top;
    int64_t w = (int64_t)r.right - r.left, h = (int64_t)r.bottom - r.top;
    // The rectangle must fit both surfaces, as nothing is clipped: 100 pixels at x = 600 into a
    // surface 640 wide would end at 700 and are refused.
    if (r.left < 0 || r.top < 0 || w <= 0 || h <= 0 || r.right > (int64_t)src.width || r.bottom > (int64_t)src.height ||
        dx < 0 || dy < 0 || dx + w > (int64_t)dst.width || dy + h > (int64_t)dst.height)
      return D3DERR_INVALIDCALL;
    // memmove, because source and destination may be the same surface and the two ranges of a row
    // may then overlap.
    for (int64_t y = 0; y < h; ++y)
      std::memmove(dst.Row((UINT)(dy + y)) + (UINT)dx * bpp, src.Row((UINT)(r.top + y)) + (UINT)r.left * bpp,
                   (size_t)w * bpp);
  }
  dst.Touch();
  return D3D_OK;
}

// ---- scenes -----------------------------------------------------------------
HRESULT Device::BeginScene() {
  // Scenes do not nest: a second BeginScene fails until EndScene has closed the first.
  if (in_scene_) return D3DERR_INVALIDCALL;
  in_scene_ = true;
  return D3D_OK;
}

HRESULT Device::EndScene() {
  if (!in_scene_) return D3DERR_INVALIDCALL;
  in_scene_ = false;
  return D3D_OK;
}

HRESULT Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
  if (count > 0 && !rects) return D3DERR_INVALIDCALL;
  if ((flags & D3DCLEAR_ZBUFFER) && !depth_) return D3DERR_INVALIDCALL;
  // A zero stencil_mask marks a depth surface whose format has no stencil bits.
  if ((flags & D3DCLEAR_STENCIL) && !(depth_ && depth_.get()->image().stencil_mask)) return D3DERR_INVALIDCALL;
  // Wrong arguments are reported even on a lost device, but a valid clear then succeeds without
  // touching a pixel.
  if (cooperation_ != Cooperation::kOk) return D3D_OK;
  raster::Target t;
  Image& bb = back_buffer_.get()->image();
  t.color = bb.bits.data();
  t.pitch = bb.pitch;
  t.format = bb.format;
  t.width = bb.width;
  t.height = bb.height;
  t.depth = depth_ ? depth_.get()->image().depth.data() : nullptr;
  if (depth_ && depth_.get()->image().stencil_mask) {
    t.stencil = depth_.get()->image().stencil.data();
    t.stencil_bits = depth_.get()->image().stencil_mask;
  }
  const D3DVIEWPORT8& vp = state_.viewport;
  // The viewport bounds the clear and is itself cut to the back buffer: X = 600 with Width = 100
  // on a width of 640 ends at 640.
  raster::Rect scissor{(int)vp.X, (int)vp.Y, (int)std::min<DWORD>(vp.X + vp.Width, bb.width),
                       (int)std::min<DWORD>(vp.Y + vp.Height, bb.height)};
  // The depth value is brought into 0 to 1, and the stencil value loses the bits the format cannot
  // hold: with a mask of 0x0F, 0x1F becomes 0x0F.
  renderer_->Clear(t, scissor, rects, count, (flags & D3DCLEAR_TARGET) != 0, color, (flags & D3DCLEAR_ZBUFFER) != 0,
                   std::clamp(z, 0.0f, 1.0f), (flags & D3DCLEAR_STENCIL) != 0, (uint8_t)(stencil & t.stencil_bits));
  return D3D_OK;
}

}  // namespace platform::d3d8
