#include "shell/cursor_image.h"

// Defined by the Direct3D utilities; a weak reference, resolved when the
// program links them.
HRESULT CopyCursorToDevice(IDirect3DDevice8* pDevice, HCURSOR hCursor, BOOL bAddMark)
    __attribute__((weak));

void CopyClassCursorToDevice(IDirect3DDevice8* device, HCURSOR cursor) {
  if (&CopyCursorToDevice != nullptr) CopyCursorToDevice(device, cursor, TRUE);
}
