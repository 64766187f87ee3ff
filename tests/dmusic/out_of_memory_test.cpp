// Running out of memory inside DirectMusic: every allocation of a whole
// session (COM objects, the performance and its sound device, loading a wave
// and a MIDI file, downloading and playing them) is made to fail in turn. Each
// call answers a failure code instead of letting an exception out, and what
// the session made is all given back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "music_fixture.h"
#include "platform/dmusic.h"
#include "testing/midi_file_builder.h"

namespace {

// Allocations left before the next one fails; negative: none fails.
long g_allocations_left = -1;
bool g_failed = false;

void* Allocate(std::size_t size) {
  if (g_allocations_left == 0) {
    g_allocations_left = -1;
    g_failed = true;
    throw std::bad_alloc();
  }
  if (g_allocations_left > 0) --g_allocations_left;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
// The library's temporary buffers come from the nothrow forms; they fail as
// the others do, by answering null.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

namespace pt = platform::testing;
using MusicOutOfMemoryTest = MusicFixture;

template <class T>
void Release(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

// A whole session through the platform's calls; a failed call ends the part
// that needs its result.
void Session(const std::u16string& folder) {
  if (FAILED(CoInitialize(nullptr))) return;
  IDirectMusicLoader8* loader = nullptr;
  IDirectMusicPerformance8* performance = nullptr;
  IDirectMusicSegment8* segments[2] = {};
  if (SUCCEEDED(CoCreateInstance(CLSID_DirectMusicLoader, nullptr, CLSCTX_INPROC, IID_IDirectMusicLoader8,
                                 reinterpret_cast<void**>(&loader))) &&
      SUCCEEDED(CoCreateInstance(CLSID_DirectMusicPerformance, nullptr, CLSCTX_INPROC,
                                 IID_IDirectMusicPerformance8, reinterpret_cast<void**>(&performance))) &&
      SUCCEEDED(performance->InitAudio(nullptr, nullptr, nullptr, DMUS_APATH_DYNAMIC_STEREO, 64,
                                       DMUS_AUDIOF_ALL, nullptr)) &&
      SUCCEEDED(loader->SetSearchDirectory(GUID_DirectMusicAllTypes, folder.c_str(), FALSE))) {
    const char16_t* names[2] = {u"knock.wav", u"tune.mid"};
    for (int i = 0; i < 2; ++i) {
      if (FAILED(loader->LoadObjectFromFile(CLSID_DirectMusicSegment, IID_IDirectMusicSegment8, names[i],
                                            reinterpret_cast<void**>(&segments[i]))))
        continue;
      if (FAILED(segments[i]->Download(performance))) continue;
      IDirectMusicSegmentState* state = nullptr;
      if (SUCCEEDED(performance->PlaySegmentEx(segments[i], nullptr, nullptr, DMUS_SEGF_SECONDARY, 0, &state,
                                               nullptr, nullptr)))
        pt::AdvanceAudio(2048);
      Release(state);
      segments[i]->Unload(performance);
    }
  }
  if (performance) {
    performance->Stop(nullptr, nullptr, 0, 0);
    performance->CloseDown();
  }
  for (IDirectMusicSegment8*& s : segments) {
    if (s && loader) loader->ReleaseObjectByUnknown(s);
    Release(s);
  }
  Release(performance);
  Release(loader);
  CoUninitialize();
}

TEST_F(MusicOutOfMemoryTest, EveryAllocationOfASessionMayFail) {
  folder.Write("knock.wav", music_files::Wave(22050, 1, 4000));
  pt::MidiFileBuilder tune(1, 480);
  tune.Track().Tempo(0, 500000).EndOfTrack();
  tune.Track().Message(0, 0x90, 60, 100).Message(240, 0x80, 60, 0).EndOfTrack();
  folder.Write("tune.mid", tune.Build());
  const std::u16string where = music_files::Wide(folder.path());

  long failing = 0;
  for (;; ++failing) {
    g_failed = false;
    g_allocations_left = failing;
    Session(where);
    g_allocations_left = -1;
    ASSERT_EQ(0, pt::LiveMusicObjects().Total()) << "allocation " << failing;
    ASSERT_EQ(0, pt::LiveSoundBuffers()) << "allocation " << failing;
    ASSERT_EQ(0, pt::LiveDirectSoundObjects()) << "allocation " << failing;
    if (!g_failed) break;  // the whole session ran without a failure
  }
  EXPECT_GT(failing, 10);
}

}  // namespace
