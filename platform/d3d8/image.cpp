/*
 * Allocates an image's storage to suit its format and decodes colour texels lazily, on the first
 * Argb call after Init or Touch.
 */
#include "d3d8/image.h"

#include "d3d8/format.h"

namespace platform::d3d8 {

void Image::Init(D3DFORMAT f, UINT w, UINT h) {
  format = f;
  width = w;
  height = h;
  if (IsDepthFormat(f)) {
    pitch = w * 4;
    depth.assign((size_t)w * h, 1.0f);
    stencil_mask = f == D3DFMT_D24S8 ? 0xFF : f == D3DFMT_D24X4S4 ? 0x0F : f == D3DFMT_D15S1 ? 0x01 : 0;
    stencil.assign(stencil_mask ? (size_t)w * h : 0, 0);
    bits.clear();
  } else {
    // Rows are padded to four bytes: three R5G6B5 pixels take 6 bytes, so the pitch is 8.
    pitch = (w * BytesPerPixel(f) + 3u) & ~3u;
    bits.assign((size_t)pitch * h, 0);
  }
  argb_valid_ = false;
}

UINT Image::SizeInBytes() const { return pitch * height; }

const uint32_t* Image::Argb() const {
  if (!argb_valid_) {
    argb_.resize((size_t)width * height);
    for (UINT y = 0; y < height; ++y) ReadRow(format, Row(y), argb_.data() + (size_t)y * width, width);
    argb_valid_ = true;
  }
  return argb_.data();
}

}  // namespace platform::d3d8
