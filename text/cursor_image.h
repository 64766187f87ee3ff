// A Windows cursor turned into the cursor a full-screen Direct3D device
// draws itself.
#pragma once

#include "platform/d3d8.h"
#include "platform/win32.h"

// Copies the cursor's picture into a 32-bit image surface (opaque where the
// cursor's mask is clear, transparent elsewhere), marks its top-left corner
// with a small grey sign when asked to, and hands the surface and the
// cursor's hot spot to the device. S_OK when the device has taken the cursor;
// otherwise a failure result and the device's cursor stays as it was. Keeps
// nothing: the device holds its own copy of the image.
HRESULT CopyCursorToDevice(IDirect3DDevice8* pDevice, HCURSOR hCursor, BOOL bAddMark);
