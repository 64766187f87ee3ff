/*
 * Forwards the window class cursor to the Direct3D utilities' copy routine.
 */
#include "shell/cursor_image.h"

#include "text/cursor_image.h"

void CopyClassCursorToDevice(IDirect3DDevice8* device, HCURSOR cursor) { CopyCursorToDevice(device, cursor, TRUE); }
