// The synthesizer over FluidSynth: one synth without an audio driver of its
// own, rendered on demand by its owner.
#include "backend/midi_synth.h"

#include <fluidsynth.h>

#include <cstdlib>
#include <mutex>
#include <vector>

namespace platform::backend {
namespace {

constexpr const char* kDefaultSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// The library's messages would go to stderr; only its errors are kept, and
// they reach the caller through Open's error text instead.
void QuietLibrary() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
      fluid_set_log_function(level, nullptr, nullptr);
  });
}

}  // namespace

struct MidiSynth::Impl {
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
  std::vector<float> block;  // one render, interleaved
  ~Impl() {
    if (synth) delete_fluid_synth(synth);
    if (settings) delete_fluid_settings(settings);
  }
};

std::string SoundFontPath() {
  const char* named = std::getenv("VANTRELL_SOUNDFONT");
  return named && *named ? named : kDefaultSoundFont;
}

std::unique_ptr<MidiSynth> MidiSynth::Open(int rate, int voices, std::string* error) {
  QuietLibrary();
  auto impl = std::make_unique<Impl>();
  impl->settings = new_fluid_settings();
  if (!impl->settings) {
    if (error) *error = "the synthesizer's settings could not be made";
    return nullptr;
  }
  fluid_settings_setnum(impl->settings, "synth.sample-rate", rate);
  fluid_settings_setnum(impl->settings, "synth.gain", 0.5);
  fluid_settings_setint(impl->settings, "synth.polyphony", voices);
  // The owner serialises every call, and renders on its own thread.
  fluid_settings_setint(impl->settings, "synth.threadsafe-api", 0);
  fluid_settings_setint(impl->settings, "synth.cpu-cores", 1);
  impl->synth = new_fluid_synth(impl->settings);
  if (!impl->synth) {
    if (error) *error = "the synthesizer could not be made";
    return nullptr;
  }
  std::string font = SoundFontPath();
  if (!fluid_is_soundfont(font.c_str()) || fluid_synth_sfload(impl->synth, font.c_str(), 1) == FLUID_FAILED) {
    if (error) *error = "no General MIDI sound font at " + font;
    return nullptr;
  }
  return std::unique_ptr<MidiSynth>(new MidiSynth(std::move(impl), rate));
}

MidiSynth::MidiSynth(std::unique_ptr<Impl> impl, int rate) : impl_(std::move(impl)), rate_(rate) {}
MidiSynth::~MidiSynth() = default;

void MidiSynth::Send(uint8_t status, uint8_t data1, uint8_t data2) {
  fluid_synth_t* s = impl_->synth;
  int channel = status & 0x0F;
  switch (status & 0xF0) {
    case 0x80: fluid_synth_noteoff(s, channel, data1); break;
    case 0x90:
      if (data2 == 0) fluid_synth_noteoff(s, channel, data1);
      else fluid_synth_noteon(s, channel, data1, data2);
      break;
    case 0xA0: fluid_synth_key_pressure(s, channel, data1, data2); break;
    case 0xB0: fluid_synth_cc(s, channel, data1, data2); break;
    case 0xC0: fluid_synth_program_change(s, channel, data1); break;
    case 0xD0: fluid_synth_channel_pressure(s, channel, data1); break;
    case 0xE0: fluid_synth_pitch_bend(s, channel, data1 | (data2 << 7)); break;
    default: break;
  }
}

void MidiSynth::SysEx(const uint8_t* message, size_t size) {
  // The library takes the message without its F0 and F7 bytes.
  if (size < 3 || message[0] != 0xF0 || message[size - 1] != 0xF7) return;
  fluid_synth_sysex(impl_->synth, reinterpret_cast<const char*>(message + 1), static_cast<int>(size - 2), nullptr,
                    nullptr, nullptr, 0);
}

void MidiSynth::Silence(int channel) {
  fluid_synth_all_sounds_off(impl_->synth, channel);
  fluid_synth_cc(impl_->synth, channel, 121, 0);  // reset all controllers
}

void MidiSynth::MixInto(float* out, int frames) {
  if (frames <= 0) return;
  std::vector<float>& block = impl_->block;
  block.resize(2 * static_cast<size_t>(frames));
  // Dry sound and effects, mixed and interleaved.
  fluid_synth_write_float(impl_->synth, frames, block.data(), 0, 2, block.data(), 1, 2);
  for (size_t i = 0; i < block.size(); ++i) out[i] += block[i];
}

}  // namespace platform::backend
