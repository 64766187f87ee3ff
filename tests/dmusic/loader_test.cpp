// The loader: its search directory, what each file answers, objects from
// memory, the cache with its release and garbage collection, and the
// stand-ins for content it cannot read.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "music_files.h"
#include "platform/dmusic.h"
#include "testing/dmusic.h"
#include "testing/midi_file_builder.h"

using music_files::TempFolder;
using music_files::Wave;
using music_files::Wide;
namespace pt = platform::testing;

namespace {

// Gives each test its own loader, searching a temporary folder that is empty at the start. A test
// must release every object it was handed, because TearDown counts what is still alive; objects
// held only by the loader's cache may stay, since they have to go with the loader.
class LoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pt::ResetMusicStandIns();
    ASSERT_EQ(S_OK, CoInitialize(nullptr));
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_DirectMusicLoader, nullptr, CLSCTX_INPROC, IID_IDirectMusicLoader8,
                                     reinterpret_cast<void**>(&loader)));
    ASSERT_EQ(S_OK, loader->SetSearchDirectory(GUID_DirectMusicAllTypes, Wide(folder.path()).c_str(), FALSE));
  }
  void TearDown() override {
    // A failed assertion in SetUp can leave the loader null, and TearDown still runs then.
    if (loader) loader->Release();
    CoUninitialize();
    // Counted only after the loader is gone, because its cache may hold segments until that
    // moment.
    EXPECT_EQ(0, pt::LiveMusicObjects().Total());
    pt::ResetMusicStandIns();
  }

  // The interface asked for must match the pointer type behind out, since the cast hides a
  // mismatch from the compiler.
  HRESULT Load(const std::string& name, REFGUID clsid, REFIID iid, IUnknown** out) {
    return loader->LoadObjectFromFile(clsid, iid, Wide(name).c_str(), reinterpret_cast<void**>(out));
  }
  HRESULT LoadSegment(const std::string& name, IDirectMusicSegment8** out) {
    return loader->LoadObjectFromFile(CLSID_DirectMusicSegment, IID_IDirectMusicSegment8, Wide(name).c_str(),
                                      reinterpret_cast<void**>(out));
  }

  TempFolder folder;
  IDirectMusicLoader8* loader = nullptr;
};

TEST_F(LoaderTest, FailedOpenExactlyWhenTheFileDoesNotOpen) {
  std::vector<uint8_t> midi = [] {
    pt::MidiFileBuilder b;
    b.Track().Message(0, 0x90, 60, 100).Message(480, 0x80, 60, 0).EndOfTrack();
    return b.Build();
  }();
  // Dropping the last four bytes leaves the track chunk declaring more data than the file holds,
  // while the header is still recognised as MIDI.
  std::vector<uint8_t> cut_midi(midi.begin(), midi.end() - 4);
  std::vector<uint8_t> no_data = Wave(22050, 1, 100);
  // In a plain wave file the RIFF header takes 12 bytes and the format chunk 24, so 36 bytes end
  // just before the data chunk.
  no_data.resize(36);
  std::vector<uint8_t> float_wave = Wave(22050, 1, 100);
  // Byte 20 is the low byte of the format tag; 3 means floating-point samples where 1 means PCM.
  float_wave[20] = 3;
  folder.Write("sound.wav", Wave(22050, 1, 100));
  folder.Write("song.mid", midi);
  folder.Write("cut.mid", cut_midi);
  folder.Write("no_data.wav", no_data);
  folder.Write("float.wav", float_wave);
  folder.Write("notes.txt", {'h', 'e', 'l', 'l', 'o'});
  folder.Write("empty.mid", {});
  std::filesystem::create_directory(folder.path() + "/folder.wav");
  ASSERT_EQ(0, mkfifo((folder.path() + "/pipe.mid").c_str(), 0600));  // opening it would wait for a writer

  // The failures fall into three groups: a path that is not an openable regular file, content of a
  // known kind that is damaged, and content of no known kind. An empty file belongs to the last
  // group, because it has no header to recognise it by.
  struct Case {
    const char* name;
    HRESULT expected;
  } cases[] = {
      {"sound.wav", S_OK},
      {"song.mid", S_OK},
      {"missing.wav", DMUS_E_LOADER_FAILEDOPEN},
      {"folder.wav", DMUS_E_LOADER_FAILEDOPEN},
      {"pipe.mid", DMUS_E_LOADER_FAILEDOPEN},
      {"cut.mid", DMUS_E_INVALIDFILE},
      {"no_data.wav", DMUS_E_INVALIDFILE},
      {"float.wav", DMUS_E_LOADER_FORMATNOTSUPPORTED},
      {"notes.txt", DMUS_E_LOADER_FORMATNOTSUPPORTED},
      {"empty.mid", DMUS_E_LOADER_FORMATNOTSUPPORTED},
  };
  for (const Case& c : cases) {
    // Starting from a non-null value shows that a failed load clears the pointer instead of
    // leaving it alone.
    IDirectMusicSegment8* segment = reinterpret_cast<IDirectMusicSegment8*>(1);
    EXPECT_EQ(c.expected, LoadSegment(c.name, &segment)) << c.name;
    EXPECT_EQ(c.expected == S_OK, segment != nullptr) << c.name;
    if (segment) segment->Release();
  }
  // A full path does not use the search directory, and '\' separates too.
  IDirectMusicSegment8* segment = nullptr;
  std::string full = folder.path() + "/sound.wav";
  ASSERT_EQ(S_OK, LoadSegment(full, &segment));
  segment->Release();
  std::filesystem::create_directory(folder.path() + "/sub");
  folder.Write("sub/deep.wav", Wave(22050, 1, 10));
  ASSERT_EQ(S_OK, LoadSegment("sub\\deep.wav", &segment));
  segment->Release();
}

