// Replays every input kept for one fuzz target (its seeds and every input
// that once made it fail) through the target's own entry function, so the
// normal and the sanitizer builds catch a parser that breaks again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));

namespace {

std::vector<std::filesystem::path> Inputs() {
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(VANTRELL_FUZZ_CORPUS))
    if (e.is_regular_file()) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

class Replay : public ::testing::TestWithParam<std::filesystem::path> {
 protected:
  static void SetUpTestSuite() {
    if (LLVMFuzzerInitialize) {
      int argc = 0;
      char** argv = nullptr;
      LLVMFuzzerInitialize(&argc, &argv);
    }
  }
};

TEST(ReplayCorpus, IsNotEmpty) { EXPECT_FALSE(Inputs().empty()) << VANTRELL_FUZZ_CORPUS; }

TEST_P(Replay, InputIsHandled) {
  std::ifstream f(GetParam(), std::ios::binary);
  ASSERT_TRUE(f) << GetParam();
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // An empty vector's data() may be null; libFuzzer always passes a pointer.
  static const uint8_t kNothing = 0;
  EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.empty() ? &kNothing : bytes.data(), bytes.size()), 0);
}

std::string TestName(const ::testing::TestParamInfo<std::filesystem::path>& info) {
  std::string name = info.param.filename().string();
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Corpus, Replay, ::testing::ValuesIn(Inputs()), TestName);

}  // namespace
