// WaveFile: the file it writes, byte for byte; files written elsewhere read
// back sample for sample; damaged files refused or cut to what they hold;
// the read semantics; resources; and what other tools make of its files.
#include "audio/wave_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/rc.h"
#include "sound_fixture.h"
#include "temp_folder.h"
#include "trace_check.h"
#include "wave_builder.h"

namespace {

using namespace wave_test;
using sound_test::Boxed;
using sound_test::BoxCount;
using sound_test::Traced;

// Checks WaveFile from both sides: files it writes are taken apart byte by byte, and files put
// together by the wave_builder.h helpers are opened and read back. The tests store bytes in the
// fixture's folder, open them through WaveFile, and compare results, samples and the header
// format. Trace lines and message boxes are logged outside the fixture, so SetUp clears them
// before each test, and loops that check them case by case must clear them again. Failures of the
// mmio functions are armed by name and have to be disarmed before the next case.
class WaveFileTest : public ::testing::Test {
 protected:
  void SetUp() override { sound_test::WatchTraces(); }

  std::string PathOf(const char* name) { return folder_.Path(name); }
  std::string Store(const char* name, const Bytes& bytes) { return folder_.Store(name, bytes); }
  static Bytes Load(const std::string& path) { return sound_test::TempFolder::Load(path); }
  // Everything the wave file gives from its start.
  static Bytes ReadAll(WaveFile& w) {
    // One Read of up to 1 MiB, trimmed to the count it reports. It starts at the current position,
    // so call it on a freshly opened or reset file; a longer file would come back cut.
    Bytes out(1 << 20);
    DWORD n = 0;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns Bytes.
    EXPECT_EQ(S_OK, w.Read(out.data(), static_cast<DWORD>(out.size()), &n));
    out.resize(n);
    return out;
  }

