// A block of bytes behind ID3DXBuffer: what D3DXCreateBuffer returns and what
// the mesh functions hand back adjacency and other side data in.
#pragma once

#include <atomic>
#include <vector>

#include "platform/d3dx8.h"

namespace platform {

class Buffer final : public ID3DXBuffer {
 public:
  // Zero-filled, holding one reference.
  explicit Buffer(DWORD numBytes);

  HRESULT QueryInterface(REFIID riid, void** ppvObject) override;
  ULONG AddRef() override;
  ULONG Release() override;

  LPVOID GetBufferPointer() override;
  DWORD GetBufferSize() override;

 private:
  ~Buffer() override = default;

  std::atomic<ULONG> m_refs{1};
  std::vector<BYTE> m_bytes;
};

}  // namespace platform
