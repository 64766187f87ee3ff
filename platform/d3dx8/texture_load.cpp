// Textures from image files: the file's pixels resized to the texture asked
// for, converted to its format, with a chain of smaller levels.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "backend/image_file.h"
#include "d3d8/format.h"
#include "d3d8/hooks.h"
#include "platform/d3dx8.h"

namespace {

// Each row is width values with no padding, so texel (x, y) is argb[y * width + x]; the resizers
// and the level loop below rely on that.
struct Pixels {
  UINT width = 0, height = 0;
  std::vector<uint32_t> argb;
};

inline uint32_t Channel(uint32_t c, int shift) { return (c >> shift) & 0xFF; }

// Point sampling: the source texel under each target texel's centre.
Pixels ResizePoint(const Pixels& src, UINT w, UINT h) {
  Pixels out{w, h, std::vector<uint32_t>((size_t)w * h)};
  for (UINT y = 0; y < h; ++y) {
    // The centre of target row y lies at (y + 0.5) * src.height / h; both sides are doubled to
    // stay in integers. Going from 4 rows to 2 picks rows 1 and 3. The result stays below
    // src.height, and 64 bits keep the product from overflowing.
    UINT sy = (UINT)(((uint64_t)y * 2 + 1) * src.height / (2 * (uint64_t)h));
    for (UINT x = 0; x < w; ++x) {
      UINT sx = (UINT)(((uint64_t)x * 2 + 1) * src.width / (2 * (uint64_t)w));
      out.argb[(size_t)y * w + x] = src.argb[(size_t)sy * src.width + sx];
    }
  }
  return out;
}

// Box filter: each target texel is the area-weighted mean of the source
// texels it covers (bilinear when magnifying, so edges stay smooth).
Pixels ResizeBox(const Pixels& src, UINT w, UINT h) {
  Pixels out{w, h, std::vector<uint32_t>((size_t)w * h)};
  // Source texels per target texel on each axis: above 1 shrinks, below 1 magnifies.
  double sx = (double)src.width / w, sy = (double)src.height / h;
  for (UINT y = 0; y < h; ++y)
    for (UINT x = 0; x < w; ++x) {
      double acc[4] = {0, 0, 0, 0}, total = 0;
      // Bilinear runs only when neither axis shrinks. A resize that shrinks one axis and stretches
      // the other takes the area path, where a footprint may be narrower than one texel.
      if (sx <= 1.0 && sy <= 1.0) {
        // Magnifying: bilinear between the four nearest source texels.
        double fx = (x + 0.5) * sx - 0.5, fy = (y + 0.5) * sy - 0.5;
        // floor and not a plain cast, because the position is negative at the near edge. From 2
        // texels to 4, x = 0 gives fx = -0.25, so x0 = -1 and ax = 0.75.
        int x0 = (int)std::floor(fx), y0 = (int)std::floor(fy);
        double ax = fx - x0, ay = fy - y0;
        for (int j = 0; j < 2; ++j)
          for (int i = 0; i < 2; ++i) {
            // Neighbours outside the image repeat the edge texel. In the case above both -1 and 0
            // become texel 0, which thus gets the full weight.
            int cx = std::clamp(x0 + i, 0, (int)src.width - 1), cy = std::clamp(y0 + j, 0, (int)src.height - 1);
            double wgt = (i ? ax : 1 - ax) * (j ? ay : 1 - ay);
            uint32_t c = src.argb[(size_t)cy * src.width + (UINT)cx];
            for (int k = 0; k < 4; ++k) acc[k] += wgt * Channel(c, 24 - 8 * k);
            total += wgt;
          }
      } else {
        // The target texel's footprint in source coordinates. From 3 texels to 2, x = 0 covers 0
        // to 1.5: texel 0 weighs 1 and texel 1 weighs 0.5.
        double x0 = x * sx, x1 = (x + 1) * sx, y0 = y * sy, y1 = (y + 1) * sy;
        // The bound by src.height stops a y1 that rounding pushed past the image from reading one
        // row too many; the columns are bounded likewise.
        for (UINT cy = (UINT)y0; cy < std::min<double>(y1, src.height); ++cy) {
          // The overlap of source row cy with the footprint, 1 for a row wholly inside and a
          // fraction at the ends.
          double wy = std::min<double>(y1, cy + 1) - std::max<double>(y0, cy);
          for (UINT cx = (UINT)x0; cx < std::min<double>(x1, src.width); ++cx) {
            double wgt = wy * (std::min<double>(x1, cx + 1) - std::max<double>(x0, cx));
            uint32_t c = src.argb[(size_t)cy * src.width + cx];
            for (int k = 0; k < 4; ++k) acc[k] += wgt * Channel(c, 24 - 8 * k);
            total += wgt;
          }
        }
      }
      uint32_t v = 0;
      // Dividing by the summed weights makes a mean, and 0.5 rounds it to nearest: equal parts of
      // 0 and 255 give 128. Channel k goes back to the bits it was read from, k = 0 being the top
      // byte.
      for (int k = 0; k < 4; ++k) v |= (uint32_t)std::clamp(acc[k] / total + 0.5, 0.0, 255.0) << (24 - 8 * k);
      out.argb[(size_t)y * w + x] = v;
    }
  return out;
}

Pixels Resize(const Pixels& src, UINT w, UINT h, DWORD filter) {
  // An image already of the right size is copied unchanged, whatever the filter.
  if (src.width == w && src.height == h) return src;
  // Only the low 16 bits choose the filter; flags above them are ignored here.
  DWORD kind = filter == D3DX_DEFAULT ? D3DX_FILTER_BOX : (filter & 0xFFFF);
  if (kind == D3DX_FILTER_NONE) {
    // No filtering: the image's top-left corner, black outside it.
    Pixels out{w, h, std::vector<uint32_t>((size_t)w * h, 0)};
    // Only the overlap of the two sizes is copied, 4 bytes a texel; the rest keeps the zeros it
    // was filled with.
    for (UINT y = 0; y < std::min(h, src.height); ++y)
      std::memcpy(&out.argb[(size_t)y * w], &src.argb[(size_t)y * src.width], std::min(w, src.width) * 4u);
    return out;
  }
  if (kind == D3DX_FILTER_POINT) return ResizePoint(src, w, h);
  return ResizeBox(src, w, h);  // linear, triangle and box
}

// The kind the file's bytes showed; a BMP named .dib is reported as one.
D3DXIMAGE_FILEFORMAT FileFormat(platform::backend::ImageKind kind, const std::string& path) {
  switch (kind) {
    case platform::backend::ImageKind::kJpeg: return D3DXIFF_JPG;
    case platform::backend::ImageKind::kTga: return D3DXIFF_TGA;
    case platform::backend::ImageKind::kPng: return D3DXIFF_PNG;
    case platform::backend::ImageKind::kBmp: break;
  }
  // Without a dot find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is compared
  // as the extension.
  std::string ext = path.substr(path.find_last_of('.') + 1);
  for (char& c : ext) c = (char)std::tolower((unsigned char)c);
  return ext == "dib" ? D3DXIFF_DIB : D3DXIFF_BMP;
}

}  // namespace

