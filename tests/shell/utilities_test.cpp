// The media search, the registry values, the string conversions, debug
// output and GUID text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "shell/debug_output.h"
#include "shell/guid_text.h"
#include "shell/media_search.h"
#include "shell/reg_values.h"
#include "shell/string_convert.h"
#include "testing/testing.h"

namespace fs = std::filesystem;

namespace {

// A scratch folder that is also the current directory and the registry's
// home while a test runs.
class ScratchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/shell-utilities-XXXXXX";
    dir_ = mkdtemp(pattern);
    old_ = fs::current_path();
    fs::current_path(dir_);
    setenv("VANTRELL_CONFIG_DIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  void Touch(const fs::path& p) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
  }
  fs::path dir_, old_;
};

using MediaSearchTest = ScratchTest;

TEST_F(MediaSearchTest, CandidatesInOrder) {
  Touch(dir_ / "media" / "a.bmp");
  Touch(dir_ / "b.bmp");
  char dst[kMediaPathCapacity];

  // By its own path: the full path.
  EXPECT_EQ(S_OK, FindMediaFile(dst, "media/a.bmp"));
  EXPECT_EQ((dir_ / "media" / "a.bmp").string(), dst);
  // By bare name in the current directory, asked for under another folder.
  EXPECT_EQ(S_OK, FindMediaFile(dst, "elsewhere/b.bmp"));
  EXPECT_STREQ("b.bmp", dst);
  // Nowhere (no SDK media folder is registered): the name comes back.
  EXPECT_STREQ("", GetMediaSearchPath());
  EXPECT_EQ(E_FAIL, FindMediaFile(dst, "missing.bmp"));
  EXPECT_STREQ("missing.bmp", dst);
}

TEST_F(MediaSearchTest, TheRegisteredMediaFolder) {
  // The machine hive is read-only; it is written here as a file made from a
  // user hive with the same key, in a fresh registry folder each time.
  auto registerFolder = [&](const std::string& folder) {
    const fs::path registry = platform::testing::UseTemporaryRegistry();
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Graphics SDK", 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &key, nullptr));
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, "SDK Samples Path", 0, REG_SZ,
                                            reinterpret_cast<const BYTE*>(folder.c_str()),
                                            static_cast<DWORD>(folder.size() + 1)));
    RegCloseKey(key);
    fs::copy_file(registry / "registry", registry / "machine-registry", fs::copy_options::overwrite_existing);
  };
  const std::string sdk = (dir_ / "sdk").string();
  registerFolder(sdk);
  EXPECT_EQ(sdk + "\\Media\\", GetMediaSearchPath());
  EXPECT_EQ(sdk + "\\Media\\", GetMediaSearchPath());  // read afresh: no doubled suffix

  Touch(dir_ / "sdk" / "Media" / "only.bmp");
  char dst[kMediaPathCapacity];
  EXPECT_EQ(S_OK, FindMediaFile(dst, "elsewhere/only.bmp"));
  EXPECT_EQ(sdk + "\\Media\\only.bmp", dst);

  // A folder that leaves no room for the suffix counts as none.
  registerFolder(std::string(255, 'f'));
  EXPECT_STREQ("", GetMediaSearchPath());
}

TEST_F(MediaSearchTest, BadArgumentsAndBounds) {
  char dst[kMediaPathCapacity];
  std::strcpy(dst, "untouched");
  EXPECT_EQ(E_INVALIDARG, FindMediaFile(nullptr, "a"));
  EXPECT_EQ(E_INVALIDARG, FindMediaFile(dst, nullptr));
  EXPECT_STREQ("untouched", dst);

  // A full path of 1024 characters or more: E_FAIL, nothing written.
  const std::string huge(1100, 'n');
  EXPECT_EQ(E_FAIL, FindMediaFile(dst, huge.c_str()));
  EXPECT_STREQ("untouched", dst);

  // A name ending in a separator has no file part: only the full path is
  // tried.
  EXPECT_EQ(E_FAIL, FindMediaFile(dst, "nothere/"));
  EXPECT_STREQ("nothere/", dst);

  // A file whose full path does not fit the destination is found by its
  // bare name (the current directory) only.
  const std::string deep = std::string(150, 'd') + "/" + std::string(150, 'e');
  Touch(dir_ / deep / "c.bmp");
  Touch(dir_ / "c.bmp");
  EXPECT_EQ(S_OK, FindMediaFile(dst, (deep + "/c.bmp").c_str()));
  EXPECT_STREQ("c.bmp", dst);
  // And not at all when there is no such bare file: the name is cut to fit.
  fs::remove(dir_ / "c.bmp");
  EXPECT_EQ(E_FAIL, FindMediaFile(dst, (deep + "/c.bmp").c_str()));
  EXPECT_EQ(kMediaPathCapacity - 1, std::strlen(dst));
}

class RegistryTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\AppShell Apps\\Test", 0,
                                             nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr));
  }
  void TearDown() override {
    RegCloseKey(key_);
    ScratchTest::TearDown();
  }
  void Set(const char* name, DWORD type, const void* data, DWORD size) {
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key_, name, 0, type, static_cast<const BYTE*>(data), size));
  }
  HKEY key_ = nullptr;
};

TEST_F(RegistryTest, IntReadsTakeExactlyFourBytes) {
  const DWORD four = 640;
  const WORD two = 7;
  Set("Dword", REG_DWORD, &four, 4);
  Set("Binary4", REG_BINARY, &four, 4);    // type not examined
  Set("Short", REG_BINARY, &two, 2);       // too short: default
  Set("Text", REG_SZ, "12345678", 9);      // too long: default
  Set("Text3", REG_SZ, "abc", 4);          // 4 bytes of any type count
  struct Case {
    const char* name;
    DWORD expected;
  } cases[] = {{"Dword", 640}, {"Binary4", 640}, {"Short", 99}, {"Text", 99},
               {"Text3", 0x00636261}, {"Missing", 99}};
  for (const Case& c : cases) {
    DWORD value = 0xDEADBEEF;
    EXPECT_EQ(S_OK, ReadIntRegValue(key_, c.name, &value, 99));
    EXPECT_EQ(c.expected, value) << c.name;
    value = 0xDEADBEEF;
    EXPECT_EQ(S_OK, ReadDwordRegValue(key_, c.name, &value, 99));
    EXPECT_EQ(c.expected, value) << c.name;
  }
}

TEST_F(RegistryTest, WritesRoundTrip) {
  EXPECT_EQ(S_OK, WriteIntRegValue(key_, "Width", 500));
  EXPECT_EQ(S_OK, WriteDwordRegValue(key_, "Height", 375));
  EXPECT_EQ(S_OK, WriteStringRegValue(key_, "Name", "Vantrell"));
  const GUID g = {0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};
  EXPECT_EQ(S_OK, WriteGuidRegValue(key_, "Id", g));

  DWORD w = 0, h = 0;
  ReadIntRegValue(key_, "Width", &w, 0);
  ReadDwordRegValue(key_, "Height", &h, 0);
  EXPECT_EQ(500u, w);
  EXPECT_EQ(375u, h);
  char name[32];
  ReadStringRegValue(key_, "Name", name, sizeof(name), "default");
  EXPECT_STREQ("Vantrell", name);
  DWORD type = 0, size = sizeof(name);
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(key_, "Name", nullptr, &type, reinterpret_cast<BYTE*>(name), &size));
  EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
  EXPECT_EQ(9u, size);
  GUID read = {};
  const GUID zero = {};
  ReadGuidRegValue(key_, "Id", &read, &zero);
  EXPECT_EQ(g, read);
}

