#include "testing/dmusic.h"

#include <atomic>
#include <mutex>
#include <variant>

#include "com/com_object.h"
#include "dmusic/hooks.h"
#include "dmusic/segment.h"
#include "testing/install.h"

namespace platform::testing {
namespace {

std::atomic<int> stand_ins{0};

struct Counted {
  Counted() { ++stand_ins; }
  ~Counted() { --stand_ins; }
};

std::string Narrow(const WCHAR* text) {
  std::string out;
  if (!text) return out;
  // Each character outside ASCII becomes one '?', so names that differ only in such characters end
  // up as the same key. Null gives an empty string.
  for (; *text; ++text) out.push_back(*text < 0x80 ? static_cast<char>(*text) : '?');
  return out;
}

struct Failure {
  HRESULT hr;
  int times;
};

using Content = std::variant<FakeStyle, FakeChordMap, FakeScript, FakeAuthoredSegment>;

struct State {
  std::mutex mutex;
  std::map<std::string, Failure> failures;
  std::vector<MusicCall> calls;
  std::map<std::string, Content> files;
  std::map<std::string, FakeScriptLog> scripts;
};

State& TheState() {
  static State state;
  return state;
}

// A motif that is a segment of the old interface only.
class BareSegment final : public com::Object<IDirectMusicSegment, IID_IDirectMusicSegment>, Counted {
 public:
  explicit BareSegment(MUSIC_TIME length) : length_(length) {}
  HRESULT GetLength(MUSIC_TIME* p) override { return p ? (*p = length_, S_OK) : E_POINTER; }
  HRESULT SetLength(MUSIC_TIME) override { return S_OK; }
  HRESULT GetRepeats(DWORD* p) override { return p ? (*p = 0, S_OK) : E_POINTER; }
  HRESULT SetRepeats(DWORD) override { return S_OK; }
  // It has no tracks to ask, so every parameter is answered as not found, whatever its type.
  HRESULT GetParam(REFGUID, DWORD, DWORD, MUSIC_TIME, MUSIC_TIME*, void*) override { return DMUS_E_TRACK_NOT_FOUND; }
  HRESULT SetParam(REFGUID, DWORD, DWORD, MUSIC_TIME, void*) override { return DMUS_E_TRACK_NOT_FOUND; }

 private:
  MUSIC_TIME length_;
};

class StyleStandIn final : public com::Object<IDirectMusicStyle8, IID_IDirectMusicStyle, IID_IDirectMusicStyle8>,
                           Counted {
 public:
  explicit StyleStandIn(FakeStyle style) : style_(std::move(style)) {}
  HRESULT GetMotif(WCHAR* pwszName, IDirectMusicSegment** ppSegment) override {
    if (!pwszName || !ppSegment) return E_POINTER;
    *ppSegment = nullptr;
    auto it = style_.motifs.find(Narrow(pwszName));
    if (it == style_.motifs.end()) return DMUS_E_NOT_FOUND;
    // The choice decides what a query for IDirectMusicSegment8 finds: a BareSegment offers only
    // the old interface, while the other branch returns a full segment from the dmusic layer with
    // the same length.
    if (!it->second.answers_segment8) {
      *ppSegment = new BareSegment(it->second.length);
      return S_OK;
    }
    dmusic::AuthoredSegment motif;
    motif.length = it->second.length;
    *ppSegment = dmusic::MakeAuthoredSegment(motif);
    return S_OK;
  }
  HRESULT GetTempo(double* pTempo) override { return pTempo ? (*pTempo = style_.tempo, S_OK) : E_POINTER; }

 private:
  FakeStyle style_;
};

class ChordMapStandIn final : public com::Object<IDirectMusicChordMap, IID_IDirectMusicChordMap>, Counted {
 public:
  explicit ChordMapStandIn(FakeChordMap map) : map_(map) {}
  HRESULT GetScale(DWORD* p) override { return p ? (*p = map_.scale, S_OK) : E_POINTER; }

