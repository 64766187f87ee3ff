// The music manager: COM per thread, initialising with and without a sound
// device, what it traces and what it does not, names too long for its
// buffers, and everything it makes: segments from files and resources,
// scripts, chord maps, styles and motifs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "audio/music_manager.h"
#include "music_fixture.h"
#include "platform/dsound.h"
#include "scoped_env.h"

namespace pt = platform::testing;

namespace {

using MusicManagerTest = MusicFixture;

// CoInitialize counts per thread and answers S_OK for the first call, S_FALSE for later ones,
// which must be balanced too. The count is 1 after the test's call, 2 with the manager, and back
// to 1 when it is deleted.
TEST_F(MusicManagerTest, ComIsStartedOnceAndEndedOnce) {
  ASSERT_EQ(S_OK, CoInitialize(nullptr));  // this thread has COM already
  auto* manager = new MusicManager;
  // S_FALSE counts as success, so the manager knows it has a start of its own to end.
  EXPECT_TRUE(manager->m_bComInitialized);
  delete manager;
  // The manager's start is ended, the test's own is not.
  EXPECT_EQ(S_FALSE, CoInitialize(nullptr));
  // One call for the S_FALSE start and one for the first. The S_OK that follows shows the count
  // had come down to zero.
  CoUninitialize();
  CoUninitialize();
  EXPECT_EQ(S_OK, CoInitialize(nullptr));
  CoUninitialize();
}

TEST_F(MusicManagerTest, WithoutASoundDeviceOneDebugLineAndNoBox) {
  pt::UseAudioDevice();
  // SDL reads its audio driver from this variable; a name it does not know makes opening a device
  // fail. It stays set until the test ends, so both tries meet the same failure.
  ScopedEnv no_driver("SDL_AUDIODRIVER", "nosuch");
  {
    MusicManager manager;
    EXPECT_EQ(DSERR_NODRIVER, manager.Initialize(nullptr, 128, DMUS_APATH_DYNAMIC_STEREO));
    // The sound layer's own line, then the manager's warning, and no trace.
    std::string out = pt::DebugOutput();
    EXPECT_NE(std::string::npos, out.find("Warning: No sound card found\n")) << out;
    EXPECT_EQ(std::string::npos, out.find("musicutil(")) << out;
    EXPECT_TRUE(pt::MessageBoxLog().empty());
    // What was made before the failure stays until the destructor.
    EXPECT_NE(nullptr, manager.m_pLoader);
    EXPECT_NE(nullptr, manager.m_pPerformance);
    EXPECT_EQ(nullptr, manager.GetDefaultAudioPath());
    // A second try starts afresh, without keeping the first objects.
    EXPECT_EQ(DSERR_NODRIVER, manager.Initialize(nullptr, 128, DMUS_APATH_DYNAMIC_STEREO));
    // One of each, not two: the second Initialize lets go of the loader and performance left by
    // the first.
    EXPECT_EQ(1, pt::LiveMusicObjects().loaders);
    EXPECT_EQ(1, pt::LiveMusicObjects().performances);
  }
}

TEST_F(MusicManagerTest, BeforeInitializeEverythingAnswersWithoutCalls) {
  // Constructed but not initialised: there is no loader or performance yet, so the creating calls
  // answer E_UNEXPECTED, the segment pointer stays null and CollectGarbage does nothing.
  MusicManager manager;
  MusicSegment* segment = nullptr;
  MusicScript* script = nullptr;
  IDirectMusicChordMap8* map = nullptr;
  IDirectMusicStyle8* style = nullptr;
  IDirectMusicSegment8* motif = nullptr;
  EXPECT_EQ(E_UNEXPECTED, manager.SetSearchDirectory(folder.path().c_str()));
  EXPECT_EQ(E_UNEXPECTED, manager.CreateSegmentFromFile(&segment, "a.wav", TRUE, FALSE));
  EXPECT_EQ(E_UNEXPECTED, manager.CreateSegmentFromResource(&segment, "BOUNCE", "WAVE", TRUE, FALSE));
  EXPECT_EQ(E_UNEXPECTED, manager.CreateScriptFromFile(&script, "a.spt"));
  EXPECT_EQ(E_UNEXPECTED, manager.CreateChordMapFromFile(&map, "a.cdm"));
  EXPECT_EQ(E_UNEXPECTED, manager.CreateStyleFromFile(&style, "a.sty"));
  EXPECT_EQ(E_UNEXPECTED, manager.CreateSegmentFromMotif(&motif, "a.sty", "m"));
  EXPECT_EQ(nullptr, manager.GetDefaultAudioPath());
  manager.CollectGarbage();
  EXPECT_EQ(nullptr, segment);
  EXPECT_EQ(0, pt::LiveMusicObjects().Total());
  EXPECT_TRUE(pt::DebugOutput().empty());
}

TEST_F(MusicManagerTest, NamesOfTwoHundredSixtyCharactersAreRefusedUntraced) {
  MusicManager manager;
  ASSERT_EQ(S_OK, manager.Initialize(nullptr, 128, DMUS_APATH_DYNAMIC_STEREO));
  // MAX_PATH is 260 and includes the terminating zero, so 259 characters are the longest name that
  // fits.
  std::string fits(MAX_PATH - 1, 'a');
  std::string too_long(MAX_PATH, 'a');
  MusicSegment* segment = nullptr;
  MusicScript* script = nullptr;
  IDirectMusicChordMap8* map = nullptr;
  IDirectMusicStyle8* style = nullptr;
  IDirectMusicSegment8* motif = nullptr;
  const char* n = too_long.c_str();
  EXPECT_EQ(E_INVALIDARG, manager.SetSearchDirectory(n));
  EXPECT_EQ(E_INVALIDARG, manager.CreateSegmentFromFile(&segment, n, TRUE, FALSE));
  EXPECT_EQ(E_INVALIDARG, manager.CreateScriptFromFile(&script, n));
  EXPECT_EQ(E_INVALIDARG, manager.CreateChordMapFromFile(&map, n));
  EXPECT_EQ(E_INVALIDARG, manager.CreateStyleFromFile(&style, n));
  EXPECT_EQ(E_INVALIDARG, manager.CreateSegmentFromMotif(&motif, n, "m"));
  EXPECT_EQ(E_INVALIDARG, manager.CreateSegmentFromMotif(&motif, "a.sty", n));
  EXPECT_TRUE(pt::DebugOutput().empty());
  // One character less reaches the loader, which finds no such file.
  EXPECT_EQ(DMUS_E_LOADER_FAILEDOPEN, manager.CreateSegmentFromFile(&segment, fits.c_str(), TRUE, FALSE));
  EXPECT_EQ(nullptr, segment);
  EXPECT_TRUE(pt::DebugOutput().empty());
}

TEST_F(MusicManagerTest, MissingFilesAndResourcesAreAnsweredUntraced) {
  MusicManager manager;
  ASSERT_EQ(S_OK, manager.Initialize(nullptr, 128, DMUS_APATH_DYNAMIC_STEREO));
  ASSERT_EQ(S_OK, manager.SetSearchDirectory(folder.path().c_str()));
  // A made-up address that is only compared, not followed. It shows that a failed call leaves the
  // caller's pointer as it was, which a null could not tell from being cleared.
  MusicSegment* keep = reinterpret_cast<MusicSegment*>(0x1234);
  MusicSegment* segment = keep;
  EXPECT_EQ(DMUS_E_LOADER_FAILEDOPEN, manager.CreateSegmentFromFile(&segment, "missing.mid", TRUE, TRUE));
  EXPECT_EQ(keep, segment);
  EXPECT_EQ(E_FAIL, manager.CreateSegmentFromResource(&segment, "NOSUCH", "WAVE", TRUE, FALSE));
  EXPECT_EQ(keep, segment);
  // Only the manager's trace prefix is looked for, since other layers may write debug lines of
  // their own.
  EXPECT_EQ(std::string::npos, pt::DebugOutput().find("musicutil(")) << pt::DebugOutput();
  EXPECT_TRUE(pt::MessageBoxLog().empty());
}

// Every traced failure: its text, its code and whether a box is shown.
TEST_F(MusicManagerTest, FailuresAreTracedWithTheirTexts) {
  // bad.wav exists but is refused as invalid, unlike a missing file. The script and style files
  // hold one filler byte; what loading them gives is programmed by name below.
  folder.Write("bad.wav", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'});
  folder.Write("sound.wav", music_files::Wave(22050, 1, 2205));
  folder.Write("broken.spt", {'x'});
  folder.Write("theme.sty", {'x'});
  pt::FakeScript broken;
  broken.init_result = E_FAIL;
  pt::ProgramScriptFile("broken.spt", broken);
  pt::FakeStyle theme;
  theme.motifs["Hit"] = pt::FakeMotif{};
  pt::ProgramStyleFile("theme.sty", theme);

  // Each call returns the HRESULT under test, and the text is the name the trace gives to the
  // failing step. Only the missing script is traced without a box.
  struct Case {
    const char* what;
    std::function<HRESULT(MusicManager&)> call;
    const char* text;
    HRESULT code;
    bool box;
  } cases[] = {
      {"a bad segment file",
       [](MusicManager& m) {
         MusicSegment* s = nullptr;
         return m.CreateSegmentFromFile(&s, "bad.wav", FALSE, FALSE);
       },
       "LoadObjectFromFile", DMUS_E_INVALIDFILE, true},
      {"the MIDI parameter of a sound",
       [](MusicManager& m) {
         MusicSegment* s = nullptr;
         // The third argument asks for a download, the fourth says that the file is MIDI. The
         // sound has no track for the MIDI parameter, so SetParam fails.
         HRESULT hr = m.CreateSegmentFromFile(&s, "sound.wav", TRUE, TRUE);
         EXPECT_NE(nullptr, s);  // the caller owns it
         // The failure comes before the download, so the segment is handed over undownloaded. The
         // null test keeps a missing segment from crashing the run.
         EXPECT_FALSE(s && s->m_bDownloaded);
         delete s;
         return hr;
       },
       "SetParam", DMUS_E_TRACK_NOT_FOUND, true},
      {"a failed download",
       [](MusicManager& m) {
         // The failure is set up just before the call that downloads. The segment exists by then
         // and still goes to the caller, who must delete it.
         pt::FailMusicCall("IDirectMusicSegment8::Download", E_OUTOFMEMORY);
         MusicSegment* s = nullptr;
         HRESULT hr = m.CreateSegmentFromResource(&s, "BOUNCE", "WAVE", TRUE, FALSE);
         EXPECT_NE(nullptr, s);
         delete s;
         return hr;
       },
       "Download", E_OUTOFMEMORY, true},
      {"a missing script",
       [](MusicManager& m) {
         MusicScript* s = nullptr;
         return m.CreateScriptFromFile(&s, "none.spt");
       },
       "LoadObjectFromFile", DMUS_E_LOADER_FAILEDOPEN, false},
      {"a script that does not start",
       [](MusicManager& m) {
         MusicScript* s = nullptr;
         HRESULT hr = m.CreateScriptFromFile(&s, "broken.spt");
         EXPECT_EQ(nullptr, s);
         // Counted while the manager still lives, so its destructor cannot have done the
         // releasing.
         EXPECT_EQ(0, pt::LiveMusicObjects().stand_ins);  // let go, not left with the loader
         return hr;
       },
       "Init", E_FAIL, true},
      {"a motif of a missing style",
       [](MusicManager& m) {
         IDirectMusicSegment8* s = nullptr;
         // The style is loaded first, through CreateStyleFromFile, so the trace names that step
         // and the loader's code is passed on.
         return m.CreateSegmentFromMotif(&s, "none.sty", "Hit");
       },
       "CreateStyleFromFile", DMUS_E_LOADER_FAILEDOPEN, true},
      {"a motif the style lacks",
       [](MusicManager& m) {
         IDirectMusicSegment8* s = nullptr;
         return m.CreateSegmentFromMotif(&s, "theme.sty", "Miss");
       },
       "GetMotif", DMUS_E_NOT_FOUND, true},
  };
  for (Case& c : cases) {
    MusicManager manager;
    ASSERT_EQ(S_OK, manager.Initialize(nullptr, 128, DMUS_APATH_DYNAMIC_STEREO));
    ASSERT_EQ(S_OK, manager.SetSearchDirectory(folder.path().c_str()));
    // Cleared after the set-up, so that lines and boxes from initialising are not taken for those
    // of the call.
    pt::ClearDebugOutput();
    pt::ClearMessageBoxLog();
    EXPECT_EQ(c.code, c.call(manager)) << c.what;
    std::string out = pt::DebugOutput();
    EXPECT_NE(std::string::npos, out.find("musicutil(")) << c.what << ": " << out;
    // The text is matched between its delimiters, so a longer name that merely contains it does
    // not pass.
    EXPECT_NE(std::string::npos, out.find(std::string("): ") + c.text + " (hr=")) << c.what << ": " << out;
    EXPECT_EQ(c.box ? 1u : 0u, pt::MessageBoxLog().size()) << c.what;
  }

  // Creating the loader or the performance.
  for (const char* call : {"CoCreateInstance(DirectMusicLoader)", "CoCreateInstance(DirectMusicPerformance)"}) {
    // A new manager for each failing call, with the failure in place before Initialize, which
    // passes the code on unchanged and shows one box.
    MusicManager manager;
    pt::ClearDebugOutput();
    pt::ClearMessageBoxLog();
    pt::FailMusicCall(call, E_OUTOFMEMORY);
    EXPECT_EQ(E_OUTOFMEMORY, manager.Initialize(nullptr, 128, DMUS_APATH_DYNAMIC_STEREO)) << call;
    EXPECT_NE(std::string::npos, pt::DebugOutput().find("): CoCreateInstance (hr=E_OUTOFMEMORY")) << call;
    EXPECT_EQ(1u, pt::MessageBoxLog().size());
  }
  MusicManager manager;
  pt::ClearDebugOutput();
  // An InitAudio failure other than the missing driver is traced like the rest; DSERR_NODRIVER
  // gave only a warning.
  pt::FailMusicCall("IDirectMusicPerformance8::InitAudio", E_FAIL);
  EXPECT_EQ(E_FAIL, manager.Initialize(nullptr, 128, DMUS_APATH_DYNAMIC_STEREO));
  EXPECT_NE(std::string::npos, pt::DebugOutput().find("): InitAudio (hr=E_FAIL"));
}

TEST_F(MusicManagerTest, ScriptsChordMapsStylesAndMotifs) {
  folder.Write("tune.spt", {'x'});
  folder.Write("changes.cdm", {'x'});
  folder.Write("theme.sty", {'x'});
  pt::FakeScript script;
  script.routines = {"Start"};
  script.variables["Level"] = 3;
  pt::ProgramScriptFile("tune.spt", script);
  pt::ProgramChordMapFile("changes.cdm", pt::FakeChordMap{0x00123456});
  pt::FakeStyle theme;
  // The second value decides whether the motif can be had as an IDirectMusicSegment8: with false,
  // CreateSegmentFromMotif fails below.
  theme.motifs["Hit"] = pt::FakeMotif{DMUS_PPQ, true};
  theme.motifs["Old"] = pt::FakeMotif{DMUS_PPQ, false};
  pt::ProgramStyleFile("theme.sty", theme);

  MusicManager manager;
  ASSERT_EQ(S_OK, manager.Initialize(nullptr, 128, DMUS_APATH_DYNAMIC_STEREO));
  ASSERT_EQ(S_OK, manager.SetSearchDirectory(folder.path().c_str()));

  MusicScript* tune = nullptr;
  ASSERT_EQ(S_OK, manager.CreateScriptFromFile(&tune, "tune.spt"));
  EXPECT_EQ(manager.m_pPerformance, pt::ScriptLog("tune.spt").init_performance);
  EXPECT_EQ(S_OK, tune->CallRoutine("Start"));
  EXPECT_EQ(DMUS_E_NOT_FOUND, tune->CallRoutine("Stop"));
  LONG value = 0;
  EXPECT_EQ(S_OK, tune->GetVariableNumber("Level", &value));
  EXPECT_EQ(3, value);
  EXPECT_EQ(S_OK, tune->SetVariableNumber("Level", -7));
  EXPECT_EQ(S_OK, tune->GetVariableNumber("Level", &value));
  EXPECT_EQ(-7, value);
  // Routine names are held to the same 259 characters as file names.
  EXPECT_EQ(E_INVALIDARG, tune->CallRoutine(std::string(MAX_PATH, 'r').c_str()));
  // Scripts, chord maps and motifs belong to the caller. They are let go before the final counts,
  // which would otherwise not be zero.
  delete tune;

  IDirectMusicChordMap8* map = nullptr;
  ASSERT_EQ(S_OK, manager.CreateChordMapFromFile(&map, "changes.cdm"));
  DWORD scale = 0;
  EXPECT_EQ(S_OK, map->GetScale(&scale));
  EXPECT_EQ(0x00123456u, scale);
  map->Release();

  IDirectMusicSegment8* motif = nullptr;
  ASSERT_EQ(S_OK, manager.CreateSegmentFromMotif(&motif, "theme.sty", "Hit"));
  MUSIC_TIME length = 0;
  EXPECT_EQ(S_OK, motif->GetLength(&length));
  // DMUS_PPQ is the number of ticks in a quarter note, the length given to Hit above.
  EXPECT_EQ(DMUS_PPQ, length);
  motif->Release();
  // A motif that is no IDirectMusicSegment8 is a failure, not a success
  // with nothing in it, and the motif is not kept.
  motif = nullptr;
  EXPECT_EQ(E_NOINTERFACE, manager.CreateSegmentFromMotif(&motif, "theme.sty", "Old"));
  EXPECT_EQ(nullptr, motif);
  // The loader keeps the style it loaded for the motif until it is told to collect.
  manager.CollectGarbage();
  EXPECT_EQ(0, pt::LiveMusicObjects().stand_ins);  // only the cached style was left, and it went
  EXPECT_EQ(0, pt::LiveMusicObjects().segments);
}

}  // namespace
