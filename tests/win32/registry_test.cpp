#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/win32.h"
#include "testing/testing.h"
#include "win32/registry_store.h"

namespace {

const char kKey[] = "Software\\AppShell Apps\\Vantrell";

std::string ReadFile(const std::string& path) {
  std::ifstream f(path);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

HKEY OpenGameKey() {
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  return key;
}

LSTATUS WriteDword(HKEY key, const char* name, DWORD v) {
  return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4);
}

LSTATUS ReadDword(HKEY key, const char* name, DWORD* v) {
  DWORD size = 4;
  return RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(v), &size);
}

// Runs `body` in a child process (its own copy of the registry in memory)
// and returns its exit code.
template <typename F>
int InChild(F body) {
  pid_t pid = fork();
  if (pid == 0) {
    platform::win32::ResetRegistry();
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = platform::testing::UseTemporaryRegistry();
    platform::testing::CaptureDebugOutput();
    platform::testing::ClearDebugOutput();
  }
  void TearDown() override { platform::testing::StopCapturingDebugOutput(); }
  std::string folder_;
};

TEST_F(Registry, ValuesPersistAcrossProcesses) {
  int wrote = InChild([] {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr))
      return 1;
    DWORD w = 640, h = 480;
    if (RegSetValueExA(key, "Width", 0, REG_DWORD, reinterpret_cast<BYTE*>(&w), 4)) return 2;
    if (RegSetValueExA(key, "Height", 0, REG_DWORD, reinterpret_cast<BYTE*>(&h), 4)) return 3;
    const char text[] = "a \"quoted\"\\ line\nand more \xe9";
    if (RegSetValueExA(key, "Text", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text)) return 4;
    return RegCloseKey(key) == ERROR_SUCCESS ? 0 : 5;
  });
  ASSERT_EQ(wrote, 0);
  platform::win32::ResetRegistry();
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\appshell apps\\VANTRELL", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  DWORD w = 0, h = 0;
  EXPECT_EQ(ReadDword(key, "width", &w), ERROR_SUCCESS);
  EXPECT_EQ(ReadDword(key, "Height", &h), ERROR_SUCCESS);
  EXPECT_EQ(w, 640u);
  EXPECT_EQ(h, 480u);
  char text[64] = {};
  DWORD size = sizeof text, type = 0;
  ASSERT_EQ(RegQueryValueExA(key, "Text", nullptr, &type, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_STREQ(text, "a \"quoted\"\\ line\nand more \xe9");
  DWORD readonly = 1;
  EXPECT_EQ(RegSetValueExA(key, "Width", 0, REG_DWORD, reinterpret_cast<BYTE*>(&readonly), 4),
            ERROR_ACCESS_DENIED);
  RegCloseKey(key);
  // The file is plain text.
  std::string file = ReadFile(folder_ + "/registry");
  EXPECT_NE(file.find("[Software\\AppShell Apps\\Vantrell]"), std::string::npos);
  EXPECT_NE(file.find("\"Width\"=dword:00000280"), std::string::npos);
  // And a second child sees what this process writes.
  key = OpenGameKey();
  ASSERT_EQ(WriteDword(key, "Width", 800), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(InChild([] {
              HKEY k = nullptr;
              DWORD w = 0;
              RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &k);
              return k && ReadDword(k, "Width", &w) == ERROR_SUCCESS && w == 800 ? 0 : 1;
            }),
            0);
}

TEST_F(Registry, QueriesFailForMissingValuesAndSmallBuffers) {
  HKEY key = OpenGameKey();
  DWORD v = 7;
  EXPECT_EQ(ReadDword(key, "Width", &v), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(v, 7u);
  const char text[] = "longer than four";
  ASSERT_EQ(RegSetValueExA(key, "Width", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text),
            ERROR_SUCCESS);
  DWORD size = 4;
  EXPECT_EQ(RegQueryValueExA(key, "Width", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size),
            ERROR_MORE_DATA);
  EXPECT_EQ(size, sizeof text);
  EXPECT_EQ(v, 7u) << "nothing written";
  EXPECT_NE(platform::testing::DebugOutput().find("RegQueryValueExA"), std::string::npos);
  // A short value reads as the bytes stored and says how many.
  WORD two = 5;
  ASSERT_EQ(RegSetValueExA(key, "Short", 0, REG_BINARY, reinterpret_cast<BYTE*>(&two), 2), ERROR_SUCCESS);
  size = 4;
  EXPECT_EQ(RegQueryValueExA(key, "Short", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 2u);
  // Values whose size does not fit their type are refused.
  EXPECT_EQ(RegSetValueExA(key, "Bad", 0, REG_DWORD, reinterpret_cast<BYTE*>(&two), 2), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegSetValueExA(key, "Bad", 0, 99, reinterpret_cast<BYTE*>(&two), 2), ERROR_INVALID_PARAMETER);
  RegCloseKey(key);
  EXPECT_EQ(RegQueryValueExA(key, "Width", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
  // The machine hive is read-only and holds no SDK key by default.
  HKEY sdk = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Graphics SDK", 0, KEY_READ, &sdk), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Graphics SDK", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &sdk, nullptr),
            ERROR_ACCESS_DENIED);
}

TEST_F(Registry, MachineHiveIsReadFromItsFile) {
  std::ofstream(folder_ + "/machine-registry")
      << "VANTRELL REGISTRY 1\n[Software\\Graphics SDK]\n\"SDK Samples Path\"=sz:\"/opt/sdk\"\n";
  platform::win32::ResetRegistry();
  HKEY sdk = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Graphics SDK", 0, KEY_READ, &sdk), ERROR_SUCCESS);
  char path[260];
  DWORD size = sizeof path;
  ASSERT_EQ(RegQueryValueExA(sdk, "SDK Samples Path", nullptr, nullptr, reinterpret_cast<BYTE*>(path), &size),
            ERROR_SUCCESS);
  EXPECT_STREQ(path, "/opt/sdk");
  EXPECT_EQ(RegSetValueExA(sdk, "X", 0, REG_SZ, reinterpret_cast<const BYTE*>("y"), 2), ERROR_ACCESS_DENIED);
  RegCloseKey(sdk);
}

TEST_F(Registry, AnInterruptedWriteLeavesTheOldFile) {
  HKEY key = OpenGameKey();
  ASSERT_EQ(WriteDword(key, "Width", 500), ERROR_SUCCESS);
  std::string before = ReadFile(folder_ + "/registry");
  platform::win32::InterruptNextRegistryWrite();
  EXPECT_EQ(WriteDword(key, "Width", 999), ERROR_CANTWRITE);
  EXPECT_EQ(ReadFile(folder_ + "/registry"), before);
  DWORD v = 0;
  EXPECT_EQ(ReadDword(key, "Width", &v), ERROR_SUCCESS);
  EXPECT_EQ(v, 500u) << "memory keeps what the file holds";
  RegCloseKey(key);
  // A later run reads the old value, not the half-written temporary file.
  platform::win32::ResetRegistry();
  key = OpenGameKey();
  EXPECT_EQ(ReadDword(key, "Width", &v), ERROR_SUCCESS);
  EXPECT_EQ(v, 500u);
  ASSERT_EQ(WriteDword(key, "Width", 600), ERROR_SUCCESS);
  RegCloseKey(key);
}

TEST_F(Registry, ADamagedFileIsKeptAsideAndItsReadableValuesStay) {
  std::string damaged =
      "VANTRELL REGISTRY 1\n[Software\\AppShell Apps\\Vantrell]\n\"Width\"=dword:00000280\n"
      "\"Height\"=dword:zz\ngarbage line\n\"Name\"=sz:\"ok\"\n";
  std::ofstream(folder_ + "/registry") << damaged;
  platform::win32::ResetRegistry();
  HKEY key = OpenGameKey();
  DWORD v = 0;
  EXPECT_EQ(ReadDword(key, "Width", &v), ERROR_SUCCESS);
  EXPECT_EQ(v, 640u);
  EXPECT_EQ(ReadDword(key, "Height", &v), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(ReadFile(folder_ + "/registry.damaged"), damaged) << "kept as it was";
  EXPECT_NE(platform::testing::DebugOutput().find("damaged"), std::string::npos);
  ASSERT_EQ(WriteDword(key, "Height", 480), ERROR_SUCCESS);
  RegCloseKey(key);
  std::string now = ReadFile(folder_ + "/registry");
  EXPECT_NE(now.find("\"Width\"=dword:00000280"), std::string::npos);
  EXPECT_NE(now.find("\"Name\"=sz:\"ok\""), std::string::npos);
  // A second damaged file does not overwrite the first one kept.
  std::ofstream(folder_ + "/registry") << "\x01\x02 binary junk";
  platform::win32::ResetRegistry();
  key = OpenGameKey();
  RegCloseKey(key);
  EXPECT_EQ(ReadFile(folder_ + "/registry.damaged"), damaged);
  EXPECT_TRUE(std::filesystem::exists(folder_ + "/registry.damaged-1"));
}

TEST(RegistryFormat, EveryValueRoundTrips) {
  platform::win32::RegistryHive a("/nonexistent", true);
  platform::win32::RegKey& k = a.keys()["software\\x"];
  k.path = "Software\\X";
  for (const platform::win32::RegValue& v : std::vector<platform::win32::RegValue>{
           {"D", REG_DWORD, {1, 2, 3, 4}},
           {"S", REG_SZ, {'a', '"', '\\', '\n', 0x7f, 0}},
           {"Nul", REG_SZ, {'a', 0, 'b', 0}},
           {"B \"odd\" name", REG_BINARY, {}},
           {"Q", REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 8}}})
    k.values[platform::win32::LowerCase(v.name)] = v;
  platform::win32::RegistryHive b("/nonexistent", true);
  EXPECT_EQ(b.Parse(a.Serialize()), 0);
  ASSERT_EQ(b.keys().count("software\\x"), 1u);
  const auto& got = b.keys()["software\\x"].values;
  ASSERT_EQ(got.size(), k.values.size());
  for (const auto& [name, v] : k.values) {
    ASSERT_EQ(got.count(name), 1u) << name;
    EXPECT_EQ(got.at(name).name, v.name);
    EXPECT_EQ(got.at(name).type, v.type);
    EXPECT_EQ(got.at(name).data, v.data);
  }
}

}  // namespace
