// The full-screen cursor option's one call into the Direct3D utilities: the
// window class cursor copied into the device's own cursor.
#pragma once

#include "platform/d3d8.h"

// Calls CopyCursorToDevice(device, cursor, TRUE) from the Direct3D utilities
// and ignores its result (the shell shows the device cursor either way).
void CopyClassCursorToDevice(IDirect3DDevice8* device, HCURSOR cursor);
