#include "d3dx8/buffer.h"

#include <new>

namespace platform {

Buffer::Buffer(DWORD numBytes) : m_bytes(numBytes, 0) {}

HRESULT Buffer::QueryInterface(REFIID riid, void** ppvObject) {
  if (ppvObject == nullptr) return E_POINTER;
  if (riid == IID_IUnknown) {
    *ppvObject = static_cast<IUnknown*>(this);
    AddRef();
    return S_OK;
  }
  *ppvObject = nullptr;
  return E_NOINTERFACE;
}

ULONG Buffer::AddRef() { return ++m_refs; }

ULONG Buffer::Release() {
  ULONG left = --m_refs;
  if (left == 0) delete this;
  return left;
}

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
