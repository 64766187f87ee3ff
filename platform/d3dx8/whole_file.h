// Whole files read for the D3DX loaders.
#pragma once

#include <string>

#include "platform/d3dx8.h"

namespace platform::d3dx8 {

// Reads the file (a '\' in the name counts as '/'): D3D_OK,
// D3DERR_NOTFOUND when it cannot be opened, D3DXERR_INVALIDDATA when it is
// longer than limit bytes.
HRESULT ReadWholeFile(LPCSTR name, size_t limit, std::string* out);

}  // namespace platform::d3dx8
