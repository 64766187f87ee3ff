// Resources, files and paths, strings, clocks and debug output.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "platform/win32.h"
#include "testing/testing.h"

namespace {

// Checks resource, path, file, string, clock and debug-output calls against exact results. Tests
// on this fixture, through the aliases Resources and Paths, can read back the debug lines that
// failing calls write. SetUp starts the capture and then empties it, so a test sees its own text
// alone, and TearDown stops it. The other tests stand alone; those that switch the clock or the
// capture switch it back as their last step.
class DebugCapture : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::testing::CaptureDebugOutput();
    platform::testing::ClearDebugOutput();
  }
  void TearDown() override { platform::testing::StopCapturingDebugOutput(); }
};

using Resources = DebugCapture;

TEST_F(Resources, BounceIsAShortMonoPcmWave) {
  HRSRC r = FindResourceA(nullptr, "BOUNCE", "WAVE");
  ASSERT_NE(r, nullptr);
  // Name and type match without regard to case, and a null module means the program itself, so
  // both calls give the same handle.
  EXPECT_EQ(FindResourceA(GetModuleHandleA(nullptr), "bounce", "wave"), r);
  HGLOBAL g = LoadResource(nullptr, r);
  ASSERT_NE(g, nullptr);
  auto* p = static_cast<const uint8_t*>(LockResource(g));
  ASSERT_EQ(SizeofResource(nullptr, r), 13468u);
  // Fields are little-endian and are put together from single bytes: 0x11 then 0x2B gives 0x2B11,
  // the 11025 expected at offset 24.
  auto u16 = [&](int at) { return p[at] | (p[at + 1] << 8); };
  auto u32 = [&](int at) { return static_cast<uint32_t>(u16(at) | (u16(at + 2) << 16)); };
  EXPECT_EQ(std::memcmp(p, "RIFF", 4), 0);
  // The RIFF size leaves out its own tag and size field, 8 bytes.
  EXPECT_EQ(u32(4), 13468u - 8);
  EXPECT_EQ(std::memcmp(p + 8, "WAVEfmt ", 8), 0);
  EXPECT_EQ(u16(20), 1);      // PCM
  EXPECT_EQ(u16(22), 1);      // mono
  EXPECT_EQ(u32(24), 11025u);
  EXPECT_EQ(u16(34), 16);
  EXPECT_EQ(std::memcmp(p + 36, "data", 4), 0);
  // 44 header bytes and 13424 of data make 13468, so the samples run to the resource's last byte.
  EXPECT_EQ(u32(40), 13424u);
  int peak = 0;
  // The cast to int16_t brings back the sign. Without it a quiet -1 would count as 65535 and pass
  // for a loud sample.
  for (int i = 44; i < 13468; i += 2) peak = std::max(peak, std::abs(static_cast<int16_t>(u16(i))));
  EXPECT_GT(peak, 10000) << "audible";
}

TEST_F(Resources, UnknownResourcesFailWithADebugLine) {
  EXPECT_EQ(FindResourceA(nullptr, "NOPE", "WAVE"), nullptr);
  // The type must match in full; a prefix of "WAVE" finds nothing.
  EXPECT_EQ(FindResourceA(nullptr, "BOUNCE", "WAV"), nullptr);
  EXPECT_EQ(LoadMenuA(nullptr, MAKEINTRESOURCEA(999)), nullptr);
  EXPECT_EQ(LoadAcceleratorsA(nullptr, MAKEINTRESOURCEA(998)), nullptr);
  // A failed find may be passed straight on: a null resource loads as null and has size 0.
  EXPECT_EQ(LoadResource(nullptr, nullptr), nullptr);
  EXPECT_EQ(SizeofResource(nullptr, nullptr), 0u);
  std::string out = platform::testing::DebugOutput();
  EXPECT_NE(out.find("FindResourceA: no resource \"NOPE\""), std::string::npos);
  EXPECT_NE(out.find("LoadMenuA"), std::string::npos);
}

