// The full-screen cursor option's one call into the Direct3D utilities: the
// window class cursor copied into the device's own cursor.
#pragma once

#include "platform/d3d8.h"

// Calls CopyCursorToDevice(device, cursor, TRUE) from the Direct3D utilities
// when the program is linked with them, and does nothing otherwise (the
// utilities sit above the shell, so the shell does not link them itself).
void CopyClassCursorToDevice(IDirect3DDevice8* device, HCURSOR cursor);
