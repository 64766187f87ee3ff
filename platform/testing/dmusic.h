// The test-control API of DirectMusic: live object counts, the download and
// unload calls with their targets, a failure code for a chosen call, and
// programmable stand-ins for the content the loader cannot read (styles,
// chord maps, scripts and segments of the authoring format), keyed by file
// name. The stand-ins load only from a file that exists (its bytes do not
// matter), so the loader's search and open paths run as for any file.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/dmusic.h"

namespace platform::testing {

struct MusicObjectCounts {
  int loaders, performances, segments, segment_states, audio_paths, path_configs;
  int stand_ins;  // the styles, chord maps, scripts and motifs below
  int Total() const {
    return loaders + performances + segments + segment_states + audio_paths + path_configs + stand_ins;
  }
};
MusicObjectCounts LiveMusicObjects();

// The named call ("IDirectMusicSegment8::Download",
// "IDirectMusicPerformance8::InitAudio", "CoCreateInstance(DirectMusicLoader)",
// ...) fails with `hr` the next `times` times (-1: every time).
void FailMusicCall(const std::string& call, HRESULT hr, int times = 1);
void ClearMusicFailures();

// Every segment download and unload since the last clear, in order.
struct MusicCall {
  std::string call;  // "IDirectMusicSegment8::Download" or "IDirectMusicSegment8::Unload"
  IUnknown* segment;
  IUnknown* target;
  HRESULT result;
};
const std::vector<MusicCall>& MusicCallLog();
void ClearMusicCallLog();

// ---- stand-ins for content the loader cannot read ---------------------------------
struct FakeMotif {
  MUSIC_TIME length = DMUS_PPQ * 4;
  // False: the motif answers only IDirectMusicSegment, not
  // IDirectMusicSegment8.
  bool answers_segment8 = true;
};

struct FakeStyle {
  std::map<std::string, FakeMotif> motifs;
  double tempo = 120.0;
};

struct FakeChordMap {
  DWORD scale = 0x00AB5AB5;
};

struct FakeScript {
  HRESULT init_result = S_OK;
  std::set<std::string> routines;      // CallRoutine answers S_OK for these
  std::map<std::string, LONG> variables;
};

// What a script stand-in saw, by its file name.
struct FakeScriptLog {
  IDirectMusicPerformance8* init_performance = nullptr;
  std::vector<std::string> routines_called;
  std::map<std::string, LONG> variables;  // as they stand now
};
const FakeScriptLog& ScriptLog(const std::string& file_name);

struct FakeAuthoredSegment {
  MUSIC_TIME length = DMUS_PPQ * 8;
  bool has_path_config = false;
  DWORD path_type = DMUS_APATH_DYNAMIC_STEREO;
  DWORD pchannels = 16;
  std::string style;  // a style stand-in's file name the segment names, or empty
};

// The file named (its last path component) loads as this stand-in when it
// is asked for as its class; asked for as another class it fails with
// DMUS_E_LOADER_FORMATNOTSUPPORTED.
void ProgramStyleFile(const std::string& file_name, const FakeStyle& style);
void ProgramChordMapFile(const std::string& file_name, const FakeChordMap& chord_map);
void ProgramScriptFile(const std::string& file_name, const FakeScript& script);
void ProgramSegmentFile(const std::string& file_name, const FakeAuthoredSegment& segment);
// Forgets every stand-in, failure and logged call.
void ResetMusicStandIns();

}  // namespace platform::testing