TEST_F(Resources, MenusHoldTheirCommands) {
  struct {
    int id;
    const char* popup;
    const char* exit_text;
  } menus[] = {{141, "&File", "E&xit\tESC"}, {142, "Popup", "E&xit"}};
  for (const auto& m : menus) {
    HMENU menu = LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(m.id));
    ASSERT_NE(menu, nullptr);
    char text[64];
    // The popup and the separator have no command to look up, so they are reached by position; the
    // two items are also found by command.
    GetMenuStringA(menu, 0, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, m.popup);
    HMENU sub = GetSubMenu(menu, 0);
    ASSERT_EQ(GetMenuItemCount(sub), 3);
    EXPECT_EQ(GetMenuItemID(sub, 0), 40002u);
    EXPECT_TRUE(GetMenuState(sub, 1, MF_BYPOSITION) & MF_SEPARATOR);
    EXPECT_EQ(GetMenuItemID(sub, 2), 40006u);
    GetMenuStringA(sub, 40002, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, "Config &display...\tF2");
    GetMenuStringA(sub, 40006, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, m.exit_text);
    EXPECT_TRUE(DestroyMenu(menu));
    // The first call ended the handle, so a second destroy reports failure.
    EXPECT_FALSE(DestroyMenu(menu));
  }
  EXPECT_NE(LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(101)), nullptr);
}

TEST(Cursor, TheArrowIsAMonochromeCursorWithItsTipAsHotSpot) {
  HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
  ASSERT_NE(arrow, nullptr);
  ICONINFO info;
  ASSERT_TRUE(GetIconInfo(arrow, &info));
  EXPECT_EQ(info.hbmColor, nullptr);
  EXPECT_EQ(info.xHotspot, 0u);
  BITMAP bm;
  ASSERT_EQ(GetObjectA(info.hbmMask, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 32);
  // A monochrome cursor has no colour bitmap. Its AND and XOR masks are stacked in one bitmap, so
  // a 32-pixel cursor is 64 rows high.
  EXPECT_EQ(bm.bmHeight, 64);
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  BITMAPINFO bmi = {};
  // The positive height of 64 asks for bottom-up rows, which is why the top row is read at index
  // 63 below.
  bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), 32, 64, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  std::vector<uint32_t> bits(32 * 64);
  EXPECT_EQ(GetDIBits(mem, info.hbmMask, 0, 64, bits.data(), &bmi, DIB_RGB_COLORS), 64);
  // Bottom-up: the AND mask's top row is the buffer's last row. The tip is drawn.
  EXPECT_EQ(bits[63 * 32 + 0], 0x000000u);
  EXPECT_EQ(bits[63 * 32 + 31], 0xFFFFFFu);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  // GetIconInfo creates the mask bitmap for the caller, who must delete it.
  DeleteObject(info.hbmMask);
}

using Paths = DebugCapture;

TEST_F(Paths, FullPathsFilePartsAndShortBuffers) {
  char buf[1024];
  char* part = nullptr;
  char cwd[1024];
  ASSERT_GT(GetCurrentDirectoryA(sizeof cwd, cwd), 0u);
  // A relative name is joined to the current directory and its backslashes become slashes. The
  // length returned leaves out the terminator, and part points at the last component.
  DWORD n = GetFullPathNameA("media\\tex.bmp", sizeof buf, buf, &part);
  EXPECT_EQ(std::string(buf), std::string(cwd) + "/media/tex.bmp");
  EXPECT_EQ(n, std::strlen(buf));
  ASSERT_NE(part, nullptr);
  EXPECT_STREQ(part, "tex.bmp");
  // The dots are resolved in the text: ".." drops "b" and "." drops out.
  GetFullPathNameA("/a/b/../c/./d.x", sizeof buf, buf, &part);
  EXPECT_STREQ(buf, "/a/c/d.x");
  GetFullPathNameA("/a/b/", sizeof buf, buf, &part);
  EXPECT_EQ(part, nullptr) << "a name ending in a separator has no file part";
  // Too small: the size needed, the buffer untouched, and a debug line.
  std::strcpy(buf, "untouched");
  n = GetFullPathNameA("/a/long/name.txt", 8, buf, &part);
  // On success the count leaves out the terminator, but for a short buffer it includes it: 16
  // characters need 17 bytes. A result larger than the buffer therefore means nothing was written.
  EXPECT_EQ(n, std::strlen("/a/long/name.txt") + 1);
  EXPECT_STREQ(buf, "untouched");
  EXPECT_EQ(GetCurrentDirectoryA(2, buf), std::strlen(cwd) + 1);
  EXPECT_NE(platform::testing::DebugOutput().find("GetFullPathNameA"), std::string::npos);
  EXPECT_EQ(GetFullPathNameA("", sizeof buf, buf, &part), 0u);
}