TEST_F(LoaderTest, TheSearchDirectoryAndItsNames) {
  std::u16string missing = Wide(folder.path() + "/nowhere");
  EXPECT_EQ(DMUS_E_LOADER_BADPATH, loader->SetSearchDirectory(GUID_DirectMusicAllTypes, missing.c_str(), FALSE));
  // S_FALSE means the directory was already the current one, which also shows that the refused
  // path above did not replace the one from SetUp.
  EXPECT_EQ(S_FALSE, loader->SetSearchDirectory(GUID_DirectMusicAllTypes, Wide(folder.path()).c_str(), FALSE));
  EXPECT_EQ(E_POINTER, loader->SetSearchDirectory(GUID_DirectMusicAllTypes, nullptr, FALSE));

  // A name in UTF-16 reaches the file system as UTF-8.
  folder.Write("caf\xC3\xA9.wav", Wave(22050, 1, 10));
  std::u16string name = u"caf\u00E9.wav";
  IDirectMusicSegment8* segment = nullptr;
  ASSERT_EQ(S_OK, loader->LoadObjectFromFile(CLSID_DirectMusicSegment, IID_IDirectMusicSegment8, name.c_str(),
                                             reinterpret_cast<void**>(&segment)));
  segment->Release();
  // Names that do not fit a descriptor's file name are refused.
  std::u16string long_name(MAX_PATH, u'a');
  // MAX_PATH characters fill the descriptor's array completely and leave no room for the
  // terminating null.
  EXPECT_EQ(DMUS_E_LOADER_BADPATH, loader->LoadObjectFromFile(CLSID_DirectMusicSegment, IID_IDirectMusicSegment8,
                                                              long_name.c_str(), reinterpret_cast<void**>(&segment)));
  // 0xD800 is the first half of a surrogate pair with no second half after it, so the name has no
  // valid UTF-8 form.
  std::u16string broken = u"a\xD800.wav";
  EXPECT_EQ(DMUS_E_LOADER_BADPATH, loader->LoadObjectFromFile(CLSID_DirectMusicSegment, IID_IDirectMusicSegment8,
                                                              broken.c_str(), reinterpret_cast<void**>(&segment)));
  // The pointer still held the segment released above, so null proves that the refused loads
  // cleared it.
  EXPECT_EQ(nullptr, segment);
}

