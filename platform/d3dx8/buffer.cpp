/*
 * Backs ID3DXBuffer with a zeroed byte vector sized once at construction, and reports a failed
 * allocation to the caller as an error code.
 */
#include "d3dx8/buffer.h"

#include <new>

namespace platform::d3dx8 {

Buffer::Buffer(DWORD numBytes) : bytes_(numBytes, 0) {}

// A zero-length buffer gives null.
LPVOID Buffer::GetBufferPointer() { return bytes_.empty() ? nullptr : bytes_.data(); }

DWORD Buffer::GetBufferSize() { return static_cast<DWORD>(bytes_.size()); }

}  // namespace platform::d3dx8

HRESULT D3DXCreateBuffer(DWORD numBytes, LPD3DXBUFFER* ppBuffer) {
  if (ppBuffer == nullptr) return E_INVALIDARG;
  *ppBuffer = nullptr;
  try {
    *ppBuffer = new platform::d3dx8::Buffer(numBytes);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}
