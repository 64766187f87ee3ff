// Reading a generated .x file of about 20 MB (one large mesh with normals
// and texture coordinates) in text and in binary: the parse alone (the
// enumeration made from memory) and D3DXLoadMeshFromX of the file. Bytes
// per second are the file's bytes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/d3dx8.h"
#include "d3d8/null_device.h"
#include "x_encodings.h"

namespace {

// A grid of side x side vertices, each with a normal and texture
// coordinates, as two triangles per cell.
std::string GridFile(int side) {
  std::string s = "xof 0302txt 0032\nMesh Grid {\n" + std::to_string(side * side) + ";\n";
  char line[128];
  auto coord = [&](int i) { return (i % 1000) * 0.001234f + 0.5f; };
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      std::snprintf(line, sizeof line, "%.6f;%.6f;%.6f;,\n", coord(x * 7), coord(y * 3), coord(x + y));
      s += line;
    }
  s[s.size() - 2] = ';';
  // The faces, once for the positions and once for the normals.
  auto append_faces = [&] {
    s += std::to_string(2 * (side - 1) * (side - 1)) + ";\n";
    for (int y = 0; y + 1 < side; ++y)
      for (int x = 0; x + 1 < side; ++x) {
        int a = y * side + x, b = a + 1, c = a + side, d = c + 1;
        std::snprintf(line, sizeof line, "3;%d,%d,%d;,\n3;%d,%d,%d;,\n", a, c, b, b, c, d);
        s += line;
      }
    s[s.size() - 2] = ';';
  };
  append_faces();
  s += "MeshNormals {\n" + std::to_string(side * side) + ";\n";
  for (int i = 0; i < side * side; ++i) {
    std::snprintf(line, sizeof line, "%.6f;%.6f;%.6f;,\n", 0.0f, 1.0f, coord(i) - 0.5f);
    s += line;
  }
  s[s.size() - 2] = ';';
  append_faces();
  s += "}\nMeshTextureCoords {\n" + std::to_string(side * side) + ";\n";
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      std::snprintf(line, sizeof line, "%.6f;%.6f;,\n", x / float(side), y / float(side));
      s += line;
    }
  s[s.size() - 2] = ';';
  s += "}\n}\n";
  return s;
}

const std::string& File(bool binary) {
  static const std::string text = GridFile(360);
  static const std::string bin = x_test::Encode(text, x_test::Encoding::kBinary32);
  return binary ? bin : text;
}

void BM_Parse(benchmark::State& state) {
  const std::string& bytes = File(state.range(0) != 0);
  IDirectXFile* file = nullptr;
  DirectXFileCreate(&file);
  file->RegisterTemplates(const_cast<char*>(D3DRM_XTEMPLATES), D3DRM_XTEMPLATE_BYTES);
  for (auto _ : state) {
    DXFILELOADMEMORY memory = {const_cast<char*>(bytes.data()), static_cast<DWORD>(bytes.size())};
    IDirectXFileEnumObject* objects = nullptr;
    if (file->CreateEnumObject(&memory, DXFILELOAD_FROMMEMORY, &objects) != DXFILE_OK) state.SkipWithError("parse");
    if (objects) objects->Release();
  }
  file->Release();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
  state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
}
BENCHMARK(BM_Parse)->Arg(0)->Arg(1)->ArgName("binary")->Unit(benchmark::kMillisecond);

void BM_LoadMeshFromX(benchmark::State& state) {
  const std::string& bytes = File(state.range(0) != 0);
  std::string path = "/tmp/vantrell_model_bench_" + std::to_string(getpid()) + ".x";
  std::ofstream(path, std::ios::binary) << bytes;
  platform::d3d8::NullDevice device;
  for (auto _ : state) {
    ID3DXMesh* mesh = nullptr;
    if (D3DXLoadMeshFromX(path.c_str(), D3DXMESH_SYSTEMMEM, &device, nullptr, nullptr, nullptr, &mesh) != D3D_OK)
      state.SkipWithError("load");
    if (mesh) {
      state.counters["vertices"] = mesh->GetNumVertices();
      mesh->Release();
    }
  }
  std::remove(path.c_str());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
  state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
}
BENCHMARK(BM_LoadMeshFromX)->Arg(0)->Arg(1)->ArgName("binary")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