TEST_F(LoaderTest, ObjectsFromMemoryAndTheDescriptorsChecks) {
  std::vector<uint8_t> bytes = Wave(11025, 1, 11025);  // one second
  DMUS_OBJECTDESC desc = {};
  desc.dwSize = sizeof desc;
  // These flags say which fields of the descriptor count. The table below drops them one at a time
  // to see what is missed first.
  desc.dwValidData = DMUS_OBJ_CLASS | DMUS_OBJ_MEMORY;
  desc.guidClass = CLSID_DirectMusicSegment;
  desc.llMemLength = static_cast<LONGLONG>(bytes.size());
  // The descriptor only points at the bytes, so the vector has to stay alive and unchanged while
  // descriptors made from it are in use.
  desc.pbMemData = bytes.data();
  IDirectMusicSegment8* segment = nullptr;
  ASSERT_EQ(S_OK, loader->GetObject(&desc, IID_IDirectMusicSegment8, reinterpret_cast<void**>(&segment)));
  MUSIC_TIME length = 0;
  EXPECT_EQ(S_OK, segment->GetLength(&length));
  // 11025 frames at 11025 a second last 1 s; at 120 beats a minute that is two quarters, 2 * 768 =
  // 1536 in music time.
  EXPECT_EQ(2 * DMUS_PPQ, length);  // two quarter notes at 120 beats a minute
  // A sound has no band track to follow General MIDI, and no audio path
  // configuration of its own.
  EXPECT_EQ(DMUS_E_TRACK_NOT_FOUND, segment->SetParam(GUID_StandardMIDIFile, 0xFFFFFFFF, 0, 0, nullptr));
  IUnknown* config = reinterpret_cast<IUnknown*>(1);
  EXPECT_TRUE(FAILED(segment->GetAudioPathConfig(&config)));
  EXPECT_EQ(nullptr, config);
  EXPECT_EQ(E_POINTER, segment->Download(nullptr));
  // The loader is a valid COM object but neither a performance nor an audio path, so it gets a
  // different answer from null.
  EXPECT_EQ(E_INVALIDARG, segment->Download(loader));
  segment->Release();

  // Each row copies the descriptor that has just worked and spoils one field, so the answer can
  // only come from that field. In the last row 30 bytes end inside the format chunk.
  struct Case {
    const char* what;
    DMUS_OBJECTDESC desc;
    HRESULT expected;
  } cases[] = {
      {"no class", [&] { auto d = desc; d.dwValidData = DMUS_OBJ_MEMORY; return d; }(), DMUS_E_LOADER_NOCLASSID},
      {"old size", [&] { auto d = desc; d.dwSize = 16; return d; }(), E_INVALIDARG},
      {"no data", [&] { auto d = desc; d.pbMemData = nullptr; return d; }(), E_POINTER},
      {"no length", [&] { auto d = desc; d.llMemLength = 0; return d; }(), E_INVALIDARG},
      {"no place", [&] { auto d = desc; d.dwValidData = DMUS_OBJ_CLASS; return d; }(), DMUS_E_LOADER_NOFILENAME},
      {"cut short", [&] { auto d = desc; d.llMemLength = 30; return d; }(), DMUS_E_INVALIDFILE},
  };
  for (Case& c : cases) {
    EXPECT_EQ(c.expected, loader->GetObject(&c.desc, IID_IDirectMusicSegment8, reinterpret_cast<void**>(&segment)))
        << c.what;
    EXPECT_EQ(nullptr, segment) << c.what;
  }
  // The descriptor is the good one again, so only the interface, which a segment does not have,
  // can cause the failure.
  EXPECT_EQ(E_NOINTERFACE, loader->GetObject(&desc, IID_IDirectMusicLoader8, reinterpret_cast<void**>(&segment)));
}