TEST(Files, OpenReadAndCloseWithEitherSeparator) {
  // mkdtemp writes the final name over the X's, so this must be a writable array.
  char dir[] = "/tmp/vantrell-files-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string file = std::string(dir) + "/data.bin";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before CreateFileA opens it.
  std::ofstream(file) << "hello";
  std::string windows_style = file;
  for (char& c : windows_style)
    if (c == '/') c = '\\';
  HANDLE h = CreateFileA(windows_style.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetFileSize(h, nullptr), 5u);
  // Zeroed so that the five bytes read form a terminated string.
  char got[8] = {};
  DWORD read = 0;
  // Asking for 8 bytes of a 5-byte file succeeds; the shortfall shows only in the count.
  EXPECT_TRUE(ReadFile(h, got, sizeof got, &read, nullptr));
  EXPECT_EQ(read, 5u);
  EXPECT_STREQ(got, "hello");
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ(CreateFileA((file + ".missing").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                        nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(CreateFileA(dir, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE)
      << "a directory is no file";
  // The file goes first, as rmdir removes only an empty directory.
  unlink(file.c_str());
  rmdir(dir);
}

TEST(Strings, ConversionsWriteWhatFitsThroughTheAnsiCodePage) {
  WCHAR wide[8];
  // Room for 3 of the 7 units (six characters and the terminator).
  std::fill(std::begin(wide), std::end(wide), u'#');
  // Too little room returns 0, yet the three units that fit are written. The '#' left in wide[3]
  // shows that nothing went past them.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abcdef", -1, wide, 3), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(wide[0], u'a');
  EXPECT_EQ(wide[2], u'c');
  EXPECT_EQ(wide[3], u'#');
  // The byte 0xE9 becomes the single unit 0x00E9; with the terminator that makes 5.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "caf\xe9", -1, wide, 8), 5);
  EXPECT_EQ(wide[3], 0x00E9);
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, nullptr, 0), 4) << "size query";
  char narrow[8];
  const WCHAR src[] = {u'x', 0x00FC, 0x20AC, 0};
  BOOL used = FALSE;
  // 0x00FC has a byte in this code page and 0x20AC has none, so the latter turns into '?' and sets
  // the flag.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, src, -1, narrow, 8, nullptr, &used), 4);
  EXPECT_EQ(static_cast<unsigned char>(narrow[1]), 0xFCu);
  EXPECT_EQ(narrow[2], '?');
  EXPECT_TRUE(used);
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, nullptr, -1, wide, 8), 0);
  // Of the negative lengths, -1 means "up to the terminator"; -2 is refused.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "a", -2, wide, 8), 0);
  char small[4];
  // The size counts the terminator, so 4 bytes hold three characters.
  lstrcpynA(small, "abcdef", sizeof small);
  EXPECT_STREQ(small, "abc");
  EXPECT_EQ(lstrcmpiA("Frame01", "FRAME01"), 0);
  // By raw bytes 'a' (97) would sort after 'B' (66); it comes first because case is folded before
  // comparing.
  EXPECT_LT(lstrcmpiA("a", "B"), 0);
}

TEST(Clock, CountsNanosecondsFromStartPlusOneSecondAndCanBeDrivenByHand) {
  LARGE_INTEGER f, t;
  ASSERT_TRUE(QueryPerformanceFrequency(&f));
  EXPECT_EQ(f.QuadPart, 1000000000);
  ASSERT_TRUE(QueryPerformanceCounter(&t));
  EXPECT_GE(t.QuadPart, 1000000000);
  EXPECT_LT(t.QuadPart, 1000000000LL + 3600LL * 1000000000LL);
  platform::testing::UseManualClock(5000000000LL);
  QueryPerformanceCounter(&t);
  EXPECT_EQ(t.QuadPart, 5000000000LL);
  // Both clocks read the same time: 5000000000 ns is 5000 ms, and 1.5 s more makes 6500000000 ns
  // and 6500 ms.
  DWORD ms = timeGetTime();
  EXPECT_EQ(ms, 5000u);
  platform::testing::AdvanceClockSeconds(1.5);
  QueryPerformanceCounter(&t);
  EXPECT_EQ(t.QuadPart, 6500000000LL);
  EXPECT_EQ(timeGetTime() - ms, 1500u);
  // The manual clock moves only when advanced, so leaving it on would freeze time for later tests.
  // The checks since it was switched on are EXPECTs, which do not return early, so this line is
  // reached.
  platform::testing::UseRealClock();
}

TEST(DebugOutput, EachCallIsCapturedAsWritten) {
  platform::testing::CaptureDebugOutput();
  platform::testing::ClearDebugOutput();
  OutputDebugStringA("vantrell(12): ");
  OutputDebugStringA("CreateDevice");
  // A null string adds nothing, and no newline or prefix is put between calls, so the pieces join
  // into one line.
  OutputDebugStringA(nullptr);
  OutputDebugStringA("\n");
  EXPECT_EQ(platform::testing::DebugOutput(), "vantrell(12): CreateDevice\n");
  platform::testing::StopCapturingDebugOutput();
}

}  // namespace
