/*
 * Loads a file byte for byte into a string, comparing its size with the limit only once all of it
 * is in *out.
 */
#include "d3dx8/whole_file.h"

#include <fstream>
#include <sstream>

namespace platform::d3dx8 {

HRESULT ReadWholeFile(LPCSTR name, size_t limit, std::string* out) {
  std::string path(name);
  for (char& c : path)
    if (c == '\\') c = '/';
  std::ifstream in(path, std::ios::binary);
  if (!in) return D3DERR_NOTFOUND;
  std::stringstream ss;
  ss << in.rdbuf();
  *out = ss.str();
  return out->size() > limit ? D3DXERR_INVALIDDATA : D3D_OK;
}

}  // namespace platform::d3dx8
