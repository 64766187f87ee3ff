// The choice of sound output, made once per device from one table.
#include "backend/audio_output.h"

#include "backend/manual_audio.h"
#include "backend/sdl_audio.h"

namespace platform::backend {
namespace {

bool g_manual = false;

struct AudioDriver {
  const char* name;
  bool (*chosen)();
  std::unique_ptr<AudioOutput> (*create)();
};

const AudioDriver kDrivers[] = {
    {"manual", [] { return g_manual; }, [] { return std::unique_ptr<AudioOutput>(new ManualAudio); }},
    {"sdl", [] { return true; }, [] { return std::unique_ptr<AudioOutput>(new SdlAudio); }},
};

}  // namespace

std::unique_ptr<AudioOutput> CreateAudioOutput() {
  for (const AudioDriver& driver : kDrivers)
    if (driver.chosen()) return driver.create();
  return nullptr;
}

void UseManualAudio(bool manual) { g_manual = manual; }

}  // namespace platform::backend
