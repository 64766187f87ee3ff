// A block of bytes behind ID3DXBuffer: what D3DXCreateBuffer returns and what
// the mesh functions hand back adjacency and other side data in.
#pragma once

#include <vector>

#include "com/com_object.h"
#include "platform/d3dx8.h"

namespace platform::d3dx8 {

class Buffer final : public com::Object<ID3DXBuffer> {
 public:
  // Zero-filled, holding one reference.
  explicit Buffer(DWORD numBytes);

  LPVOID GetBufferPointer() override;
  DWORD GetBufferSize() override;

 private:
  ~Buffer() override = default;

  std::vector<BYTE> bytes_;
};

}  // namespace platform::d3dx8
