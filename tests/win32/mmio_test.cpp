// The multimedia file functions: chunks written and found again, the direct
// buffer across its refills, memory files, and searches that stay inside
// their parent.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/mmio.h"
#include "testing/testing.h"

namespace {

namespace fs = std::filesystem;

// The process id in the path keeps test runs in parallel processes apart. fs::remove accepts a
// path that doesn't exist, so tests that create no file need no special case.
class MmioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = (fs::temp_directory_path() / ("vantrell-mmio-" + std::to_string(getpid()))).string();
  }
  void TearDown() override { fs::remove(path_); }

  std::vector<uint8_t> FileBytes() {
    std::ifstream in(path_, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
  }
  void WriteFile(const std::vector<uint8_t>& bytes) {
    std::ofstream out(path_, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // mmioOpenA takes a writable char*, hence data() on a string that is not const.
  HMMIO Open(DWORD flags) { return mmioOpenA(path_.data(), nullptr, flags); }

  std::string path_;
};

// Reads four bytes, lowest first, so 28 0 0 0 gives 28. The top byte is cast before its shift
// because a value of 0x80 or more would reach the sign bit of an int. The caller must make sure
// that at + 3 is inside the vector.
DWORD Get32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<DWORD>(b[at + 3]) << 24;
}

TEST_F(MmioTest, ChunksWrittenWithSizesAndPadAreFoundAgain) {
  HMMIO h = Open(MMIO_ALLOCBUF | MMIO_READWRITE | MMIO_CREATE);
  ASSERT_NE(nullptr, h);
  // Each structure remembers where its chunk began. The same one has to go to mmioAscend, which
  // returns to that place to fill in the size.
  MMCKINFO riff{}, odd{}, even{};
  riff.fccType = mmioFOURCC('T', 'E', 'S', 'T');
  ASSERT_EQ(MMSYSERR_NOERROR, mmioCreateChunk(h, &riff, MMIO_CREATERIFF));
  odd.ckid = mmioFOURCC('o', 'd', 'd', ' ');
  ASSERT_EQ(MMSYSERR_NOERROR, mmioCreateChunk(h, &odd, 0));
  ASSERT_EQ(3, mmioWrite(h, "abc", 3));
  // Ascending writes the size, 3, and adds a zero byte so that the next chunk starts at an even
  // offset. The RIFF chunk is ascended last, as its size has to cover both children.
  ASSERT_EQ(MMSYSERR_NOERROR, mmioAscend(h, &odd, 0));
  even.ckid = mmioFOURCC('e', 'v', 'e', 'n');
  ASSERT_EQ(MMSYSERR_NOERROR, mmioCreateChunk(h, &even, 0));
  ASSERT_EQ(4, mmioWrite(h, "wxyz", 4));
  ASSERT_EQ(MMSYSERR_NOERROR, mmioAscend(h, &even, 0));
  ASSERT_EQ(MMSYSERR_NOERROR, mmioAscend(h, &riff, 0));
  ASSERT_EQ(MMSYSERR_NOERROR, mmioClose(h, 0));

  std::vector<uint8_t> bytes = FileBytes();
  // The RIFF header and form type take offsets 0 to 11, "odd " has its header at 12, data at 20
  // and pad at 23, and "even" has its header at 24 and data at 32 to 35. The RIFF size leaves out
  // its own 8 header bytes: 36 - 8 = 28.
  ASSERT_EQ(36u, bytes.size());
  EXPECT_EQ(0, std::memcmp(bytes.data(), "RIFF", 4));
  EXPECT_EQ(28u, Get32(bytes, 4));
  EXPECT_EQ(3u, Get32(bytes, 16));
  EXPECT_EQ(0, bytes[23]);  // the pad byte
  EXPECT_EQ(0, std::memcmp(bytes.data() + 24, "even", 4));

  h = Open(MMIO_ALLOCBUF | MMIO_READ);
  ASSERT_NE(nullptr, h);
  MMCKINFO found_riff{}, found{};
  ASSERT_EQ(MMSYSERR_NOERROR, mmioDescend(h, &found_riff, nullptr, 0));
  EXPECT_EQ(FOURCC_RIFF, found_riff.ckid);
  EXPECT_EQ(mmioFOURCC('T', 'E', 'S', 'T'), found_riff.fccType);
  found.ckid = mmioFOURCC('e', 'v', 'e', 'n');
  // To reach "even" the search must step over "odd " by its size rounded up: 20 + 3 is 23, and the
  // next header is at 24.
  ASSERT_EQ(MMSYSERR_NOERROR, mmioDescend(h, &found, &found_riff, MMIO_FINDCHUNK));
  EXPECT_EQ(4u, found.cksize);
  char text[4];
  ASSERT_EQ(4, mmioRead(h, text, 4));
  EXPECT_EQ(0, std::memcmp(text, "wxyz", 4));
  EXPECT_EQ(0, mmioRead(h, text, 4));  // the end of the file
  found.ckid = mmioFOURCC('n', 'o', 'n', 'e');
  // A search starts at the current position, which is now the end of the file. Offset 12 is the
  // first child, so the failure below means that both children were looked at.
  ASSERT_EQ(MMSYSERR_NOERROR, mmioSeek(h, 12, SEEK_SET) == 12 ? MMSYSERR_NOERROR : MMSYSERR_ERROR);
  EXPECT_EQ(static_cast<MMRESULT>(MMIOERR_CHUNKNOTFOUND), mmioDescend(h, &found, &found_riff, MMIO_FINDCHUNK));
  EXPECT_EQ(MMSYSERR_NOERROR, mmioClose(h, 0));
  EXPECT_EQ(static_cast<MMRESULT>(MMSYSERR_INVALHANDLE), mmioClose(h, 0));
}

TEST_F(MmioTest, TheDirectBufferReadsAndWritesAcrossItsRefills) {
  std::vector<uint8_t> data(20000);
  // Plain i * 7 repeats every 256 bytes, which would make all 8 KiB buffers look alike. The i /
  // 251 term makes them differ, so a refill that is repeated or swapped shows up.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + i / 251);
  HMMIO h = Open(MMIO_ALLOCBUF | MMIO_READWRITE | MMIO_CREATE);
  ASSERT_NE(nullptr, h);
  // These four bytes make the direct writing start partway into the buffer.
  ASSERT_EQ(4, mmioWrite(h, "head", 4));
  MMIOINFO info{};
  ASSERT_EQ(MMSYSERR_NOERROR, mmioGetInfo(h, &info, 0));
  for (uint8_t byte : data) {
    if (info.pchNext == info.pchEndWrite) {
      // MMIO_DIRTY tells mmioAdvance that the buffer holds new bytes. Without it they would be
      // dropped instead of written to the file.
      info.dwFlags |= MMIO_DIRTY;
      ASSERT_EQ(MMSYSERR_NOERROR, mmioAdvance(h, &info, MMIO_WRITE));
    }
    *info.pchNext++ = static_cast<char>(byte);
  }
  info.dwFlags |= MMIO_DIRTY;
  // info is a copy, so the file learns of the moved pchNext and the last partial buffer only here.
  // Seeking or closing before this call would miss them.
  ASSERT_EQ(MMSYSERR_NOERROR, mmioSetInfo(h, &info, 0));
  EXPECT_EQ(20004, mmioSeek(h, 0, SEEK_CUR));
  ASSERT_EQ(MMSYSERR_NOERROR, mmioClose(h, 0));
  std::vector<uint8_t> bytes = FileBytes();
  ASSERT_EQ(20004u, bytes.size());
  EXPECT_EQ(0, std::memcmp(bytes.data() + 4, data.data(), data.size()));

  h = Open(MMIO_ALLOCBUF | MMIO_READ);
  ASSERT_EQ(4, mmioSeek(h, 4, SEEK_SET));
  ASSERT_EQ(MMSYSERR_NOERROR, mmioGetInfo(h, &info, 0));
  std::vector<uint8_t> read;
  int refills = 0;
  for (;;) {
    if (info.pchNext == info.pchEndRead) {
      ASSERT_EQ(MMSYSERR_NOERROR, mmioAdvance(h, &info, MMIO_READ));
      ++refills;
      // At the end of the file mmioAdvance still succeeds, so an empty buffer after it is the only
      // sign to stop. The three fills bring 8192, 8192 and 3616 bytes.
      if (info.pchNext == info.pchEndRead) break;  // the end of the file
    }
    read.push_back(static_cast<uint8_t>(*info.pchNext++));
  }
  ASSERT_EQ(MMSYSERR_NOERROR, mmioSetInfo(h, &info, 0));
  EXPECT_EQ(data, read);
  EXPECT_EQ(4, refills);  // empty after the seek, three 8 KiB fills, then the end
  mmioClose(h, 0);
}

// Only a plain file opens: a folder has no bytes, and opening a pipe (or
// reading a device) would wait for ever.
TEST_F(MmioTest, OnlyPlainFilesOpen) {
  for (bool pipe : {false, true}) {
    SCOPED_TRACE(pipe ? "pipe" : "folder");
    ASSERT_EQ(0, pipe ? mkfifo(path_.c_str(), 0600) : mkdir(path_.c_str(), 0700));
    for (DWORD mode : {static_cast<DWORD>(MMIO_READ), static_cast<DWORD>(MMIO_READWRITE)}) {
      MMIOINFO info{};
      EXPECT_EQ(nullptr, mmioOpenA(path_.data(), &info, mode | MMIO_ALLOCBUF));
      // mmioOpenA returns only null on failure, so the reason has to come back through wErrorRet.
      EXPECT_NE(static_cast<UINT>(MMSYSERR_NOERROR), info.wErrorRet);
    }
    // The next pass makes its pipe at the same path, and mkfifo fails if something is there.
    fs::remove(path_);
  }
}

TEST_F(MmioTest, MemoryFilesAreTheirBlock) {
  std::vector<char> block = {'R', 'I', 'F', 'F', 8, 0, 0, 0, 'W', 'A', 'V', 'E', 'x', 'y', 'z', 'w'};
  MMIOINFO open{};
  // FOURCC_MEM with a buffer set makes the caller's block the file, so the block must outlive the
  // handle.
  open.fccIOProc = FOURCC_MEM;
  open.pchBuffer = block.data();
  open.cchBuffer = static_cast<LONG>(block.size());
  HMMIO h = mmioOpenA(nullptr, &open, MMIO_ALLOCBUF | MMIO_READ);
  ASSERT_NE(nullptr, h);
  MMCKINFO riff{};
  ASSERT_EQ(MMSYSERR_NOERROR, mmioDescend(h, &riff, nullptr, 0));
  EXPECT_EQ(mmioFOURCC('W', 'A', 'V', 'E'), riff.fccType);
  MMIOINFO info{};
  ASSERT_EQ(MMSYSERR_NOERROR, mmioGetInfo(h, &info, 0));
  // Descending left the position behind the 12 bytes of header and form type. The pointers lead
  // straight into the block, not to a copy, and end with its 16 bytes.
  EXPECT_EQ(block.data() + 12, info.pchNext);
  EXPECT_EQ(block.data() + 16, info.pchEndRead);
  info.pchNext = info.pchEndRead;
  ASSERT_EQ(MMSYSERR_NOERROR, mmioAdvance(h, &info, MMIO_READ));
  EXPECT_EQ(info.pchNext, info.pchEndRead);  // nothing more
  EXPECT_EQ(-1, mmioWrite(h, "a", 1));       // opened for reading
  EXPECT_EQ(-1, mmioSeek(h, 17, SEEK_SET));
  mmioClose(h, 0);

  MMIOINFO missing{};
  EXPECT_EQ(nullptr, mmioOpenA(const_cast<char*>("/nonexistent/file.wav"), &missing, MMIO_READ));
  EXPECT_EQ(static_cast<UINT>(MMIOERR_FILENOTFOUND), missing.wErrorRet);
}

TEST_F(MmioTest, SearchesStayInsideTheParentAndEndOnBogusSizes) {
  // RIFF of 16 bytes holding "aaaa" (4 bytes); a "bbbb" chunk after the RIFF
  // must not be found inside it. A chunk claiming 4 GB ends the search at
  // the end of the file.
  std::vector<uint8_t> bytes = {'R', 'I', 'F', 'F', 16, 0, 0, 0, 'W', 'A', 'V', 'E',
                                'a', 'a', 'a', 'a', 0, 0, 0, 0,
                                'b', 'b', 'b', 'b', 0, 0, 0, 0,
                                'h', 'u', 'g', 'e', 0xFF, 0xFF, 0xFF, 0xFF};
  WriteFile(bytes);
  HMMIO h = Open(MMIO_ALLOCBUF | MMIO_READ);
  MMCKINFO riff{}, ck{};
  ASSERT_EQ(MMSYSERR_NOERROR, mmioDescend(h, &riff, nullptr, 0));
  ck.ckid = mmioFOURCC('b', 'b', 'b', 'b');
  // The RIFF data starts at offset 8 and ends at 24. The "bbbb" header fills offsets 20 to 27, so
  // it runs past that end.
  EXPECT_EQ(static_cast<MMRESULT>(MMIOERR_CHUNKNOTFOUND), mmioDescend(h, &ck, &riff, MMIO_FINDCHUNK));
  mmioSeek(h, 20, SEEK_SET);
  ck.ckid = mmioFOURCC('z', 'z', 'z', 'z');
  // With no parent only the end of the file bounds the search. In 32 bits, 36 plus the size
  // 0xFFFFFFFF would wrap round to 35, so stepping on by that size could go backwards.
  EXPECT_EQ(static_cast<MMRESULT>(MMIOERR_CHUNKNOTFOUND), mmioDescend(h, &ck, nullptr, MMIO_FINDCHUNK));
  mmioClose(h, 0);

  // The failure is used up by one call: the next Open of the same file works.
  platform::testing::FailCall("mmioOpen", MMIOERR_CANNOTOPEN);
  EXPECT_EQ(nullptr, Open(MMIO_READ));
  EXPECT_NE(nullptr, h = Open(MMIO_READ));
  mmioClose(h, 0);
}

}  // namespace
