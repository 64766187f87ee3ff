// The vertex-shader assembler: any text gives either tokens that end in the
// end token or a failure with its error text, never an exception or a fault.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/d3dx8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LPD3DXBUFFER code = nullptr, errors = nullptr;
  HRESULT hr = D3DXAssembleShader(data, static_cast<UINT>(size), 0, nullptr, &code, &errors);
  if (SUCCEEDED(hr)) {
    if (!code || errors) std::abort();
    DWORD bytes = code->GetBufferSize();
    DWORD last = 0;
    if (bytes < 8 || bytes % 4) std::abort();
    std::memcpy(&last, static_cast<const uint8_t*>(code->GetBufferPointer()) + bytes - 4, 4);
    if (last != D3DVS_END()) std::abort();
    code->Release();
  } else {
    if (code || !errors) std::abort();
    const char* text = static_cast<const char*>(errors->GetBufferPointer());
    if (errors->GetBufferSize() == 0 || text[errors->GetBufferSize() - 1] != '\0') std::abort();
    errors->Release();
  }
  return 0;
}
