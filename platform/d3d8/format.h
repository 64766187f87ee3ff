// Pixel formats: sizes, what each may be used for, and conversion of one
// pixel to and from 32-bit A8R8G8B8.
#pragma once

#include <cstdint>

#include "platform/d3d8.h"

namespace platform::d3d8 {

// Bytes per pixel, or 0 for a format the device does not store.
UINT BytesPerPixel(D3DFORMAT format);

bool IsTextureFormat(D3DFORMAT format);
bool IsRenderTargetFormat(D3DFORMAT format);
bool IsDepthFormat(D3DFORMAT format);
bool IsDisplayFormat(D3DFORMAT format);
// True when a back buffer of format back may be shown on a display of format display.
bool IsBackBufferFormatFor(D3DFORMAT display, D3DFORMAT back);
bool HasAlpha(D3DFORMAT format);

// One pixel at p in the given format, as A8R8G8B8. Formats without alpha read
// as opaque.
uint32_t ReadPixel(D3DFORMAT format, const uint8_t* p);
void WritePixel(D3DFORMAT format, uint32_t argb, uint8_t* p);

// A whole row of width pixels.
void ReadRow(D3DFORMAT format, const uint8_t* src, uint32_t* dst, UINT width);
void WriteRow(D3DFORMAT format, const uint32_t* src, uint8_t* dst, UINT width);

}  // namespace platform::d3d8