 private:
  FakeChordMap map_;
};

class ScriptStandIn final : public com::Object<IDirectMusicScript, IID_IDirectMusicScript>, Counted {
 public:
  ScriptStandIn(std::string name, FakeScript script) : name_(std::move(name)), script_(std::move(script)) {
    // The log is shared by file name, not by object. Loading the same script again therefore sets
    // the variables back to the programmed ones but keeps the routines already listed.
    Log().variables = script_.variables;
  }
  HRESULT Init(IDirectMusicPerformance8* pPerformance, DMUS_SCRIPT_ERRORINFO*) override {
    // Noted even when the programmed result is a failure. No reference is added, so the log does
    // not keep the performance alive.
    Log().init_performance = pPerformance;
    return script_.init_result;
  }
  HRESULT CallRoutine(WCHAR* pwszRoutineName, DMUS_SCRIPT_ERRORINFO*) override {
    if (!pwszRoutineName) return E_POINTER;
    std::string routine = Narrow(pwszRoutineName);
    // Logged before the lookup, so calls to unknown routines appear in the log too.
    Log().routines_called.push_back(routine);
    return script_.routines.count(routine) ? S_OK : DMUS_E_NOT_FOUND;
  }
  HRESULT SetVariableNumber(WCHAR* pwszVariableName, LONG lValue, DMUS_SCRIPT_ERRORINFO*) override {
    if (!pwszVariableName) return E_POINTER;
    // Any name is accepted: a variable the script was not programmed with is created, and
    // GetVariableNumber finds it from then on.
    Log().variables[Narrow(pwszVariableName)] = lValue;
    return S_OK;
  }
  HRESULT GetVariableNumber(WCHAR* pwszVariableName, LONG* plValue, DMUS_SCRIPT_ERRORINFO*) override {
    if (!pwszVariableName || !plValue) return E_POINTER;
    auto& vars = Log().variables;
    auto it = vars.find(Narrow(pwszVariableName));
    if (it == vars.end()) return DMUS_E_NOT_FOUND;
    *plValue = it->second;
    return S_OK;
  }

