/*
 * Drives a registry kept in text files, both through the Win32 calls and through the hive class
 * beneath them. Values set through a key are visible at once in this process, but reach the file
 * when the key is closed or flushed or the process exits normally. The fixture points the registry
 * at a temporary folder, where tests edit the files or fork children that share them.
 * ResetRegistry drops the copy in memory, so it has to follow any outside change to a file before
 * this process can see it. Interrupted, killed and damaged saves are then checked by what the
 * folder still holds.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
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

// Opens the key, or creates it if it is missing. The caller has to close it, since closing is what
// saves the values written through it. A failure is recorded without ending the test, and the
// result is then null.
HKEY OpenGameKey() {
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  return key;
}

// Success means only that the value is held with the key. A failed save shows up later, in the
// result of RegCloseKey or RegFlushKey.
LSTATUS WriteDword(HKEY key, const char* name, DWORD v) {
  return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4);
}

// The 4 is the room in *v. A longer value gives ERROR_MORE_DATA and leaves *v alone. The stored
// type isn't looked at.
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
    // The child starts with a copy of the parent's memory, unsaved values included. The reset
    // makes it read the file, as an unrelated process would.
    platform::win32::ResetRegistry();
    // _exit runs no exit handlers, so the child neither finishes the parent's test run nor saves
    // keys left open. Only the low 8 bits of the result reach the parent, so body must return 0 to
    // 255.
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // 99 stands for a child ended by a signal, so bodies should not return it themselves.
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
  // Each step has its own exit code, so a failure tells which call went wrong.
  int wrote = InChild([] {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr))
      return 1;
    DWORD w = 640, h = 480;
    if (RegSetValueExA(key, "Width", 0, REG_DWORD, reinterpret_cast<BYTE*>(&w), 4)) return 2;
    if (RegSetValueExA(key, "Height", 0, REG_DWORD, reinterpret_cast<BYTE*>(&h), 4)) return 3;
    // Quotes, a backslash, a newline and a byte outside ASCII are what a line-based text format
    // has to escape.
    const char text[] = "a \"quoted\"\\ line\nand more \xe9";
    // sizeof counts the final NUL, which registry strings are stored with.
    if (RegSetValueExA(key, "Text", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text)) return 4;
    return RegCloseKey(key) == ERROR_SUCCESS ? 0 : 5;
  });
  ASSERT_EQ(wrote, 0);
  platform::win32::ResetRegistry();
  HKEY key = nullptr;
  // Key and value names match whatever their case, here and for "width" below.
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
  // The key was opened with KEY_READ, so even a value that exists can't be set through it.
  DWORD readonly = 1;
  EXPECT_EQ(RegSetValueExA(key, "Width", 0, REG_DWORD, reinterpret_cast<BYTE*>(&readonly), 4),
            ERROR_ACCESS_DENIED);
  RegCloseKey(key);
  // The file is plain text.
  std::string file = ReadFile(folder_ + "/registry");
  EXPECT_NE(file.find("[Software\\AppShell Apps\\Vantrell]"), std::string::npos);
  // 640 is 0x280, written as eight hex digits.
  EXPECT_NE(file.find("\"Width\"=dword:00000280"), std::string::npos);
  // And a second child sees what this process writes.
  key = OpenGameKey();
  ASSERT_EQ(WriteDword(key, "Width", 800), ERROR_SUCCESS);
  // The close has to come before the child starts, or the child would still read 640 from the
  // file.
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
  // 7 is a marker: if it is still there after a failed query, nothing was written to the output.
  DWORD v = 7;
  EXPECT_EQ(ReadDword(key, "Width", &v), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(v, 7u);
  const char text[] = "longer than four";
  ASSERT_EQ(RegSetValueExA(key, "Width", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text),
            ERROR_SUCCESS);
  DWORD size = 4;
  EXPECT_EQ(RegQueryValueExA(key, "Width", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size),
            ERROR_MORE_DATA);
  // The text is 16 characters and a NUL, so size comes back as 17, the room that a second try
  // would need.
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
  // Here the type itself is unknown, so it is refused whatever the size.
  EXPECT_EQ(RegSetValueExA(key, "Bad", 0, 99, reinterpret_cast<BYTE*>(&two), 2), ERROR_INVALID_PARAMETER);
  RegCloseKey(key);
  EXPECT_EQ(RegQueryValueExA(key, "Width", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
  // The machine hive is read-only and holds no SDK key by default.
  HKEY sdk = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Graphics SDK", 0, KEY_READ, &sdk), ERROR_FILE_NOT_FOUND);
  // The same missing key can't be created either: the whole hive refuses writes, even when full
  // access is asked for.
  EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Graphics SDK", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &sdk, nullptr),
            ERROR_ACCESS_DENIED);
}

TEST_F(Registry, MachineHiveIsReadFromItsFile) {
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before the reset.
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

// rfind with position 0 matches only at the start of the name. The names come in whatever order
// the folder lists them, so comparing more than one would need a sort.
std::vector<std::string> TemporaryFiles(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.path().filename().string().rfind("registry.tmp-", 0) == 0) out.push_back(e.path().filename().string());
  return out;
}

TEST_F(Registry, AnInterruptedWriteLeavesTheOldFile) {
  HKEY key = OpenGameKey();
  ASSERT_EQ(WriteDword(key, "Width", 500), ERROR_SUCCESS);
  // The flush puts 500 in the file first. It must come before the interruption is set up, which
  // would otherwise hit this save.
  ASSERT_EQ(RegFlushKey(key), ERROR_SUCCESS);
  std::string before = ReadFile(folder_ + "/registry");
  platform::win32::InterruptNextRegistryWrite();
  EXPECT_EQ(WriteDword(key, "Width", 999), ERROR_SUCCESS) << "kept with the key until it is closed";
  EXPECT_EQ(RegCloseKey(key), ERROR_CANTWRITE);
  EXPECT_EQ(ReadFile(folder_ + "/registry"), before);
  key = OpenGameKey();
  DWORD v = 0;
  EXPECT_EQ(ReadDword(key, "Width", &v), ERROR_SUCCESS);
  EXPECT_EQ(v, 500u) << "memory goes back to what the file holds";
  RegCloseKey(key);
  // A later run reads the old value, not the half-written temporary file,
  // and removes that file: the save that wrote it is gone.
  EXPECT_EQ(TemporaryFiles(folder_).size(), 1u);
  platform::win32::ResetRegistry();
  // Opening the key after the reset is what loads the file again and clears away the leftover.
  key = OpenGameKey();
  EXPECT_TRUE(TemporaryFiles(folder_).empty());
  EXPECT_EQ(ReadDword(key, "Width", &v), ERROR_SUCCESS);
  EXPECT_EQ(v, 500u);
  ASSERT_EQ(WriteDword(key, "Width", 600), ERROR_SUCCESS);
  RegCloseKey(key);
}

// What another process would read from the file now: "w x h", "-" for a
// missing value.
std::string StoredSize() {
  // An exit code is all the child can send back, so each value becomes a digit from 0 to 3 and the
  // two are packed as width * 4 + height. 640 x 480 is 2 * 4 + 2 = 10, and a zero width with no
  // height is 4.
  int code = InChild([] {
    HKEY k = nullptr;
    DWORD w = 0, h = 0;
    RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &k);
    bool has_w = k && ReadDword(k, "Width", &w) == ERROR_SUCCESS, has_h = k && ReadDword(k, "Height", &h) == ERROR_SUCCESS;
    return (has_w ? (w == 0 ? 1 : w == 640 ? 2 : 3) : 0) * 4 + (has_h ? (h == 0 ? 1 : h == 480 ? 2 : 3) : 0);
  });
  const char* widths[] = {"-", "0", "640", "other"};
  const char* heights[] = {"-", "0", "480", "other"};
  // The masks keep both indexes in range for any code: the 99 of a killed child reads as "- x
  // other", which no test expects.
  return std::string(widths[(code / 4) & 3]) + " x " + heights[code & 3];
}

TEST_F(Registry, ValuesSetThroughOneKeyAreSavedTogether) {
  HKEY key = OpenGameKey();
  ASSERT_EQ(WriteDword(key, "Width", 640), ERROR_SUCCESS);
  // The value is in this process's memory only, and StoredSize asks a child that reads the file.
  EXPECT_EQ(StoredSize(), "- x -");
  ASSERT_EQ(WriteDword(key, "Height", 480), ERROR_SUCCESS);
  DWORD v = 0;
  EXPECT_EQ(ReadDword(key, "Height", &v), ERROR_SUCCESS) << "this process sees it at once";
  EXPECT_EQ(StoredSize(), "- x -");
  ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  EXPECT_EQ(StoredSize(), "640 x 480");
  // Flushing saves what the key holds so far.
  key = OpenGameKey();
  ASSERT_EQ(WriteDword(key, "Width", 0), ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteValueA(key, "Height"), ERROR_SUCCESS);
  ASSERT_EQ(RegFlushKey(key), ERROR_SUCCESS);
  EXPECT_EQ(StoredSize(), "0 x -");
  RegCloseKey(key);
  // A process that exits with a key still open saves it; one killed first
  // loses the pair, both values of it.
  EXPECT_EQ(InChild([] {
              HKEY k = OpenGameKey();
              WriteDword(k, "Width", 640);
              WriteDword(k, "Height", 480);
              // Unlike _exit, std::exit runs the exit handlers, which is where the open key gets
              // saved. The return after it is never reached, but it gives the lambda the int
              // result that InChild needs.
              std::exit(0);
              return 1;
            }),
            0);
  EXPECT_EQ(StoredSize(), "640 x 480");
  EXPECT_EQ(InChild([] {
              HKEY k = OpenGameKey();
              WriteDword(k, "Width", 1);
              WriteDword(k, "Height", 2);
              // SIGKILL can't be caught, so no exit handler gets to save the key. InChild reports
              // the signal as 99.
              raise(SIGKILL);
              return 1;
            }),
            99);
  EXPECT_EQ(StoredSize(), "640 x 480");
}

// Processes killed at random moments while they save sizes, over and over,
// as the game saves its window size: the file always holds a whole pair, and
// the temporary files the kills leave are removed by the next start, but
// only once their process is gone.
TEST_F(Registry, KilledWhileSavingTheFileHoldsWholePairs) {
  unsigned seed = 12345;
  // A fixed seed gives the same delays on every run, though where each kill lands still depends on
  // scheduling. The unsigned arithmetic wraps round, and the shift drops the low bits, which vary
  // least in such a generator.
  auto Random = [&seed](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  for (int round = 0; round < 40; ++round) {
    int started[2];
    ASSERT_EQ(pipe(started), 0);
    pid_t pid = fork();
    if (pid == 0) {
      platform::win32::ResetRegistry();
      // Height is one more than width in each save, so values from two saves can't pass as a pair:
      // width 105 from a new save with height 105 from the one before breaks the rule. The loop
      // has no end, so the child never runs on into the parent's code.
      for (DWORD i = 100;; ++i) {
        HKEY k = nullptr;
        RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr);
        WriteDword(k, "Width", i);
        WriteDword(k, "Height", i + 1);
        RegCloseKey(k);
        // The byte goes out after the first close, so the parent can't kill the child before one
        // save is done.
        if (i == 100 && write(started[1], "s", 1) != 1) _exit(1);
      }
    }
    // Killed some time into its saves, after the first one.
    char byte;
    // With the parent's copy of the write end closed, a child that dies early makes the read
    // return 0 instead of waiting for ever.
    close(started[1]);
    ASSERT_EQ(read(started[0], &byte, 1), 1);
    close(started[0]);
    // Waits 0 to 19999 microseconds, so the kills fall at different points of a save.
    usleep(Random(20000));
    kill(pid, SIGKILL);
    // Once the wait returns the child is gone, and the file can't change while it is checked.
    waitpid(pid, nullptr, 0);
    // The file is parsed into a separate hive, which leaves this process's own registry untouched.
    // Parse returning 0 means that no line was damaged.
    platform::win32::RegistryHive stored(folder_ + "/registry", true);
    std::string text = ReadFile(folder_ + "/registry");
    ASSERT_EQ(stored.Parse(text), 0) << text;
    const auto& values = stored.keys()[platform::win32::LowerCase(kKey)].values;
    if (values.empty()) continue;  // killed before its first save
    ASSERT_EQ(values.count("width"), 1u) << text;
    ASSERT_EQ(values.count("height"), 1u) << text;
    uint32_t w, h;
    std::memcpy(&w, values.at("width").data.data(), 4);
    std::memcpy(&h, values.at("height").data.data(), 4);
    EXPECT_EQ(h, w + 1) << "round " << round << ": the pair was split";
  }
  // The files of the killed saves go at the next start; a save in progress in
  // a process that is still there is left alone.
  pid_t live = fork();
  // This child only sleeps. It lends its process id to the temporary file made below, which then
  // looks like a save by a process still running.
  if (live == 0) {
    pause();
    _exit(0);
  }
  std::string in_progress = "registry.tmp-" + std::to_string(live);
  std::ofstream(folder_ + "/" + in_progress) << "VANTRELL REGISTRY 1\n";
  platform::win32::ResetRegistry();
  RegCloseKey(OpenGameKey());
  EXPECT_EQ(TemporaryFiles(folder_), std::vector<std::string>{in_progress});
  kill(live, SIGKILL);
  // A killed child keeps its process id until it is waited for, so the wait has to come before the
  // next start, which is expected to find the owner gone.
  waitpid(live, nullptr, 0);
  platform::win32::ResetRegistry();
  RegCloseKey(OpenGameKey());
  EXPECT_TRUE(TemporaryFiles(folder_).empty());
}

TEST_F(Registry, ADamagedFileIsKeptAsideAndItsReadableValuesStay) {
  // Two lines are unreadable, a number that isn't hex and one with no form at all. Good lines
  // stand before and after them, so reading has to go on past the damage.
  std::string damaged =
      "VANTRELL REGISTRY 1\n[Software\\AppShell Apps\\Vantrell]\n\"Width\"=dword:00000280\n"
      "\"Height\"=dword:zz\ngarbage line\n\"Name\"=sz:\"ok\"\n";
  std::ofstream(folder_ + "/registry") << damaged;
  platform::win32::ResetRegistry();
  HKEY key = OpenGameKey();
  DWORD v = 0;
  EXPECT_EQ(ReadDword(key, "Width", &v), ERROR_SUCCESS);
  EXPECT_EQ(v, 640u);
  // The unreadable value counts as missing; it isn't replaced by zero or a guess.
  EXPECT_EQ(ReadDword(key, "Height", &v), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(ReadFile(folder_ + "/registry.damaged"), damaged) << "kept as it was";
  EXPECT_NE(platform::testing::DebugOutput().find("damaged"), std::string::npos);
  ASSERT_EQ(WriteDword(key, "Height", 480), ERROR_SUCCESS);
  RegCloseKey(key);
  std::string now = ReadFile(folder_ + "/registry");
  EXPECT_NE(now.find("\"Width\"=dword:00000280"), std::string::npos);
  // The save writes the whole hive again, so "Name", which this test never touched, must have been
  // read from the damaged file to be here.
  EXPECT_NE(now.find("\"Name\"=sz:\"ok\""), std::string::npos);
  // A second damaged file does not overwrite the first one kept.
  std::ofstream(folder_ + "/registry") << "\x01\x02 binary junk";
  platform::win32::ResetRegistry();
  key = OpenGameKey();
  RegCloseKey(key);
  EXPECT_EQ(ReadFile(folder_ + "/registry.damaged"), damaged);
  // The first name is taken, so the second damaged file gets a number added.
  EXPECT_TRUE(std::filesystem::exists(folder_ + "/registry.damaged-1"));
}

TEST(RegistryFormat, EveryValueRoundTrips) {
  // The hives exchange their contents as a string, so the path needn't exist.
  platform::win32::RegistryHive a("/nonexistent", true);
  platform::win32::RegKey& k = a.keys()["software\\x"];
  k.path = "Software\\X";
  // The awkward cases are a control byte, a NUL inside a string, which must not cut off the "b"
  // after it, quotes in a value name, and binary data of no length.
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
  // Equal sizes, with each name found in the loop below, mean that the parsed hive holds no extra
  // values.
  ASSERT_EQ(got.size(), k.values.size());
  for (const auto& [name, v] : k.values) {
    ASSERT_EQ(got.count(name), 1u) << name;
    // The map is keyed by the lower-case name, so the spelling as written, "Nul" under "nul", has
    // to survive in the value itself.
    EXPECT_EQ(got.at(name).name, v.name);
    EXPECT_EQ(got.at(name).type, v.type);
    EXPECT_EQ(got.at(name).data, v.data);
  }
}

}  // namespace
