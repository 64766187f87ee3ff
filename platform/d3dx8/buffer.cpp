#include "d3dx8/buffer.h"

#include <new>

namespace platform {

Buffer::Buffer(DWORD numBytes) : m_bytes(numBytes, 0) {}

LPVOID Buffer::GetBufferPointer() { return m_bytes.empty() ? nullptr : m_bytes.data(); }

DWORD Buffer::GetBufferSize() { return static_cast<DWORD>(m_bytes.size()); }

}  // namespace platform

HRESULT D3DXCreateBuffer(DWORD numBytes, LPD3DXBUFFER* ppBuffer) {
  if (ppBuffer == nullptr) return E_INVALIDARG;
  *ppBuffer = nullptr;
  try {
    *ppBuffer = new platform::Buffer(numBytes);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}
