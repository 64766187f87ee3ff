// Segment data from memory, as the loader reads a resource: a RIFF WAVE
// sound or a Standard MIDI File (plain or in its RIFF form), or anything
// else, which is refused. A MIDI file that reads must give events in time
// order with their system exclusive messages inside the kept bytes.
#include <cstdint>
#include <cstdlib>

#include "dmusic/midi_file.h"
#include "platform/dmusic.h"

namespace {

IDirectMusicLoader8* loader = nullptr;

void CheckMidi(const uint8_t* data, size_t size) {
  platform::dmusic::MidiSequence seq;
  if (FAILED(platform::dmusic::ReadMidiFile(data, size, &seq))) {
    if (!seq.events.empty() || seq.length_us != 0) std::abort();
    return;
  }
  int64_t last = 0;
  for (const platform::dmusic::MidiEvent& e : seq.events) {
    if (e.time_us < last || e.time_us > seq.length_us) std::abort();
    last = e.time_us;
    if (e.status == 0xF0 && uint64_t{e.sysex_offset} + e.sysex_size > seq.sysex.size()) std::abort();
    if (e.status != 0xF0 && (e.status < 0x80 || e.data1 > 0x7F || e.data2 > 0x7F)) std::abort();
  }
  if (seq.length < 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  CoInitialize(nullptr);
  CoCreateInstance(CLSID_DirectMusicLoader, nullptr, CLSCTX_INPROC, IID_IDirectMusicLoader8,
                   reinterpret_cast<void**>(&loader));
  // Memory is cached by its address, which the fuzzer reuses for new bytes.
  loader->EnableCache(GUID_DirectMusicAllTypes, FALSE);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!loader) LLVMFuzzerInitialize(nullptr, nullptr);
  CheckMidi(data, size);
  DMUS_OBJECTDESC desc = {};
  desc.dwSize = sizeof desc;
  desc.dwValidData = DMUS_OBJ_CLASS | DMUS_OBJ_MEMORY;
  desc.guidClass = CLSID_DirectMusicSegment;
  desc.llMemLength = static_cast<LONGLONG>(size);
  desc.pbMemData = const_cast<uint8_t*>(data);
  IDirectMusicSegment8* segment = nullptr;
  HRESULT hr = loader->GetObject(&desc, IID_IDirectMusicSegment8, reinterpret_cast<void**>(&segment));
  if (SUCCEEDED(hr) != (segment != nullptr)) std::abort();
  if (segment) {
    MUSIC_TIME length = -1;
    if (FAILED(segment->GetLength(&length)) || length < 0) std::abort();
    segment->Release();
  }
  return 0;
}
