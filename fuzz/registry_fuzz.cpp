// The registry file: any text parses without fault, and what was read
// survives a save and a second read unchanged.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "win32/registry_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::win32::RegistryHive first("", true);
  first.Parse(std::string(reinterpret_cast<const char*>(data), size));
  std::string saved = first.Serialize();
  platform::win32::RegistryHive second("", true);
  if (second.Parse(saved) != 0 || second.Serialize() != saved) std::abort();
  return 0;
}