TEST_F(LoaderTest, TheCacheHoldsObjectsUntilTheyAreReleasedFromIt) {
  folder.Write("sound.wav", Wave(22050, 1, 100));
  IDirectMusicSegment8* first = nullptr;
  IDirectMusicSegment8* second = nullptr;
  ASSERT_EQ(S_OK, LoadSegment("sound.wav", &first));
  ASSERT_EQ(S_OK, LoadSegment("sound.wav", &second));
  // The second load returns the cached object with a reference of its own, which is why it is
  // released separately.
  EXPECT_EQ(first, second);
  second->Release();

  EXPECT_EQ(S_OK, loader->ReleaseObjectByUnknown(first));
  // The object is still alive through the test's own reference, but the cache no longer knows it,
  // so the second call has nothing to do.
  EXPECT_EQ(S_FALSE, loader->ReleaseObjectByUnknown(first));
  ASSERT_EQ(S_OK, LoadSegment("sound.wav", &second));
  // The first segment must still be held here; had it been freed, the new one could have been
  // given the same address and the comparison would mean nothing.
  EXPECT_NE(first, second);
  first->Release();  // released from the cache, so this was the last reference
  EXPECT_EQ(1, pt::LiveMusicObjects().segments);

  // Garbage collection lets go of what only the cache holds.
  folder.Write("other.wav", Wave(22050, 1, 100));
  IDirectMusicSegment8* other = nullptr;
  ASSERT_EQ(S_OK, LoadSegment("other.wav", &other));
  other->Release();
  // One segment is held by the test and the cache, the other by the cache alone. Only the second
  // can be collected next.
  EXPECT_EQ(2, pt::LiveMusicObjects().segments);
  loader->CollectGarbage();
  EXPECT_EQ(1, pt::LiveMusicObjects().segments);
  second->Release();

  // Without the cache each load is its own object.
  EXPECT_EQ(S_OK, loader->EnableCache(GUID_DirectMusicAllTypes, FALSE));
  // This file was collected above, so neither load can be answered from an entry the cache still
  // has.
  ASSERT_EQ(S_OK, LoadSegment("other.wav", &first));
  ASSERT_EQ(S_OK, LoadSegment("other.wav", &second));
  EXPECT_NE(first, second);
  first->Release();
  second->Release();
  EXPECT_EQ(1, pt::LiveMusicObjects().segments);  // "sound.wav", still cached
  EXPECT_EQ(S_OK, loader->ClearCache(GUID_DirectMusicAllTypes));
  EXPECT_EQ(0, pt::LiveMusicObjects().segments);
}

TEST_F(LoaderTest, ContentItCannotReadFailsUnlessAStandInIsProgrammed) {
  // Both files hold the same twelve bytes, a RIFF header with a form type and no chunks. Any
  // difference in how they load therefore comes from the name that was programmed and not from the
  // content.
  folder.Write("theme.sty", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'D', 'M', 'S', 'T'});
  folder.Write("plain.sty", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'D', 'M', 'S', 'T'});
  IUnknown* style = nullptr;
  EXPECT_EQ(DMUS_E_LOADER_FORMATNOTSUPPORTED, Load("theme.sty", CLSID_DirectMusicStyle, IID_IDirectMusicStyle8, &style));

  pt::FakeStyle fake;
  fake.motifs["Hit"] = pt::FakeMotif{};
  pt::ProgramStyleFile("theme.sty", fake);
  ASSERT_EQ(S_OK, Load("theme.sty", CLSID_DirectMusicStyle, IID_IDirectMusicStyle8, &style));
  style->Release();
  EXPECT_EQ(DMUS_E_LOADER_FORMATNOTSUPPORTED, Load("plain.sty", CLSID_DirectMusicStyle, IID_IDirectMusicStyle8, &style));
  // The stand-in answers as its own class only, and only from a file that opens.
  IDirectMusicSegment8* segment = nullptr;
  EXPECT_EQ(DMUS_E_LOADER_FORMATNOTSUPPORTED, LoadSegment("theme.sty", &segment));
  // This file is never written to the folder, so programming a name does not replace the step of
  // opening it.
  pt::ProgramStyleFile("absent.sty", fake);
  EXPECT_EQ(DMUS_E_LOADER_FAILEDOPEN, Load("absent.sty", CLSID_DirectMusicStyle, IID_IDirectMusicStyle8, &style));
}

}  // namespace