HRESULT D3DXCreateTextureFromFileExA(LPDIRECT3DDEVICE8 device, LPCSTR file, UINT width, UINT height, UINT levels,
                                     DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD mip_filter,
                                     D3DCOLOR color_key, D3DXIMAGE_INFO* info, PALETTEENTRY*,
                                     LPDIRECT3DTEXTURE8* out) {
  // Cleared before the arguments are checked, so a failed call leaves a null texture behind.
  if (out) *out = nullptr;
  if (!device || !file || !out) return D3DERR_INVALIDCALL;
  using platform::d3d8::Call;
  if (HRESULT hr = platform::d3d8::HookedFailure(Call::kD3DXCreateTextureFromFileEx); FAILED(hr)) return hr;
  std::string path(file);
  std::replace(path.begin(), path.end(), '\\', '/');
  // An image with more pixels than the device's largest texture is refused
  // before it is decoded.
  D3DCAPS8 caps{};
  // The caps serve three times: for the pixel limit, for clamping the size and for deciding
  // whether a mip chain is possible.
  device->GetDeviceCaps(&caps);
  platform::backend::ImageLimits limits;
  // The limit is on the product, not on each side. With a 4096 x 4096 maximum an 8192 x 2048 image
  // is accepted, and a default width is then clamped to 4096 below.
  if (caps.MaxTextureWidth && caps.MaxTextureHeight)
    limits.max_pixels = (uint64_t)caps.MaxTextureWidth * caps.MaxTextureHeight;
  platform::backend::ImageFile img;
  switch (platform::backend::LoadImageFile(path, limits, &img)) {
    case platform::backend::ImageFileError::kCannotOpen: return D3DERR_NOTFOUND;
    case platform::backend::ImageFileError::kBadData: return D3DXERR_INVALIDDATA;
    case platform::backend::ImageFileError::kTooLarge: return D3DERR_OUTOFVIDEOMEMORY;
    case platform::backend::ImageFileError::kNone: break;
  }
  // This describes the file for the caller's info only; the texture's own format is chosen
  // separately below.
  D3DFORMAT file_format = img.has_alpha ? D3DFMT_A8R8G8B8 : (img.channels == 3 ? D3DFMT_R8G8B8 : D3DFMT_X8R8G8B8);
  // Filled before the size is clamped and the texture made, so it gives the file's own dimensions
  // and is set even if CreateTexture fails.
  if (info) {
    *info = {(UINT)img.width, (UINT)img.height, 1, 1, file_format, D3DRTYPE_TEXTURE, FileFormat(img.kind, path)};
  }
  if (width == 0 || width == D3DX_DEFAULT) width = (UINT)img.width;
  if (height == 0 || height == D3DX_DEFAULT) height = (UINT)img.height;
  if (caps.MaxTextureWidth) width = std::min<UINT>(width, caps.MaxTextureWidth);
  if (caps.MaxTextureHeight) height = std::min<UINT>(height, caps.MaxTextureHeight);
  if (format == D3DFMT_UNKNOWN) format = img.has_alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
  // CreateTexture takes 0 levels as the full chain down to 1 x 1.
  if (levels == D3DX_DEFAULT) levels = 0;
  if (!(caps.TextureCaps & D3DPTEXTURECAPS_MIPMAP)) levels = 1;

  IDirect3DTexture8* tex = nullptr;
  // From here this function holds the texture, and *out is set only at the end, so a failure in
  // between has to release it.
  HRESULT hr = device->CreateTexture(width, height, levels, usage, format, pool, &tex);
  if (FAILED(hr)) return hr;

  Pixels level{(UINT)img.width, (UINT)img.height, std::move(img.argb)};
  // A key of 0 means no colour key. The comparison covers all 32 bits, alpha included, so the key
  // must carry the texel's alpha. It runs before the resize, while the colours are still exact and
  // before filtering can blend the key into its neighbours.
  if (color_key != 0)
    for (uint32_t& c : level.argb)
      if (c == color_key) c = 0;
  level = Resize(level, width, height, filter);
  // The texture is asked for its level count because levels may be 0 here.
  for (DWORD i = 0; i < tex->GetLevelCount(); ++i) {
    D3DSURFACE_DESC d;
    tex->GetLevelDesc(i, &d);
    // Each smaller level is made from the one just written, not from the image: 8 x 8 gives 4 x 4,
    // which gives 2 x 2.
    if (i > 0) level = Resize(level, d.Width, d.Height, mip_filter == D3DX_DEFAULT ? D3DX_FILTER_BOX : mip_filter);
    D3DLOCKED_RECT lr;
    if (FAILED(tex->LockRect(i, &lr, nullptr, 0))) {
      tex->Release();
      return D3DERR_INVALIDCALL;
    }
    // Source rows are packed at d.Width texels, while target rows lie lr.Pitch bytes apart, which
    // may be more than a row's data.
    for (UINT y = 0; y < d.Height; ++y)
      platform::d3d8::WriteRow(d.Format, &level.argb[(size_t)y * d.Width], static_cast<uint8_t*>(lr.pBits) + (size_t)y * lr.Pitch,
                     d.Width);
    tex->UnlockRect(i);
  }
  *out = tex;
  return D3D_OK;
}

HRESULT D3DXCreateTextureFromFileA(LPDIRECT3DDEVICE8 device, LPCSTR file, LPDIRECT3DTEXTURE8* out) {
  // The defaults resolve to the file's size, a full mip chain, a format chosen by the file's
  // alpha, box filtering and no colour key.
  return D3DXCreateTextureFromFileExA(device, file, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                                      D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, out);
}
