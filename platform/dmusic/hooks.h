// What tests see of and change in this family: the calls made with their
// targets and results, a failure code for a chosen call, and how many of
// each object are alive. The program installs nothing here.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/dmusic.h"

namespace platform::dmusic {

struct CallRecord {
  std::string call;   // "IDirectMusicSegment8::Download", ...
  IUnknown* object;   // the object called
  IUnknown* target;   // the call's performance or audio path argument, or null
  HRESULT result;
};

struct Hooks {
  // A failure code that the named call returns before it does anything, or
  // S_OK to let it run.
  std::function<HRESULT(const std::string& call)> fail;
  std::function<void(const CallRecord&)> record;
  // Reads what the loader cannot (styles, chord maps, scripts, segments of
  // the authoring format): the class asked for, the file's name (empty for
  // memory) and its bytes; S_OK with a new object in *out. Without it such
  // content fails with DMUS_E_LOADER_FORMATNOTSUPPORTED.
  std::function<HRESULT(REFGUID clsid, const std::string& name, const uint8_t* data, size_t size, IUnknown** out)>
      read_foreign;
};

Hooks& TheHooks();

// The injected failure for the call, or S_OK.
HRESULT Injected(const char* call);
// Hands the call to the record hook, and returns its result.
HRESULT Recorded(const char* call, IUnknown* object, IUnknown* target, HRESULT result);

struct LiveCounts {
  std::atomic<int> loaders{0};
  std::atomic<int> performances{0};
  std::atomic<int> segments{0};
  std::atomic<int> segment_states{0};
  std::atomic<int> audio_paths{0};
  std::atomic<int> path_configs{0};
};

LiveCounts& Live();

// Counts one object of a kind for as long as it lives.
template <std::atomic<int> LiveCounts::*kCount>
struct Counted {
  Counted() { ++(Live().*kCount); }
  Counted(const Counted&) : Counted() {}
  ~Counted() { --(Live().*kCount); }
};

}  // namespace platform::dmusic