  sound_test::TempFolder folder_{"wave"};
};

// Writes each format, checks the raw file at computed offsets, then opens it again with WaveFile.
// The raw check comes first so that an error made alike in writer and reader cannot cancel out.
TEST_F(WaveFileTest, WritesTheLayoutAndReadsItBack) {
  struct Case {
    WORD tag, channels, bits;
    size_t samples_bytes;
    // Bytes that follow the WAVEFORMATEX; also its cbSize.
    WORD extra;
  };
  const Case cases[] = {{WAVE_FORMAT_PCM, 1, 8, 1001, 0},  // odd: a pad byte
                        {WAVE_FORMAT_PCM, 2, 16, 40000, 0},
                        {0x0011, 1, 4, 513, 3}};  // not PCM: the whole format, odd extra bytes
  for (const Case& c : cases) {
    SCOPED_TRACE(c.samples_bytes);
    // One block holds the structure and its extra bytes, since the extra bytes must follow it
    // directly in memory: 18 + 3 = 21 bytes in the last case.
    std::vector<uint8_t> format_bytes(sizeof(WAVEFORMATEX) + c.extra, 0);
    auto* f = reinterpret_cast<WAVEFORMATEX*>(format_bytes.data());
    *f = sound_test::Pcm(c.channels, 22050, c.bits);
    // Tag and cbSize are set after the assignment above, which overwrites the whole structure.
    f->wFormatTag = c.tag;
    f->cbSize = c.extra;
    for (WORD i = 0; i < c.extra; ++i) format_bytes[sizeof(WAVEFORMATEX) + i] = static_cast<uint8_t>(0xA0 + i);
    Bytes samples = Pattern(c.samples_bytes, c.channels);
    std::string path = PathOf("written.wav");
    {
      WaveFile w;
      ASSERT_EQ(S_OK, w.Open(path.c_str(), f, WAVEFILE_WRITE));
      EXPECT_EQ(0u, w.GetSize());
      UINT wrote = 0;
      // In uneven pieces, across the write buffer's refills.
      for (size_t at = 0; at < samples.size(); at += 7777) {
        // The last piece is the remainder: 40000 bytes go out as five pieces of 7777 and one of
        // 1115.
        UINT n = static_cast<UINT>(std::min<size_t>(7777, samples.size() - at));
        ASSERT_EQ(S_OK, w.Write(n, samples.data() + at, &wrote));
        ASSERT_EQ(n, wrote);
      }
      // Closed by hand, since a destructor could not report a failure, and before the file is
      // loaded, since Close completes it.
      ASSERT_EQ(S_OK, w.Close());
    }
    Bytes file = Load(path);
    // A PCM format is stored as its first 16 bytes, without cbSize; other formats keep cbSize and
    // the extra bytes.
    size_t fmt_size = c.tag == WAVE_FORMAT_PCM ? 16 : 18 + c.extra;
    size_t fmt_padded = fmt_size + (fmt_size & 1);
    // RIFF header 12, fmt header 8 and its padded body, the whole fact chunk 12, data header 8.
    // PCM gives 56; the last case has a 21-byte format padded to 22, so 62.
    size_t data_at = 12 + 8 + fmt_padded + 12 + 8;
    size_t pad = samples.size() & 1;
    ASSERT_EQ(data_at + samples.size() + pad, file.size());
    EXPECT_EQ(0, std::memcmp(file.data(), "RIFF", 4));
    // The RIFF size leaves out its own tag and size field but counts the pad byte: 1001 samples
    // make a file of 56 + 1001 + 1 = 1058 bytes and a RIFF size of 1050.
    EXPECT_EQ(file.size() - 8, Get32(file, 4));
    EXPECT_EQ(0, std::memcmp(file.data() + 8, "WAVEfmt ", 8));
    EXPECT_EQ(fmt_size, Get32(file, 16));
    EXPECT_EQ(0, std::memcmp(file.data() + 20, format_bytes.data(), c.tag == WAVE_FORMAT_PCM ? 16 : fmt_size));
    size_t fact_at = 20 + fmt_padded;
    EXPECT_EQ(0, std::memcmp(file.data() + fact_at, "fact", 4));
    EXPECT_EQ(4u, Get32(file, fact_at + 4));
    EXPECT_EQ(0u, Get32(file, fact_at + 8));  // 0xFFFFFFFF until Close
    EXPECT_EQ(0, std::memcmp(file.data() + data_at - 8, "data", 4));
    // Unlike the RIFF size, the data size leaves out the pad byte, so an odd count reads back odd.
    EXPECT_EQ(samples.size(), Get32(file, data_at - 4));
    EXPECT_EQ(0, std::memcmp(file.data() + data_at, samples.data(), samples.size()));

    WaveFile r;
    ASSERT_EQ(S_OK, r.Open(path.c_str(), nullptr, WAVEFILE_READ));
    EXPECT_EQ(samples.size(), r.GetSize());
    // For PCM the file holds no cbSize, so the reader has to supply the 0 itself.
    EXPECT_EQ(c.extra, r.m_pwfx->cbSize);
    EXPECT_EQ(0, std::memcmp(r.m_pwfx, format_bytes.data(), c.tag == WAVE_FORMAT_PCM ? 16 : fmt_size));
    EXPECT_EQ(samples, ReadAll(r));
  }
  EXPECT_EQ(0u, BoxCount());
}

// Each case is a whole file in memory with the result of opening it. Header sizes that disagree
// with the bytes present shorten the data, while a missing or unusable format or data chunk fails
// the open.
TEST_F(WaveFileTest, ReadsWhatFilesReallyHoldAndRefusesDamagedOnes) {
  const Bytes samples = Pattern(3001);
  const Bytes pcm = PcmFormat(1, 11025, 8);
  // The 16-byte format followed by a cbSize of 0, which makes 18 bytes.
  Bytes pcm18 = pcm;
  Put16(pcm18, 0);
  Bytes extensible = PcmFormat(2, 44100, 16, 0xFFFE);
  // cbSize 22 covers what follows: 2 + 4 for valid bits and mask, 16 for the sub-format.
  Put16(extensible, 22);
  Put16(extensible, 16);         // valid bits
  Put32(extensible, 3);          // channel mask
  Put32(extensible, 1);          // the PCM sub-format
  Put16(extensible, 0);
  Put16(extensible, 0x10);
  for (uint8_t b : {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}) extensible.push_back(b);
  Bytes past_chunk = PcmFormat(1, 8000, 4, 0x0011);
  Put16(past_chunk, 40);  // 40 extra bytes in a chunk of 20
  Put16(past_chunk, 0);
  const Bytes data = Chunk("data", samples);
  // Nine bytes, so a pad byte follows; a reader that does not step over it looks for the next
  // chunk one byte early.
  const Bytes list = Chunk("LIST", Pattern(9, 7));

  struct Case {
    const char* what;
    Bytes file;
    HRESULT result;
    size_t size;       // the samples it reads, when it opens
    WORD extra;        // the format's cbSize
    const char* trace;  // the failure's trace
    bool box;
  };
  // Where sizes disagree, the smaller bound wins: a RIFF size of 4 + 24 + 8 + 1000 covers the
  // form, the fmt chunk, the data header and 1000 samples, so 1000 are read although the chunk has
  // 3001. A RIFF size of 0 sets no such bound.
  const Case cases[] = {
      {"plain", Wave({Chunk("fmt ", pcm), data}), S_OK, 3001, 0, nullptr, false},
      {"LIST before fmt, odd chunks", Wave({list, Chunk("fmt ", pcm), list, data}), S_OK, 3001, 0, nullptr, false},
      {"data before fmt", Wave({data, Chunk("fmt ", pcm)}), S_OK, 3001, 0, nullptr, false},
      {"PCM fmt of 18 bytes", Wave({Chunk("fmt ", pcm18), data}), S_OK, 3001, 0, nullptr, false},
      {"extensible", Wave({Chunk("fmt ", extensible), data}), S_OK, 3001, 22, nullptr, false},
      {"non-PCM fmt of 16 bytes", Wave({Chunk("fmt ", PcmFormat(1, 8000, 4, 0x0011)), data}), S_OK, 3001, 0,
       nullptr, false},
      // Cut to the file's end, which here is the pad byte.
      {"data larger than the file", Wave({Chunk("fmt ", pcm), Chunk("data", samples, 1000000)}), S_OK, 3002, 0,
       nullptr, false},
      {"unfinished recording", Wave({Chunk("fmt ", pcm), Chunk("data", samples, 0xFFFFFFFF)}, 0), S_OK, 3002, 0,
       nullptr, false},
      {"RIFF smaller than its data", Wave({Chunk("fmt ", pcm), data}, 4 + 24 + 8 + 1000), S_OK, 1000, 0,
       nullptr, false},
      {"another form", Wave({Chunk("fmt ", pcm), data}, -1, "AVI "), E_FAIL, 0, 0, "mmioFOURCC", false},
      {"fmt of 14 bytes", Wave({Chunk("fmt ", Bytes(pcm.begin(), pcm.begin() + 14)), data}), E_FAIL, 0, 0,
       "sizeof(PCMWAVEFORMAT)", true},
      {"cbSize past its chunk", Wave({Chunk("fmt ", past_chunk), data}), E_FAIL, 0, 0, "mmioRead", true},
      {"no fmt", Wave({data}), E_FAIL, 0, 0, "mmioDescend", true},
      {"no data", Wave({Chunk("fmt ", pcm)}), E_FAIL, 0, 0, "ResetFile", true},
      {"truncated header", Bytes{'R', 'I', 'F', 'F', 4, 0}, E_FAIL, 0, 0, "mmioDescend", true},
      {"empty file", Bytes{}, E_FAIL, 0, 0, "mmioDescend", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared for each case, or a box from an earlier failure would count against a later one.
    sound_test::WatchTraces();
    std::string path = Store("in.wav", c.file);
    WaveFile w;
    EXPECT_EQ(c.result, w.Open(path.c_str(), nullptr, WAVEFILE_READ));
    if (SUCCEEDED(c.result)) {
      EXPECT_EQ(c.size, w.GetSize());
      ASSERT_NE(nullptr, w.m_pwfx);
      EXPECT_EQ(c.extra, w.m_pwfx->cbSize);
      // Cases that run to the file's end also read the pad byte, 3001 + 1 = 3002, so the expected
      // bytes are a prefix of the samples plus one zero.
      Bytes padded = samples;
      padded.push_back(0);
      EXPECT_EQ(Bytes(padded.begin(), padded.begin() + static_cast<long>(c.size)), ReadAll(w));
      EXPECT_EQ(0u, BoxCount());
    } else {
      EXPECT_EQ(0u, w.GetSize());
      EXPECT_TRUE(Traced(c.trace, "E_FAIL")) << platform::testing::DebugOutput();
      // A file of another form is traced but shows no box; the other failures here show one.
      EXPECT_EQ(c.box, Boxed(c.trace));
      // ResetFile fails only after the header was read, when the data chunk is looked for, so
      // there is no ReadMMIO trace in that case.
      if (std::string(c.trace) != "ResetFile") {
        // The header was not read: the open says so quietly, the file is closed.
        EXPECT_TRUE(Traced("ReadMMIO"));
        EXPECT_FALSE(Boxed("ReadMMIO"));
        EXPECT_EQ(nullptr, w.m_hmmio);
      }
    }
  }
}

// Reads of mixed sizes must join up without a gap, stop at the end of the data chunk and start
// over after ResetFile. The LIST chunk behind the data would show up in the result if a read ran
// on.
TEST_F(WaveFileTest, ReadsCountDownTheDataUntilReset) {
  const Bytes samples = Pattern(150000, 3);
  std::string path = Store("long.wav", Wave({Chunk("fmt ", PcmFormat(2, 22050, 16)), Chunk("data", samples),
                                             Chunk("LIST", Pattern(100))}));
  WaveFile w;
  ASSERT_EQ(S_OK, w.Open(path.c_str(), nullptr, WAVEFILE_READ));
  Bytes got;
  // Across the file buffer's refills (64 KiB).
  for (DWORD n : {1u, 777u, 65536u, 9000u, 70000u, 8192u}) {
    Bytes part(n);
    // Preset to a count none of these reads returns, so a count left unset shows.
    DWORD read = 12345;
    ASSERT_EQ(S_OK, w.Read(part.data(), n, &read));
    got.insert(got.end(), part.begin(), part.begin() + read);
  }
  EXPECT_EQ(samples, got);  // the last read got only the 4686 bytes left
  Bytes more(10);
  DWORD read = 99;
  EXPECT_EQ(S_OK, w.Read(more.data(), 10, &read));
  EXPECT_EQ(0u, read);
  EXPECT_EQ(S_OK, w.ResetFile());
  EXPECT_EQ(S_OK, w.Read(more.data(), 10, &read));
  EXPECT_EQ(Bytes(samples.begin(), samples.begin() + 10), more);
  EXPECT_EQ(E_INVALIDARG, w.Read(nullptr, 10, &read));
  // The count is required when reading a file, though it is optional in memory mode.
  EXPECT_EQ(E_INVALIDARG, w.Read(more.data(), 10, nullptr));
  // Opened for reading: nothing to write into.
  UINT wrote = 7;
  EXPECT_EQ(E_NOTIMPL, w.Write(1, more.data(), &wrote));

  WaveFile closed;
  // An object never opened reports that it is not initialized, whereas bad arguments to Open give
  // E_INVALIDARG.
  EXPECT_EQ(CO_E_NOTINITIALIZED, closed.Read(more.data(), 10, &read));
  EXPECT_EQ(CO_E_NOTINITIALIZED, closed.ResetFile());
  EXPECT_EQ(E_INVALIDARG, closed.Open(nullptr, nullptr, WAVEFILE_READ));
  WAVEFORMATEX f = sound_test::Pcm(1, 8000, 8);
  EXPECT_EQ(E_INVALIDARG, closed.Open(nullptr, &f, WAVEFILE_WRITE));
  EXPECT_EQ(E_INVALIDARG, closed.Open(PathOf("out.wav").c_str(), nullptr, WAVEFILE_WRITE));
}

// The 100 bytes are read as 60, 40 and 0, and ResetFile goes back to the first byte. The block and
// the format stay the caller's and must outlive their use by the object.
TEST_F(WaveFileTest, MemoryModeReadsTheCallersBlock) {
  Bytes block = Pattern(100, 9);
  WAVEFORMATEX caller_format = sound_test::Pcm(1, 8000, 8);
  WaveFile w;
  ASSERT_EQ(S_OK, w.OpenFromMemory(block.data(), 100, &caller_format, WAVEFILE_READ));
  // The very pointer passed in, not a copy, so WaveFile must not free it.
  EXPECT_EQ(&caller_format, w.m_pwfx);
  // Memory mode reports size 0 although the block has 100 bytes.
  EXPECT_EQ(0u, w.GetSize());
  Bytes part(60);
  DWORD read = 0;
  ASSERT_EQ(S_OK, w.Read(part.data(), 60, &read));
  EXPECT_EQ(60u, read);
  ASSERT_EQ(S_OK, w.Read(part.data(), 60, nullptr));  // the count is optional
  ASSERT_EQ(S_OK, w.Read(part.data(), 60, &read));
  EXPECT_EQ(0u, read);
  ASSERT_EQ(S_OK, w.ResetFile());
  ASSERT_EQ(S_OK, w.Read(part.data(), 60, &read));
  EXPECT_EQ(Bytes(block.begin(), block.begin() + 60), part);
  EXPECT_EQ(E_INVALIDARG, w.Read(nullptr, 1, &read));
  UINT wrote;
  EXPECT_EQ(E_NOTIMPL, w.Write(1, part.data(), &wrote));
  // A file opened afterwards does not free the caller's format (the
  // sanitizer build would report it).
  std::string path = Store("after.wav", Wave({Chunk("fmt ", PcmFormat(1, 8000, 8)), Chunk("data", Pattern(10))}));
  // Opened on the same object, which has to drop the borrowed format and switch from memory to
  // file reading.
  ASSERT_EQ(S_OK, w.Open(path.c_str(), nullptr, WAVEFILE_READ));
  EXPECT_EQ(10u, w.GetSize());
  EXPECT_EQ(8000u, caller_format.nSamplesPerSec);

  WaveFile writing;
  EXPECT_EQ(E_NOTIMPL, writing.OpenFromMemory(block.data(), 100, &caller_format, WAVEFILE_WRITE));
}

TEST_F(WaveFileTest, ResourcesAreTheFallbackForNamesThatAreNoFile) {
  static const Bytes kWav = Wave({Chunk("fmt ", PcmFormat(1, 22050, 16)), Chunk("data", Pattern(64))});
  // The entry points into kWav's storage, so the bytes must stay in place as long as the resource
  // can be looked up; both are static for that reason.
  static const rc::Resource kTable[] = {{"WAV", "TESTWAV", 1033, kWav.data(), static_cast<DWORD>(kWav.size())}};
  rc::RegisterModuleResources(kTable, 1);

  WaveFile bounce;  // the program's own, of type "WAVE"
  ASSERT_EQ(S_OK, bounce.Open("BOUNCE", nullptr, WAVEFILE_READ));
  // These figures belong to the BOUNCE resource itself and change with it.
  EXPECT_EQ(13424u, bounce.GetSize());
  EXPECT_EQ(11025u, bounce.m_pwfx->nSamplesPerSec);
  WaveFile wav;  // type "WAV", any case
  ASSERT_EQ(S_OK, wav.Open("testwav", nullptr, WAVEFILE_READ));
  EXPECT_EQ(64u, wav.GetSize());
  // The data chunk comes last and has an even size, so the file's final 64 bytes are exactly the
  // samples.
  EXPECT_EQ(Bytes(kWav.end() - 64, kWav.end()), ReadAll(wav));

  WaveFile none;
  EXPECT_EQ(E_FAIL, none.Open("NO SUCH SOUND", nullptr, WAVEFILE_READ));
  EXPECT_TRUE(Traced("FindResource", "E_FAIL"));
  // A name that is neither file nor resource is traced without a box.
  EXPECT_EQ(0u, BoxCount());
  EXPECT_EQ(0u, none.GetSize());
}

TEST_F(WaveFileTest, OtherToolsReadWhatItWritesAndItReadsWhatTheyWrite) {
  if (std::system("python3 -c 'import wave' 2>/dev/null") != 0) GTEST_SKIP() << "no python3";
  // Python's wave module reads a file written here...
  WAVEFORMATEX f = sound_test::Pcm(2, 44100, 16);
  // 1000 frames of two 16-bit channels, 4 bytes each; the script below expects that frame count.
  Bytes samples = Pattern(4 * 1000, 5);
  std::string ours = PathOf("ours.wav");
  {
    WaveFile w;
    ASSERT_EQ(S_OK, w.Open(ours.c_str(), &f, WAVEFILE_WRITE));
    UINT wrote;
    ASSERT_EQ(S_OK, w.Write(static_cast<UINT>(samples.size()), samples.data(), &wrote));
  }  // closed by the destructor
  std::string raw = PathOf("ours.raw");
  // A failed assert makes Python exit with a non-zero status, which is how the script reports a
  // mismatch.
  std::string read_ours = "python3 -c \"import wave,sys; w=wave.open(sys.argv[1]); "
                          "assert (w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes()) == (2, 2, 44100, 1000); "
                          "open(sys.argv[2], 'wb').write(w.readframes(1000))\" " + ours + " " + raw;
  ASSERT_EQ(0, std::system(read_ours.c_str()));
  EXPECT_EQ(samples, Load(raw));

  // ...and this reads one it wrote (8-bit mono, an odd number of samples).
  std::string theirs = PathOf("theirs.wav");
  Store("theirs.raw", Pattern(777, 6));
  std::string write_theirs = "python3 -c \"import wave,sys; w=wave.open(sys.argv[1], 'wb'); "
                             "w.setnchannels(1); w.setsampwidth(1); w.setframerate(8000); "
                             "w.writeframes(open(sys.argv[2], 'rb').read()); w.close()\" " + theirs + " " +
                             PathOf("theirs.raw");
  ASSERT_EQ(0, std::system(write_theirs.c_str()));
  WaveFile r;
  ASSERT_EQ(S_OK, r.Open(theirs.c_str(), nullptr, WAVEFILE_READ));
  EXPECT_EQ(8000u, r.m_pwfx->nSamplesPerSec);
  EXPECT_EQ(8, r.m_pwfx->wBitsPerSample);
  // The same length and seed give the same bytes again, so the pattern need not be kept.
  EXPECT_EQ(Pattern(777, 6), ReadAll(r));
}

// Makes one mmio function fail at a time and checks which operation the trace names. Steps inside
// a helper are traced under the helper's name when opening for writing, such as WriteMMIO or
// ResetFile.
TEST_F(WaveFileTest, FailuresOfTheFileFunctionsAreTraced) {
  // Longer than the file buffer, so that a read refills it.
  std::string path = Store("ok.wav", Wave({Chunk("fmt ", PcmFormat(1, 8000, 8)), Chunk("data", Pattern(200000))}));
  struct Case {
    const char* call;
    // How many calls succeed before the failing one. With mmioCreateChunk, 3 lets RIFF, fmt and
    // fact through and hits the data chunk.
    int skip;
    const char* trace;
  };
  // Reading: the direct buffer's calls inside Read.
  for (const Case& c : {Case{"mmioGetInfo", 0, "mmioGetInfo"}, Case{"mmioAdvance", 0, "mmioAdvance"},
                        Case{"mmioSetInfo", 0, "mmioSetInfo"}}) {
    SCOPED_TRACE(c.call);
    sound_test::WatchTraces();
    WaveFile w;
    ASSERT_EQ(S_OK, w.Open(path.c_str(), nullptr, WAVEFILE_READ));
    // Armed only after Open succeeded, so that the failure falls inside Read.
    platform::testing::FailCall(c.call, MMIOERR_CANNOTREAD, c.skip);
    Bytes out(200000);
    DWORD n;
    EXPECT_EQ(E_FAIL, w.Read(out.data(), 200000, &n));
    EXPECT_TRUE(Traced(c.trace, "E_FAIL"));
    EXPECT_TRUE(Boxed(c.trace));
    platform::testing::ClearCallFailures();
  }
  // Writing: each step of the header, the data chunk and the close.
  WAVEFORMATEX f = sound_test::Pcm(1, 8000, 8);
  for (const Case& c : {Case{"mmioOpen", 0, "mmioOpen"}, Case{"mmioCreateChunk", 0, "WriteMMIO"},
                        Case{"mmioWrite", 1, "WriteMMIO"}, Case{"mmioCreateChunk", 3, "ResetFile"},
                        Case{"mmioGetInfo", 0, "ResetFile"}}) {
    SCOPED_TRACE(std::string(c.call) + " " + std::to_string(c.skip));
    sound_test::WatchTraces();
    // Armed before Open here, because opening for writing already creates the header and the data
    // chunk.
    platform::testing::FailCall(c.call, MMIOERR_CANNOTWRITE, c.skip);
    WaveFile w;
    EXPECT_EQ(E_FAIL, w.Open(PathOf("out.wav").c_str(), &f, WAVEFILE_WRITE));
    EXPECT_TRUE(Traced(c.trace, "E_FAIL"));
    // Disarmed while w still exists, so its destructor runs with working file functions.
    platform::testing::ClearCallFailures();
  }
  for (const Case& c : {Case{"mmioSetInfo", 0, "mmioSetInfo"}, Case{"mmioAscend", 0, "mmioAscend"},
                        Case{"mmioDescend", 0, "mmioDescend"}}) {
    SCOPED_TRACE(c.call);
    sound_test::WatchTraces();
    WaveFile w;
    ASSERT_EQ(S_OK, w.Open(PathOf("out.wav").c_str(), &f, WAVEFILE_WRITE));
    platform::testing::FailCall(c.call, MMIOERR_CANNOTWRITE, c.skip);
    EXPECT_EQ(E_FAIL, w.Close());
    EXPECT_TRUE(Traced(c.trace, "E_FAIL"));
    EXPECT_EQ(nullptr, w.m_hmmio);  // closed all the same, once
    platform::testing::ClearCallFailures();
    // The failed Close already gave up the handle, so a second one finds nothing open.
    EXPECT_EQ(CO_E_NOTINITIALIZED, w.Close());
  }
}

}  // namespace