TEST_F(RegistryTest, StringAndGuidReadsAreBounded) {
  char value[8];
  std::memset(value, 'x', sizeof(value));
  ReadStringRegValue(key_, "Missing", value, sizeof(value), "a long default text");
  EXPECT_STREQ("a long ", value);  // cut to size - 1 and terminated

  const char raw[4] = {'a', 'b', 'c', 'd'};  // stored without a terminator
  Set("Raw", REG_BINARY, raw, 4);
  std::memset(value, 'x', sizeof(value));
  ReadStringRegValue(key_, "Raw", value, sizeof(value), "");
  EXPECT_STREQ("abcd", value);

  Set("Long", REG_SZ, "0123456789", 11);  // larger than the room: default
  ReadStringRegValue(key_, "Long", value, sizeof(value), "dflt");
  EXPECT_STREQ("dflt", value);

  const BYTE shortGuid[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  Set("ShortGuid", REG_BINARY, shortGuid, 8);
  const GUID fallback = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  GUID g = {};
  ReadGuidRegValue(key_, "ShortGuid", &g, &fallback);
  EXPECT_EQ(fallback, g);
}

TEST(StringConvertTest, CountsAndBounds) {
  WCHAR wide[16];
  char ansi[16];
  auto wideText = [&] { return std::u16string(wide); };

  std::fill(std::begin(wide), std::end(wide), u'#');
  AnsiToWide(wide, "abcdef", 4);
  EXPECT_EQ(u"abc", wideText());
  AnsiToWide(wide, "abcdef", -1);
  EXPECT_EQ(u"abcdef", wideText());
  AnsiToWide(wide, "caf\xe9", -1);  // ISO 8859-1
  EXPECT_EQ(u"caf\u00e9", wideText());
  AnsiToWide(wide, "abcdef", 1);
  EXPECT_EQ(u"", wideText());

  // Count 0 and counts below -1 write nothing.
  std::fill(std::begin(wide), std::end(wide), u'#');
  AnsiToWide(wide, "abc", 0);
  AnsiToWide(wide, "abc", -5);
  EXPECT_EQ(u'#', wide[0]);
  std::memset(ansi, '#', sizeof(ansi));
  WideToAnsi(ansi, u"abc", 0);
  WideToAnsi(ansi, u"abc", -2);
  TextToAnsi(ansi, "abc", -3);
  EXPECT_EQ('#', ansi[0]);
  AnsiToWide(nullptr, "abc", 4);
  AnsiToWide(wide, nullptr, 4);

  WideToAnsi(ansi, u"w\u00e9xyz", 3);
  EXPECT_STREQ("w\xe9", ansi);
  TextToAnsi(ansi, "text", 1);
  EXPECT_STREQ("", ansi);
  TextToAnsi(ansi, "text", 3);
  EXPECT_STREQ("te", ansi);
  AnsiToText(ansi, "text", -1);
  EXPECT_STREQ("text", ansi);
  TextToWide(wide, "xy", -1);
  EXPECT_EQ(u"xy", wideText());
  WideToText(ansi, u"uv", 8);
  EXPECT_STREQ("uv", ansi);

  // The capacity bounds count -1 as well.
  std::memset(ansi, '#', sizeof(ansi));
  TextToAnsi(ansi, "a source longer than the room", -1, 6);
  EXPECT_STREQ("a sou", ansi);
  EXPECT_EQ('#', ansi[6]);
  std::fill(std::begin(wide), std::end(wide), u'#');
  TextToWide(wide, "a source longer than the room", -1, 4);
  EXPECT_EQ(u"a s", wideText());
  EXPECT_EQ(u'#', wide[4]);
}

TEST(GuidTextTest, ParsesAndFormats) {
  GUID g;
  ASSERT_TRUE(StringToGuid("{6BA7B810-9DAD-11D1-80B4-00C04FD430C8}", &g));
  EXPECT_EQ(0x6BA7B810u, g.Data1);
  EXPECT_EQ(0x9DADu, g.Data2);
  EXPECT_EQ(0x11D1u, g.Data3);
  EXPECT_EQ(0x80u, g.Data4[0]);
  EXPECT_EQ(0xC8u, g.Data4[7]);
  char text[kGuidTextSize];
  GuidToString(&g, text);
  EXPECT_STREQ("{6BA7B810-9DAD-11D1-80B4-00C04FD430C8}", text);

  const GUID small = {1, 2, 3, {0, 0, 0, 0, 0, 0, 0, 0x0A}};
  GuidToString(&small, text);
  EXPECT_STREQ("{00000001-0002-0003-0000-00000000000A}", text);

  std::memset(&g, 0xFF, sizeof(g));
  EXPECT_FALSE(StringToGuid("{6BA7B810}", &g));
  const GUID zero = {};
  EXPECT_EQ(zero, g);
}

TEST(DebugOutputTest, LinesAsWritten) {
  ::testing::internal::CaptureStderr();
  DebugPrintf("%s %d\n", "value", 7);
  DebugPrintf("%s", std::string(600, 'z').c_str());
  EXPECT_EQ(S_OK, TraceToDebugger("file.cpp", 12, S_OK, "message"));
  EXPECT_EQ(E_FAIL, TraceToDebugger(std::string(300, 'p').c_str(), 7, E_FAIL, "m"));
  std::string out = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(std::string::npos, out.find("value 7\n"));
  EXPECT_NE(std::string::npos, out.find(std::string(511, 'z')));
  EXPECT_EQ(std::string::npos, out.find(std::string(512, 'z')));
  EXPECT_NE(std::string::npos, out.find("file.cpp(12): message\n"));
  EXPECT_NE(std::string::npos, out.find("m(hr=80004005)\n\n"));
  EXPECT_EQ(std::string::npos, out.find(std::string(256, 'p')));
}

}  // namespace