 private:
  FakeScriptLog& Log() {
    std::lock_guard<std::mutex> lock(TheState().mutex);
    // Creates an empty log on first use. Entries of a std::map stay in place when others are
    // added, so the reference holds until ResetMusicStandIns clears the map.
    return TheState().scripts[name_];
  }
  std::string name_;
  FakeScript script_;
};

// Declared ahead because the two functions call each other: a segment that names a style loads it
// by file name while it is being made.
HRESULT ReadStandIn(REFGUID clsid, const std::string& name, const uint8_t*, size_t, IUnknown** out);

// Returns null when the content is not of the class asked for, which ReadStandIn reports as an
// unsupported format.
IUnknown* MakeStandIn(const std::string& name, const Content& content, REFGUID clsid) {
  if (const auto* style = std::get_if<FakeStyle>(&content))
    return clsid == CLSID_DirectMusicStyle ? static_cast<IDirectMusicStyle8*>(new StyleStandIn(*style)) : nullptr;
  if (const auto* map = std::get_if<FakeChordMap>(&content))
    return clsid == CLSID_DirectMusicChordMap ? new ChordMapStandIn(*map) : nullptr;
  if (const auto* script = std::get_if<FakeScript>(&content))
    return clsid == CLSID_DirectMusicScript ? new ScriptStandIn(name, *script) : nullptr;
  const auto& fake = std::get<FakeAuthoredSegment>(content);
  if (clsid != CLSID_DirectMusicSegment) return nullptr;
  dmusic::AuthoredSegment segment;
  segment.length = fake.length;
  segment.has_path_config = fake.has_path_config;
  segment.path_type = fake.path_type;
  segment.pchannels = fake.pchannels;
  // Starts as null because ReadStandIn leaves it untouched for an unknown file; the segment is
  // then made without a style.
  IUnknown* style = nullptr;
  if (!fake.style.empty()) ReadStandIn(CLSID_DirectMusicStyle, fake.style, nullptr, 0, &style);
  // The downcast holds because a request for the style class yields either a StyleStandIn or null,
  // and null stays null through both casts.
  segment.style = static_cast<IDirectMusicStyle8*>(static_cast<StyleStandIn*>(style));
  IDirectMusicSegment8* made = dmusic::MakeAuthoredSegment(segment);
  // This function's own reference to the style is dropped only after the segment has been made
  // from it.
  if (style) style->Release();
  return made;
}

HRESULT ReadStandIn(REFGUID clsid, const std::string& name, const uint8_t*, size_t, IUnknown** out) {
  // Copied out in a block of its own so that the mutex is free before MakeStandIn runs. Making a
  // script locks it again for the log, and making a segment may come back here for its style;
  // std::mutex cannot be locked twice by one thread.
  Content content;
  {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.files.find(name);
    if (it == s.files.end()) return DMUS_E_LOADER_FORMATNOTSUPPORTED;
    content = it->second;
  }
  *out = MakeStandIn(name, content, clsid);
  return *out ? S_OK : DMUS_E_LOADER_FORMATNOTSUPPORTED;
}

HRESULT FailureFor(const std::string& call) {
  State& s = TheState();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto it = s.failures.find(call);
  if (it == s.failures.end()) return S_OK;
  HRESULT hr = it->second.hr;
  // With times at 2 the first call leaves 1 and the second erases the entry, both returning hr; a
  // third succeeds. At -1 nothing is counted down, so the failure stays until cleared. The code
  // was copied first because erasing destroys the entry.
  if (it->second.times > 0 && --it->second.times == 0) s.failures.erase(it);
  return hr;
}

void Record(const dmusic::CallRecord& r) {
  State& s = TheState();
  std::lock_guard<std::mutex> lock(s.mutex);
  // The object and target are stored as plain pointers with no reference added, so they serve to
  // compare identity and may outlive what they point to.
  s.calls.push_back(MusicCall{r.call, r.object, r.target, r.result});
}

template <class T>
void Program(const std::string& file_name, const T& content) {
  // Called before the mutex is taken, so the hooks are set by the time the content can be asked
  // for. Programming a name again replaces its content for later loads; objects already made keep
  // their own copy.
  InstallMusic();
  State& s = TheState();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.files[file_name] = content;
}

}  // namespace

// The hooks are in place from Install on, or from the first use of this API
// in a program that does not install the whole test layer.
void InstallMusic() {
  static std::once_flag once;
  // Runs once per process, so every entry point may call InstallMusic without setting the hooks
  // again.
  std::call_once(once, [] {
    dmusic::Hooks& h = dmusic::TheHooks();
    h.fail = &FailureFor;
    h.record = &Record;
    h.read_foreign = &ReadStandIn;
  });
}

MusicObjectCounts LiveMusicObjects() {
  const dmusic::LiveCounts& c = dmusic::Live();
  return {c.loaders, c.performances, c.segments, c.segment_states, c.audio_paths, c.path_configs, stand_ins};
}

void FailMusicCall(const std::string& call, HRESULT hr, int times) {
  InstallMusic();
  State& s = TheState();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.failures[call] = Failure{hr, times};
}

void ClearMusicFailures() {
  State& s = TheState();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.failures.clear();
}

const std::vector<MusicCall>& MusicCallLog() {
  InstallMusic();
  return TheState().calls;
}

void ClearMusicCallLog() {
  InstallMusic();
  State& s = TheState();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.calls.clear();
}

const FakeScriptLog& ScriptLog(const std::string& file_name) {
  State& s = TheState();
  std::lock_guard<std::mutex> lock(s.mutex);
  // A name no script was loaded under gives an empty log, not an error, so a misspelt name looks
  // like a script that was never called.
  return s.scripts[file_name];
}

void ProgramStyleFile(const std::string& file_name, const FakeStyle& style) { Program(file_name, style); }
void ProgramChordMapFile(const std::string& file_name, const FakeChordMap& map) { Program(file_name, map); }
void ProgramScriptFile(const std::string& file_name, const FakeScript& script) { Program(file_name, script); }
void ProgramSegmentFile(const std::string& file_name, const FakeAuthoredSegment& segment) {
  Program(file_name, segment);
}

void ResetMusicStandIns() {
  InstallMusic();
  State& s = TheState();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.failures.clear();
  s.calls.clear();
  s.files.clear();
  // A script still alive afterwards begins a new, empty log at its next call, without its
  // programmed variables.
  s.scripts.clear();
}

}  // namespace platform::testing
